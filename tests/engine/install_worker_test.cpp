/*
 * Checks the install worker and the helpers it relies on. JoinInstallPath and the architecture
 * rules are checked against tables, then RunInstallWorker runs over a TestCatalogue on a temporary
 * machine. Each worker test prepares destination files, runs the worker once, and then inspects
 * the files, read-only marks, status text, message boxes and recorded sleeps. Failures that end
 * the installation run inside EXPECT_EXIT, where the worker exits with code 0 after its message
 * box is printed on standard error.
 */
#include "engine/install_worker.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "base/file_helpers.h"
#include "base/install_path.h"
#include "engine/architecture_rules.h"
#include "packer.h"
#include "platform/base/text.h"
#include "platform/host/fault_injection.h"
#include "platform/host/file_system.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_machine.h"
#include "tests/support/test_catalogue.h"

namespace {

// The rows fix the joining rules. A leading ".\" or "\" on the relative part is dropped, and a
// trailing backslash on the directory is not doubled. An empty directory gives the relative part
// unchanged, and an empty relative part still gets a separator, so "C:\d" with "" gives "C:\d\".
TEST(JoinInstallPath, Examples) {
  struct Case {
    std::u16string dir, rel, out;
  } cases[] = {
      {u"C:\\Apps\\Product", u".\\lib\\cmp\\standard.cap", u"C:\\Apps\\Product\\lib\\cmp\\standard.cap"},
      {u"C:\\d", u"\\x", u"C:\\d\\x"},
      {u"C:\\d", u".\\x", u"C:\\d\\x"},
      {u"C:\\d\\", u".\\x", u"C:\\d\\x"},
      {u"", u".\\x", u".\\x"},
      {u"C:\\d", u"", u"C:\\d\\"},
      {u"C:\\d", u"Zorvelx64.exe", u"C:\\d\\Zorvelx64.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(qz::JoinInstallPath(c.dir, c.rel), c.out) << win::WideToUtf8(c.rel);
}

// A third argument of true to SkipForArchitecture stands for AMD64, where the executable choice
// matters. False stands for 32-bit Windows, where all three choices must agree with the last
// column.
TEST(ArchitectureRules, Table) {
  // Columns: AMD64 with choice 0, 1, 2, then 32-bit Windows (any choice).
  struct Case {
    std::u16string path;
    // For example, Zorvelx64.exe is skipped on AMD64 only with choice 0 and is always skipped on
    // 32-bit Windows. zvrepair.exe is sensitive yet never skipped, and a bin64 or x86 directory
    // counts like the name of the file.
    bool skipped[4];
  } cases[] = {
      {u".\\Zorvelx86.exe", {false, true, false, false}},
      {u".\\Zorvelx64.exe", {true, false, false, true}},
      {u".\\ASCx86.dll", {true, true, true, false}},
      {u".\\ASCx64.DLL", {false, false, false, true}},
      {u".\\zvrepair.exe", {false, false, false, false}},
      {u".\\bin64\\tool.exe", {true, false, false, true}},
      {u".\\x86\\helper.dll", {true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(c.path));
    EXPECT_TRUE(qz::IsArchitectureSensitive(c.path));
    for (int choice = 0; choice < 3; ++choice) EXPECT_EQ(qz::SkipForArchitecture(c.path, choice, true), c.skipped[choice]);
    for (int choice = 0; choice < 3; ++choice) EXPECT_EQ(qz::SkipForArchitecture(c.path, choice, false), c.skipped[3]);
  }
  // Neither a .txt file named x64 nor a file below a directory ending in .exe counts as sensitive.
  EXPECT_FALSE(qz::IsArchitectureSensitive(u".\\lib\\x64.txt"));
  EXPECT_FALSE(qz::IsArchitectureSensitive(u".\\lib.exe\\file"));
}

class InstallWorker : public qztest::TempMachine {
 protected:
  // QZ_MACHINE_ARCH is cleared here and in TearDown so that an architecture set by one test never
  // reaches the next. The catalogue holds both architectures' executables and DLLs, and ro.asy is
  // added stored plain and marked read-only.
  void SetUp() override {
    TempMachine::SetUp();
    qztest::PutEnv("QZ_MACHINE_ARCH", nullptr);
    catalogue_.Add(".\\ASCx64.dll", std::string(3000, 'a'));
    catalogue_.Add(".\\ASCx86.dll", std::string(3000, 'b'));
    catalogue_.Add(".\\lib\\sym\\ro.asy", "read-only symbol", false, true);
    catalogue_.Add(".\\lib\\sym\\rw.asy", std::string(2000, 's'));
    catalogue_.Add(".\\Zorvelx64.exe", std::string(5000, '6'));
    catalogue_.Add(".\\Zorvelx86.exe", std::string(5000, '8'));
    state_.targetDirectory = u"C:\\Program Files\\Ombra\\QuendaZorvel";
    // By the table, choice 1 on AMD64 keeps Zorvelx64.exe and ASCx64.dll and skips both x86 files.
    state_.executableChoice = 1;
  }
  void TearDown() override {
    qztest::PutEnv("QZ_MACHINE_ARCH", nullptr);
    TempMachine::TearDown();
  }
  std::u16string Dest(std::u16string_view rel) const { return qz::JoinInstallPath(state_.targetDirectory, rel); }
  void Run() { qz::RunInstallWorker(catalogue_.Catalogue(), state_); }

  qztest::TestCatalogue catalogue_;
  qz::InstallState state_;
};

TEST_F(InstallWorker, WritesTheCatalogueAndMarksReadOnlyEntries) {
  if (!qztest::UseMachineArchitecture("AMD64")) GTEST_SKIP() << "a 32-bit Windows gets the x86 files";
  // The later check with the literal path shows that the file still lands below the directory
  // without a doubled separator.
  state_.targetDirectory += u"\\";  // a trailing backslash changes nothing
  // The old read-only copy of rw.asy must be overwritten and lose its mark, since its catalogue
  // entry is not read-only.
  PutFile(Dest(u".\\lib\\sym\\rw.asy"), "user's old copy");
  ASSERT_FALSE(win::SetReadOnly(Dest(u".\\lib\\sym\\rw.asy"), true));
  Run();
  EXPECT_TRUE(state_.InstallDone());
  EXPECT_EQ(GetFile(u"C:\\Program Files\\Ombra\\QuendaZorvel\\lib\\sym\\ro.asy"), "read-only symbol");
  EXPECT_TRUE(win::GetFileStatus(Dest(u".\\lib\\sym\\ro.asy"))->readOnly);
  EXPECT_FALSE(win::GetFileStatus(Dest(u".\\lib\\sym\\rw.asy"))->readOnly);
  EXPECT_EQ(GetFile(Dest(u".\\lib\\sym\\rw.asy")), std::string(2000, 's'));
  EXPECT_TRUE(qz::FileExists(Dest(u".\\Zorvelx64.exe")));
  EXPECT_FALSE(qz::FileExists(Dest(u".\\Zorvelx86.exe")));
  EXPECT_FALSE(qz::FileExists(Dest(u".\\ASCx86.dll")));
  // The status keeps only the last extracted entry, with .gz appended. Zorvelx86.exe, which comes
  // after it in the catalogue, was skipped.
  EXPECT_EQ(state_.StatusText(), u"Extracting: .\\Zorvelx64.exe.gz\n");
  EXPECT_TRUE(MessageTexts().empty());
  // The two preview DLLs paused before their opens; the skipped one did not.
  EXPECT_EQ(Sleeps(), (std::vector<unsigned>{500}));
}

TEST_F(InstallWorker, ThirtyTwoBitWindowsGetsNoSixtyFourBitFiles) {
  if (!qztest::UseMachineArchitecture("x86")) GTEST_SKIP() << "the system is not a 32-bit Windows";
  state_.executableChoice = 2;
  Run();
  EXPECT_TRUE(qz::FileExists(Dest(u".\\Zorvelx86.exe")));
  EXPECT_TRUE(qz::FileExists(Dest(u".\\ASCx86.dll")));
  EXPECT_FALSE(qz::FileExists(Dest(u".\\Zorvelx64.exe")));
  EXPECT_FALSE(qz::FileExists(Dest(u".\\ASCx64.dll")));
}

// A DLL held open with writing denied keeps its old bytes. The worker shows one message naming it
// and goes on, so the installation completes and the executable is still written.
TEST_F(InstallWorker, PreviewDllInUseIsReportedOnceAndSkipped) {
  if (!qztest::UseMachineArchitecture("AMD64")) GTEST_SKIP() << "a 32-bit Windows gets no ASCx64.dll";
  PutFile(Dest(u".\\ASCx64.dll"), "old dll");
  win::File shell = win::File::Open(Dest(u".\\ASCx64.dll"), win::OpenMode::read, win::Share::denyWrite);
  ASSERT_TRUE(shell);
  Run();
  EXPECT_TRUE(state_.InstallDone());
  EXPECT_EQ(GetFile(Dest(u".\\ASCx64.dll")), "old dll");
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::u16string>{u"Trouble writing DLL previewer:\n    \"" + Dest(u".\\ASCx64.dll") +
                                         u"\".\nThis probably because it's being used by Windows Explorer.  Try "
                                         u"upating Quenda after a fresh reboot after this install."}));
  EXPECT_TRUE(qz::FileExists(Dest(u".\\Zorvelx64.exe")));
}

// A full disk, where the system says so, is named; any other failure keeps
// the guess at a permission problem.
TEST_F(InstallWorker, FatalFailuresShowTheirMessageAndExitWithZero) {
  using win::FileErrorKind;
  using win::faults::Op;
  // Both patterns are regular expressions matched against standard error, and ".*ASCx.*dll"
  // accepts whichever DLL the architecture writes first.
  const std::string permission =
      "Trouble writing file \".*ASCx.*dll\"\\.\nThis might be a permission problem curable with fresh reboot\\.";
  const std::string diskFull =
      "Trouble writing file \".*ASCx.*dll\"\\.\nThe disk is full: free some space on it and run the installer again\\.";
  // Opens are failed three times in a row so that each attempt at the open fails.
  // ShortWritesAfter(100) makes writes stop short, which the expected message treats as a full
  // disk.
  struct Case {
    const char* name;
    std::function<void()> arm;
    std::string message;
  } cases[] = {
      {"open refused", [] { win::faults::FailNth(Op::open, 1, FileErrorKind::accessDenied, 3); }, permission},
      {"write refused", [] { win::faults::FailNth(Op::write, 1, FileErrorKind::accessDenied); }, permission},
      {"write failing", [] { win::faults::FailNth(Op::write, 1, FileErrorKind::hardIO); }, permission},
      {"open on a full disk", [] { win::faults::FailNth(Op::open, 1, FileErrorKind::diskFull, 3); }, diskFull},
      {"write stopping short on a full disk", [] { win::faults::ShortWritesAfter(100); }, diskFull},
      {"close on a full disk", [] { win::faults::FailNth(Op::close, 1, FileErrorKind::diskFull); }, diskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A DLL left by the case before would be taken for one in use.
    for (const char16_t* dll : {u".\\ASCx64.dll", u".\\ASCx86.dll"}) win::RemoveFile(Dest(dll));
    win::SetMessageBoxHandler(nullptr);  // the console prints the box on standard error
    // Arming the fault inside the death-test child leaves the parent's fault state untouched
    // between cases.
    EXPECT_EXIT(
        {
          c.arm();
          Run();
        },
        ::testing::ExitedWithCode(0), c.message);
  }
}

// The worker writes a member straight from the payload; one that fails to
// decompress ends the installation as the sequence through the file does,
// with the member left at the destination and zlib's text in the message.
TEST_F(InstallWorker, MemberThatFailsToDecompressEndsWithZlibsText) {
  std::vector<unsigned char> member = qzpack::GzipMember(std::vector<unsigned char>(4000, 'd'));
  member[member.size() - 8] ^= 0x01;  // the trailer's CRC-32
  // A one-entry index is built by hand so the worker meets the damaged member directly, with 4000
  // as its size and the member's stored length as its compressed size.
  const qz::PayloadEntry damaged{".\\lib\\damaged.txt", 0, 4000, uint32_t(member.size()), 0, member.data()};
  const qz::PayloadEntry* index[] = {&damaged};
  const std::u16string dest = Dest(u".\\lib\\damaged.txt");
  win::SetMessageBoxHandler(nullptr);  // the console prints the box on standard error
  EXPECT_EXIT(qz::RunInstallWorker({index, 1}, state_), ::testing::ExitedWithCode(0),
              "Trouble writing: .*damaged.txt\n.*damaged.txt: incorrect data check");
  // The destination written by the death-test child is read here, and it still holds the member
  // compressed, as written before decompression failed.
  EXPECT_EQ(GetFile(dest), std::string(member.begin(), member.end()));
}

}  // namespace
