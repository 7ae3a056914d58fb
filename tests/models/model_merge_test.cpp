/*
 * Tests the model-library merge on an emulated machine. Each test writes an installed and a
 * shipped library, calls one of the merge functions, and then reads back the output, the .bak
 * backup, and the sleeps and message boxes the machine recorded. The merge backs up the installed
 * library before it reads anything. It then keeps the installed .model statements in their order,
 * puts a shipped model of the same name (compared with ASCII case folding) in its place, and
 * appends new shipped models after a two-line header. Fault injection counts opens, reads, writes
 * and closes, so the failure tests depend on the order of the backup's operations and the merge's
 * own.
 */
#include "models/model_merge.h"

#include <gtest/gtest.h>

#include "base/backup_before_sync.h"
#include "base/file_helpers.h"
#include "base/out_of_memory.h"
#include "platform/host/fault_injection.h"
#include "platform/host/file_system.h"
#include "tests/models/model_test_support.h"
#include "tests/support/temp_machine.h"

namespace {

using qzmodels::SplitCrLf;
using win::faults::Op;

// The backup is the installed path with .bak appended; the tests read it to see what was copied
// before the merge wrote anything.
constexpr std::u16string_view kInstalled = u"C:\\Program Files\\Quenda Zorvel\\lib\\cmp\\standard.bjt";
constexpr std::u16string_view kBackup = u"C:\\Program Files\\Quenda Zorvel\\lib\\cmp\\standard.bjt.bak";
// The shipped library lies outside the installed folder, so only the installed path gets a backup.
constexpr std::u16string_view kShipped = u"C:\\users\\tmp\\tmp1";

// Fixture on TempMachine, whose PutFile, GetFile and HostExists set up and inspect the emulated
// files.
class ModelMerge : public qztest::TempMachine {
 protected:
  // The installer's call: the installed library is also the output.
  bool Merge(const std::string& installed, const std::string& shipped) {
    PutFile(kInstalled, installed);
    PutFile(kShipped, shipped);
    // The arguments are output, shipped and installed, in that order; passing the installed path
    // twice makes this the in-place merge whose backup MergedLibraries checks.
    return qz::MergeBjtLibrary(kInstalled, kShipped, kInstalled);
  }
  // The installed library's lines after the two header lines.
  std::vector<std::string> Body() const {
    // SplitCrLf gives one string per CR LF–ended line, so the two header lines and each merged
    // model can be compared one by one.
    std::vector<std::string> lines = SplitCrLf(GetFile(kInstalled));
    EXPECT_GE(lines.size(), 2u);
    // rfind with position 0 matches only at the start, so this only checks that the first line
    // begins with the BJT header text.
    EXPECT_EQ(lines[0].rfind("* Quenda Zorvel BJT", 0), 0u);
    // std::min keeps begin() + 2 within the vector when fewer than two lines came back.
    return std::vector<std::string>(lines.begin() + std::min<size_t>(2, lines.size()), lines.end());
  }
};

// One table row: the installed and shipped files as written, and the expected body after the
// header, with continuation lines already joined.
struct MergeCase {
  const char* what;
  std::string installed, shipped;
  std::vector<std::string> merged;
};

// Worked example of the first row: the installed A, B, C keep their order, the shipped B (BF=2)
// takes B's place, and D, which is new, is appended, giving A, B(2), C, D. In the last row the
// shipped A is new and appended after B, C follows, and the shipped a then matches that appended A
// and replaces it in place, giving B, a(BF=2), C.
const MergeCase kMergeCases[] = {
    {"the user's models keep their places, new shipped models come last",
     ".model A NPN(BF=1)\r\n.model B NPN(BF=1)\r\n.model C NPN(BF=1)\r\n",
     ".model D NPN(BF=2)\r\n.model B NPN(BF=2)\r\n",
     {".model A NPN(BF=1)", ".model B NPN(BF=2)", ".model C NPN(BF=1)", ".model D NPN(BF=2)"}},
    {"names match without regard to case and take the shipped spelling",
     ".model q2n2222 NPN(BF=100)\r\n.model MINE PNP\r\n", ".model Q2N2222 NPN(BF=200)\r\n",
     {".model Q2N2222 NPN(BF=200)", ".model MINE PNP"}},
    {"only ASCII letters are folded", ".model \xC9 D\r\n", ".model \xE9 D\r\n", {".model \xC9 D", ".model \xE9 D"}},
    {"another device type is replaced all the same", ".model X1 NPN(BF=1)\r\n", ".model x1 D(Is=1n)\r\n",
     {".model x1 D(Is=1n)"}},
    {"a shipped library without models keeps the installed ones",
     "* mine\r\n.model A NPN(IS=1\r\n+ BF=2)\r\n", "* nothing here\r\n", {".model A NPN(IS=1 BF=2)"}},
    {"an installed library without models becomes the shipped ones", "", ".model B PNP\r\n.model A NPN\r\n",
     {".model B PNP", ".model A NPN"}},
    {"comments, layout and other statements of both libraries go",
     "* user\r\n.subckt X 1 2\r\nR1 1 2 1k\r\n.ends\r\n.model A NPN(IS=1 ; old\r\n+ BF=2)\r\n",
     ".param P=1\r\n.model B NPN ; new\r\n* end\r\n",
     {".model A NPN(IS=1 BF=2)", ".model B NPN ; new"}},
    {"a shipped model without name is always appended", ".model\r\n.model A NPN\r\n", ".model\r\n",
     {".model", ".model A NPN", ".model"}},
    {"of an installed name given twice only the first is replaced",
     ".model A NPN(BF=1)\r\n.model B NPN\r\n.model a NPN(BF=3)\r\n", ".model A NPN(BF=9)\r\n",
     {".model A NPN(BF=9)", ".model B NPN", ".model a NPN(BF=3)"}},
    {"a name given twice by the shipped library ends with its last statement at the first's place",
     ".model B NPN\r\n", ".model A NPN(BF=1)\r\n.model C NPN\r\n.model a NPN(BF=2)\r\n",
     {".model B NPN", ".model a NPN(BF=2)", ".model C NPN"}},
};

// One fixture serves all rows; Merge rewrites both files each time, and each merge writes the
// backup again, so no row sees another's data.
TEST_F(ModelMerge, MergedLibraries) {
  for (const MergeCase& c : kMergeCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Merge(c.installed, c.shipped));
    EXPECT_EQ(Body(), c.merged);
    // The backup is the installed file byte for byte, with the comments and layout that the merged
    // body drops.
    EXPECT_EQ(GetFile(kBackup), c.installed);
  }
}

// The four functions are run on the same input and must differ in the header line they write. None
// of them rejects a model whose device type does not fit its kind: the installed NPN is replaced
// by a shipped D.
TEST_F(ModelMerge, EachKindWritesItsOwnLibrary) {
  struct Kind {
    bool (*merge)(std::u16string_view, std::u16string_view, std::u16string_view);
    std::string header;
  } kinds[] = {
      {qz::MergeBjtLibrary, "* Quenda Zorvel BJT model library"},
      {qz::MergeMosfetLibrary, "* Quenda Zorvel MOSFET model library"},
      {qz::MergeJfetLibrary, "* Quenda Zorvel JFET model library"},
      {qz::MergeDiodeLibrary, "* Quenda Zorvel diode model library"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.header);
    PutFile(kInstalled, ".model A NPN\r\n");
    PutFile(kShipped, ".model a D\r\n");
    ASSERT_TRUE(k.merge(kInstalled, kShipped, kInstalled));
    std::vector<std::string> lines = SplitCrLf(GetFile(kInstalled));
    // Two header lines plus the one merged model, since the shipped a replaces the installed A.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind(k.header, 0), 0u);
    EXPECT_EQ(lines[2], ".model a D");
  }
}

// With a separate output path, the installed library is only read and stays byte for byte as it
// was.
TEST_F(ModelMerge, AnotherOutputLeavesTheInstalledLibrary) {
  PutFile(kInstalled, ".model A NPN\r\n");
  PutFile(kShipped, ".model B NPN\r\n");
  ASSERT_TRUE(qz::MergeBjtLibrary(u"C:\\out.bjt", kShipped, kInstalled));
  EXPECT_EQ(GetFile(kInstalled), ".model A NPN\r\n");
  // The last output line is the shipped B, appended after the installed A.
  EXPECT_EQ(SplitCrLf(GetFile(u"C:\\out.bjt")).back(), ".model B NPN");
}

// Both the earlier backup and the installed library are read-only, and the merge still has to
// overwrite each one.
TEST_F(ModelMerge, ReadOnlyLibraryAndBackupAreReplaced) {
  PutFile(kBackup, "an earlier release's backup");
  // The platform calls used here return an error value that tests false on success.
  ASSERT_FALSE(win::SetReadOnly(kBackup, true));
  PutFile(kInstalled, "* mine\r\n.model A NPN\r\n");
  ASSERT_FALSE(win::SetReadOnly(kInstalled, true));
  PutFile(kShipped, ".model B NPN\r\n");
  ASSERT_TRUE(qz::MergeBjtLibrary(kInstalled, kShipped, kInstalled));
  EXPECT_EQ(GetFile(kBackup), "* mine\r\n.model A NPN\r\n");
  EXPECT_EQ(Body(), (std::vector<std::string>{".model A NPN", ".model B NPN"}));
}

TEST_F(ModelMerge, FailuresLeaveTheInstalledLibraryUnchanged) {
  const std::string library = "* mine\r\n.model A NPN\r\n";
  struct Case {
    const char* what;
    std::u16string output, shipped, installed;
    // Whether a backup must exist after the failure: rows whose installed path is empty, missing
    // or a folder fail before the backup, while a missing shipped library or an unwritable output
    // fails only after it.
    bool backedUp;
  } cases[] = {
      {"no output path", u"", std::u16string(kShipped), std::u16string(kInstalled), false},
      {"no shipped path", std::u16string(kInstalled), u"", std::u16string(kInstalled), false},
      {"no installed path", std::u16string(kInstalled), std::u16string(kShipped), u"", false},
      {"no installed library", u"C:\\out.bjt", std::u16string(kShipped), u"C:\\missing.bjt", false},
      {"a folder in the installed library's place", u"C:\\out.bjt", std::u16string(kShipped), u"C:\\users", false},
      {"no shipped library", std::u16string(kInstalled), u"C:\\missing", std::u16string(kInstalled), true},
      {"an output that cannot be written", u"C:\\no\\such\\folder\\out.bjt", std::u16string(kShipped),
       std::u16string(kInstalled), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile(kInstalled, library);
    PutFile(kShipped, ".model B NPN\r\n");
    (void)win::RemoveFile(kBackup);
    EXPECT_FALSE(qz::MergeBjtLibrary(c.output, c.shipped, c.installed));
    EXPECT_EQ(GetFile(kInstalled), library);
    EXPECT_EQ(HostExists(kBackup), c.backedUp);
    // No row leaves a partial output file behind.
    EXPECT_FALSE(HostExists(u"C:\\out.bjt"));
  }
}

// A damaged library written over the installed one would be copied over
// the good backup by the next update, and the user's models lost for good.
TEST_F(ModelMerge, AFailedReadOrWriteKeepsTheUsersModels) {
  // 5000 models make each library long enough to take many reads and writes, so an injected fault
  // falls inside a file.
  std::string library;
  for (int i = 0; i < 5000; ++i) library += ".model USER" + std::to_string(i) + " NPN(BF=100)\r\n";
  // What the backup at the start of the merge does, so that the fault
  // hits the merge's own read or write.
  struct BackupOps {
    // Operation counts of the backup alone. The merge runs the same backup first, so each fault is
    // offset by these counts to reach the merge's own operations.
    uint64_t reads, closes, bytes;
  };
  struct Case {
    const char* what;
    void (*arm)(const BackupOps&);
  } cases[] = {
      {"a read error inside the installed library",
       [](const BackupOps& b) { win::faults::FailNth(Op::read, b.reads + 2, win::FileErrorKind::hardIO); }},
      {"a read error inside the shipped library",
       [](const BackupOps& b) { win::faults::FailNth(Op::read, b.reads + 4, win::FileErrorKind::hardIO); }},
      {"a write that falls short", [](const BackupOps& b) { win::faults::ShortWritesAfter(b.bytes + 4096); }},
      {"a failed close",
       [](const BackupOps& b) { win::faults::FailNth(Op::close, b.closes + 1, win::FileErrorKind::diskFull); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile(kInstalled, library);
    PutFile(kShipped, library + ".model NEW NPN\r\n");
    win::faults::Reset();
    qz::BackupBeforeSync(kInstalled);
    // The backup writes exactly the installed library's bytes, so the short write begins 4096
    // bytes into the merge's own output.
    BackupOps backup{win::faults::Count(Op::read), win::faults::Count(Op::close), library.size()};
    win::faults::Reset();
    c.arm(backup);
    EXPECT_FALSE(qz::MergeBjtLibrary(kInstalled, kShipped, kInstalled));
    win::faults::Reset();
    // EXPECT_TRUE on == keeps gtest from printing both 5000-line strings when they differ.
    EXPECT_TRUE(GetFile(kInstalled) == library);
    EXPECT_TRUE(GetFile(kBackup) == library);
    // The next update starts from the intact library.
    ASSERT_TRUE(qz::MergeBjtLibrary(kInstalled, kShipped, kInstalled));
    // 5001 is the 5000 user models, all of them matched by shipped names, plus NEW, the only new
    // one.
    EXPECT_EQ(Body().size(), 5001u);
  }
}

TEST_F(ModelMerge, ABackupThatFailsOnceIsTriedAgainFiveSecondsLater) {
  PutFile(kInstalled, ".model A NPN\r\n");
  PutFile(kShipped, ".model B NPN\r\n");
  // The backup's destination, also after its read-only attribute is cleared.
  win::faults::FailNth(Op::open, 2, win::FileErrorKind::sharingViolation, 2);
  ASSERT_TRUE(qz::MergeBjtLibrary(kInstalled, kShipped, kInstalled));
  // Exactly one sleep of 5000 ms lies between the failed attempt and the successful retry.
  EXPECT_EQ(Sleeps(), std::vector<unsigned>{5000});
  EXPECT_EQ(GetFile(kBackup), ".model A NPN\r\n");
  // A retry that succeeds shows no message box.
  EXPECT_TRUE(Messages().empty());
}

// The merge goes no further once the backup has failed twice: the user is
// told (that the disk is full, where the system said so), and the caller
// (the install worker) ends the installation.
TEST_F(ModelMerge, ABackupThatFailsTwiceAbortsTheSync) {
  const std::u16string backingUp = u"Trouble backing up C:\\Program Files\\Quenda Zorvel\\lib\\cmp\\standard.bjt\nas "
                                   u"C:\\Program Files\\Quenda Zorvel\\lib\\cmp\\standard.bjt.bak\n";
  struct Case {
    const char* what;
    void (*arm)();
    std::u16string message;
  } cases[] = {
      {"in use", [] { win::faults::FailNth(Op::open, 1, win::FileErrorKind::sharingViolation, 100); },
       backingUp + u"\nRelease sync aborted."},
      {"on a full disk", [] { win::faults::ShortWritesAfter(3); },
       backingUp + u"The disk is full: free some space on it and run the installer again.\n\nRelease sync aborted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile(kInstalled, ".model A NPN\r\n");
    PutFile(kShipped, ".model B NPN\r\n");
    win::faults::Reset();
    c.arm();
    // Messages accumulate across rows, so only the one box added by this merge is counted.
    const size_t shown = MessageTexts().size();
    // A backup that fails twice throws ReleaseSyncAborted instead of returning false.
    EXPECT_THROW(qz::MergeBjtLibrary(kInstalled, kShipped, kInstalled), qz::ReleaseSyncAborted);
    // Sleeps also accumulate across rows; the last one is the wait before the second attempt.
    EXPECT_EQ(Sleeps().back(), 5000u);
    ASSERT_EQ(MessageTexts().size(), shown + 1);
    EXPECT_EQ(MessageTexts().back(), c.message);
    win::faults::Reset();
    EXPECT_EQ(GetFile(kInstalled), ".model A NPN\r\n");
  }
}

// An empty path, a missing file and a folder are all skipped quietly, with no .bak file and no
// message.
TEST_F(ModelMerge, NothingToBackUpIsNoFailure) {
  qz::BackupBeforeSync(u"");
  qz::BackupBeforeSync(u"C:\\missing.bjt");
  qz::BackupBeforeSync(u"C:\\users");
  EXPECT_FALSE(HostExists(u"C:\\missing.bjt.bak"));
  EXPECT_FALSE(HostExists(u"C:\\users.bak"));
  EXPECT_TRUE(Messages().empty());
}

TEST(OutOfMemory, EndsTheProcessWithStatusMinusOne) {
#ifdef _WIN32
  constexpr int kMinusOne = -1;  // the whole exit code
#else
  constexpr int kMinusOne = 255;  // the byte of it that POSIX keeps
#endif
  // EXPECT_EXIT runs the block in a child process and matches its stderr. With the console
  // message-box handler, the text "Out of Memory!" can reach that stream.
  EXPECT_EXIT(
      {
        win::SetMessageBoxHandler(win::ConsoleMessageBox);
        qz::ExitIfOutOfMemory([]() -> bool { throw std::bad_alloc(); });
      },
      ::testing::ExitedWithCode(kMinusOne), "Out of Memory!");
}

}  // namespace
