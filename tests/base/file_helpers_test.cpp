/*
 * Tests of the base file helpers on a temporary emulated machine: each test places files with
 * PutFile, runs one helper and checks its result, the files it leaves and, where it matters, the
 * platform operations it made. The fault injection layer both counts operations by kind and makes
 * chosen ones fail or write short, and its counters and faults last until win::faults::Reset, so
 * tests that count or inject call Reset between cases.
 */
#include "base/file_helpers.h"

#include <gtest/gtest.h>

#include "platform/host/fault_injection.h"
#include "platform/host/file_system.h"
#include "tests/support/temp_machine.h"

namespace {

class FileHelpers : public qztest::TempMachine {};

// The parent keeps its trailing separator, "/" counts as a separator like "\\", and a name with no
// directory or a lone separator gives ".".
TEST(ParentDirectory, Examples) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"C:\\a\\b\\file.asc", u"C:\\a\\b\\"}, {u"C:\\a\\b\\", u"C:\\a\\"}, {u"file.asc", u"."},
      {u"C:\\a/b", u"C:\\a/"},                {u"C:\\a\\\\", u"C:\\"},     {u"\\", u"."},
  };
  for (const Case& c : cases) EXPECT_EQ(qz::ParentDirectory(c.in), c.out) << win::WideToUtf8(c.in);
}

TEST_F(FileHelpers, FileAndDirectoryTests) {
  PutFile(u"C:\\dir\\f.txt", "x");
  EXPECT_TRUE(qz::FileExists(u"C:\\dir\\f.txt"));
  EXPECT_FALSE(qz::FileExists(u"C:\\dir"));
  EXPECT_FALSE(qz::FileExists(u""));
  EXPECT_TRUE(qz::DirectoryExists(u"C:\\dir\\"));
  EXPECT_TRUE(qz::DirectoryExists(u"C:\\dir"));
  EXPECT_TRUE(qz::DirectoryExists(u"C:"));  // the drive's root
  EXPECT_FALSE(qz::DirectoryExists(u"C:\\dir\\f.txt"));
  EXPECT_FALSE(qz::DirectoryExists(u""));
}

TEST_F(FileHelpers, CreateDirectoryTreeMakesTheWholeChain) {
  int attempts = 0;
  qz::CreateDirectoryTree(u"C:\\a\\b\\c\\d\\", attempts);
  EXPECT_TRUE(qz::DirectoryExists(u"C:\\a\\b\\c\\d"));
  // 501 is the cap on creation attempts, which the blocked case below reaches exactly; a
  // four-level chain stays well under it.
  EXPECT_LE(attempts, 501);
}

TEST_F(FileHelpers, CreateDirectoryTreeIgnoresDrivesAndDot) {
  for (std::u16string p : {u"C:", u".", u""}) {
    int attempts = 0;
    qz::CreateDirectoryTree(p, attempts);
    // A bare drive, "." and an empty path have nothing to create, so not even one attempt is
    // counted.
    EXPECT_EQ(attempts, 0) << win::WideToUtf8(p);
  }
}

TEST_F(FileHelpers, CreateDirectoryTreeGivesUpAfter501Calls) {
  PutFile(u"C:\\blocker", "a file in the way");
  int attempts = 0;
  qz::CreateDirectoryTree(u"C:\\blocker\\sub\\dir", attempts);
  EXPECT_FALSE(qz::DirectoryExists(u"C:\\blocker\\sub\\dir"));
  // With a file where a folder must go, every attempt fails, and the helper stops only at the cap.
  EXPECT_EQ(attempts, 501);
}

// A file in missing folders gets them made, top down, by their creation
// alone: no attribute change and no second open on the way. A read-only
// file is still cleared and replaced, and a file in a folder's place still
// makes the open fail.
TEST_F(FileHelpers, OpenFileForWritingMakesMissingFoldersDirectly) {
  using win::faults::Op;
  PutFile(u"C:\\ro\\f.txt", "old");
  // Read-only, so replacing it costs an attribute change and a second open, as the third case
  // counts.
  ASSERT_FALSE(win::SetReadOnly(u"C:\\ro\\f.txt", true));
  PutFile(u"C:\\blocker", "a file in the way");
  struct Case {
    std::u16string path;
    bool opens;
    uint64_t opensMade, attributeChanges, foldersMade;
  } cases[] = {
      {u"C:\\a\\b\\c\\f.txt", true, 2, 0, 5},  // c and b refused, a made, then b and c
      {u"C:\\a\\b\\g.txt", true, 1, 0, 0},     // the folder is there now
      {u"C:\\ro\\f.txt", true, 2, 1, 0},
      {u"C:\\blocker\\sub\\f.txt", false, 2, 0, 3},  // sub refused, blocker there, sub refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win::WideToUtf8(c.path));
    // Reset zeroes the counters before each case, but the machine is shared: the second case finds
    // the folders the first one made.
    win::faults::Reset();
    win::File file = qz::OpenFileForWriting(c.path);
    EXPECT_EQ(bool(file), c.opens);
    EXPECT_EQ(win::faults::Count(Op::open), c.opensMade);
    EXPECT_EQ(win::faults::Count(Op::setAttributes), c.attributeChanges);
    EXPECT_EQ(win::faults::Count(Op::createDirectory), c.foldersMade);
    if (c.opens) {
      EXPECT_EQ(file.Write("new", 3), 3u);
      EXPECT_TRUE(file.Close());
      EXPECT_TRUE(qz::FileExists(c.path));
    }
  }
  // Every creation of sub failed, so the failed open leaves nothing behind under the blocker.
  EXPECT_FALSE(qz::DirectoryExists(u"C:\\blocker\\sub"));
}

TEST_F(FileHelpers, CopyFileBytesReplacesReadOnlyDestination) {
  std::string big(20000, 'q');
  PutFile(u"C:\\src", big);
  PutFile(u"C:\\dst", "old");
  ASSERT_FALSE(win::SetReadOnly(u"C:\\dst", true));
  EXPECT_TRUE(qz::CopyFileBytes(u"C:\\src", u"C:\\dst"));
  EXPECT_EQ(GetFile(u"C:\\dst"), big);
  // A missing source makes the copy fail.
  EXPECT_FALSE(qz::CopyFileBytes(u"C:\\missing", u"C:\\dst2"));
}

// Each failure says why: a full disk, as the system said it, apart from
// other errors.
TEST_F(FileHelpers, CopyFileBytesReportsShortWritesAndFailedCloses) {
  PutFile(u"C:\\src", std::string(20000, 'q'));
  win::FileError error;
  // Writes stop after 10000 of the 20000 bytes, and the helper reports that short write as a full
  // disk.
  win::faults::ShortWritesAfter(10000);
  EXPECT_FALSE(qz::CopyFileBytes(u"C:\\src", u"C:\\dst", &error));
  EXPECT_EQ(error.kind, win::FileErrorKind::diskFull);
  win::faults::Reset();
  // The second close failing, not only the first, still fails the copy and passes on the injected
  // error kind.
  win::faults::FailNth(win::faults::Op::close, 2, win::FileErrorKind::diskFull);
  EXPECT_FALSE(qz::CopyFileBytes(u"C:\\src", u"C:\\dst", &error));
  EXPECT_EQ(error.kind, win::FileErrorKind::diskFull);
  win::faults::Reset();
  win::faults::FailNth(win::faults::Op::write, 1, win::FileErrorKind::hardIO);
  EXPECT_FALSE(qz::CopyFileBytes(u"C:\\src", u"C:\\dst", &error));
  EXPECT_EQ(error.kind, win::FileErrorKind::hardIO);
  win::faults::Reset();
  EXPECT_FALSE(qz::CopyFileBytes(u"C:\\missing", u"C:\\dst", &error));
  // With no fault injected, the kind comes from the failed open of the missing source.
  EXPECT_EQ(error.kind, win::FileErrorKind::fileNotFound);
}

TEST_F(FileHelpers, ShowMessageUsesTheApplicationTitle) {
  // The %ls is replaced by the path, and the message shows as a warning with an OK button.
  qz::ShowMessage(u"Trouble writing file \"%ls\".", u"C:\\x");
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, u"Trouble writing file \"C:\\x\".");
  EXPECT_EQ(messages[0].caption, u"QuendaZorvelSetup");
  EXPECT_EQ(messages[0].type, unsigned(win::MB_OK | win::MB_ICONWARNING));
}

}  // namespace
