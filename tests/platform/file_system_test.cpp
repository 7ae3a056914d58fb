/*
 * Exercises the machine's file layer against a fresh TempMachine per test, whose root_ is the host
 * folder that holds each drive as drive_<letter>. The tests check how Windows paths resolve to
 * host paths, with Z: standing for the host's own root, and that names match without regard to
 * ASCII case. They cover read-only and share-mode refusals, the error kind of each failure, and
 * temporary names and folders chosen from TMP. They also cover environment defaults, held
 * temporary files and the injected-failure hooks. Several tests set TMP or TEMP with setenv, so
 * the layer reads the host environment at each call.
 */
#include "platform/host/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/text.h"
#include "platform/host/fault_injection.h"
#include "platform/host/machine.h"
#include "tests/support/temp_machine.h"

namespace {

using win::FileErrorKind;
using win::OpenMode;
using win::Share;

// Adds nothing of its own; the tests use TempMachine's root_, PutFile, GetFile and HostExists
// helpers.
class FileSystem : public qztest::TempMachine {};

TEST_F(FileSystem, FreshMachineHasProfileFolders) {
  std::u16string profile = win::UserProfileDirectory();
  // These three folders must already exist under the profile of a fresh machine; the streamed name
  // shows which one is missing.
  for (std::u16string sub : {u"\\Desktop", u"\\AppData\\Local\\Temp", u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"})
    EXPECT_TRUE(win::IsDirectory(profile + sub)) << win::WideToUtf8(sub);
  // Drive C maps to drive_c under root_, and the folder name is kept as given, space included.
  EXPECT_EQ(win::HostPath(u"C:\\Program Files"), root_ + "/drive_c/Program Files");
}

TEST_F(FileSystem, PathsResolveAgainstTheCurrentDirectory) {
  // An empty out means FullWindowsPath rejects the input. With C:\work current, "x\y" becomes
  // C:\work\x\y, "\x" keeps only the drive and gives C:\x, a bare "C:" gives the current
  // directory, ".." past the root stops at C:\, and a '<' or a UNC name gives an empty string.
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"C:\\a\\b", u"C:\\a\\b"},     {u"c:/a/./b/../c", u"C:\\a\\c"}, {u".\\x", u"C:\\work\\x"},
      {u"x\\y", u"C:\\work\\x\\y"},   {u"\\x", u"C:\\x"},             {u"C:", u"C:\\work"},
      {u"D:\\", u"D:\\"},             {u"C:\\a<b", u""},              {u"\\\\server\\share", u""},
      {u"C:\\..\\..", u"C:\\"},
  };
  // SetCurrentDirectory needs the folder to exist, so it is created first.
  ASSERT_EQ(win::CreateDirectory(u"C:\\work").kind, FileErrorKind::none);
  ASSERT_TRUE(win::SetCurrentDirectory(u"C:\\work"));
  for (const Case& c : cases) EXPECT_EQ(win::FullWindowsPath(c.in), c.out) << win::WideToUtf8(c.in);
}

// Z: breaks the drive_<letter> layout and maps straight onto the host's root in both directions,
// while host paths under root_/drive_c map back to C:.
TEST_F(FileSystem, DriveZIsTheHostRoot) {
  EXPECT_EQ(win::HostPath(u"Z:\\tmp\\x"), "/tmp/x");
  EXPECT_EQ(win::HostPath(u"Z:\\"), "/");
  EXPECT_EQ(win::WindowsPathOfHost("/tmp/x"), u"Z:\\tmp\\x");
  EXPECT_EQ(win::WindowsPathOfHost(root_ + "/drive_c/a/b"), u"C:\\a\\b");
}

TEST_F(FileSystem, NamesMatchWithoutRegardToAsciiCase) {
  PutFile(u"C:\\Dir\\File.TXT", "x");
  // An existing file is found whatever the case of the name, and the host path takes the spelling
  // on disk.
  EXPECT_EQ(win::HostPath(u"c:\\dir\\file.txt"), root_ + "/drive_c/Dir/File.TXT");
  // For a file not yet there, the existing folder keeps its disk spelling "Dir" and only the new
  // last name keeps the case it was given.
  EXPECT_EQ(win::HostPath(u"C:\\DIR\\new.txt"), root_ + "/drive_c/Dir/new.txt");
  EXPECT_TRUE(win::IsRegularFile(u"C:\\DIR\\FILE.txt"));
  // A drive with no folder still maps to a lowercase drive_q path, although nothing exists there.
  EXPECT_EQ(win::HostPath(u"Q:\\no\\drive"), root_ + "/drive_q/no/drive");
  EXPECT_FALSE(win::IsRegularFile(u"Q:\\no\\drive"));
  // A file made beside the layer is found in another case as well.
  PutFile(u"C:\\Dir\\Second.TXT", "y");
  EXPECT_TRUE(win::IsRegularFile(u"C:\\dir\\second.txt"));
  // A case-only rename keeps the new spelling.
  ASSERT_FALSE(win::RenameFile(u"C:\\dir\\file.txt", u"C:\\dir\\file.txt", true));
  // The old name is matched without regard to case, so this finds the file that the previous line
  // respelled.
  ASSERT_FALSE(win::RenameFile(u"C:\\dir\\File.TXT", u"C:\\dir\\Renamed.txt", false));
  // The content "x" shows that the same file moved.
  EXPECT_TRUE(qztest::ReadHostFile(root_ + "/drive_c/Dir/Renamed.txt") == "x");
}

// The read-only attribute refuses every writing open mode, removal and replacement by rename, all
// as accessDenied, while reading stays allowed and clearing the attribute restores writing.
TEST_F(FileSystem, ReadOnlyFilesRefuseWritersEvenForRoot) {
  PutFile(u"C:\\ro.txt", "keep");
  ASSERT_FALSE(win::SetReadOnly(u"C:\\ro.txt", true));
  EXPECT_TRUE(win::GetFileStatus(u"C:\\ro.txt")->readOnly);
  for (OpenMode m : {OpenMode::write, OpenMode::readWrite, OpenMode::createReadWrite}) {
    win::File f = win::File::Open(u"C:\\ro.txt", m);
    EXPECT_FALSE(f);
    EXPECT_EQ(f.Error().kind, FileErrorKind::accessDenied);
  }
  EXPECT_EQ(win::RemoveFile(u"C:\\ro.txt").kind, FileErrorKind::accessDenied);
  PutFile(u"C:\\other.txt", "new");
  // Replacing a read-only target by renaming over it is refused like a direct write, so the
  // content stays "keep".
  EXPECT_EQ(win::RenameFile(u"C:\\other.txt", u"C:\\ro.txt", true).kind, FileErrorKind::accessDenied);
  EXPECT_EQ(GetFile(u"C:\\ro.txt"), "keep");
  EXPECT_TRUE(win::File::Open(u"C:\\ro.txt", OpenMode::read));
  ASSERT_FALSE(win::SetReadOnly(u"C:\\ro.txt", false));
  EXPECT_TRUE(win::File::Open(u"C:\\ro.txt", OpenMode::write));
}

// A holder that denies writers blocks a later writer, but a second reader that also denies writers
// is let in, because neither of them writes.
TEST_F(FileSystem, HolderDenyingWritersCausesSharingViolation) {
  PutFile(u"C:\\ASCx64.dll", "dll");
  win::File holder = win::File::Open(u"C:\\ASCx64.dll", OpenMode::read, Share::denyWrite);
  ASSERT_TRUE(holder);
  win::File writer = win::File::Open(u"C:\\ASCx64.dll", OpenMode::write);
  EXPECT_EQ(writer.Error().kind, FileErrorKind::sharingViolation);
  EXPECT_EQ(GetFile(u"C:\\ASCx64.dll"), "dll");  // not truncated by the refused open
  EXPECT_TRUE(win::File::Open(u"C:\\ASCx64.dll", OpenMode::read, Share::denyWrite));
  // Once the holder is closed, nothing denies writers any more.
  holder.Close();
  EXPECT_TRUE(win::File::Open(u"C:\\ASCx64.dll", OpenMode::write));
}

TEST_F(FileSystem, ErrorKindsOfMissingFilesAndDirectories) {
  EXPECT_EQ(win::File::Open(u"C:\\missing.txt", OpenMode::read).Error().kind, FileErrorKind::fileNotFound);
  // A missing parent folder gives badPath; fileNotFound is kept for a missing last name.
  EXPECT_EQ(win::File::Open(u"C:\\no\\dir\\f.txt", OpenMode::write).Error().kind, FileErrorKind::badPath);
  // Opening a directory as a file is refused as accessDenied, and creating it again reports
  // alreadyExists.
  EXPECT_EQ(win::File::Open(u"C:\\windows", OpenMode::read).Error().kind, FileErrorKind::accessDenied);
  EXPECT_EQ(win::CreateDirectory(u"C:\\windows").kind, FileErrorKind::alreadyExists);
  PutFile(u"C:\\f", "x");
  // createNew fails on any existing file, whatever its content.
  EXPECT_EQ(win::File::Open(u"C:\\f", OpenMode::createNew).Error().kind, FileErrorKind::alreadyExists);
}

// TemporaryFileName picks the lowest free tmpN and compares names without regard to case: tmp1 and
// TMP2 are taken, so tmp3 is next.
TEST_F(FileSystem, TemporaryNamesSkipTakenNumbers) {
  std::u16string temp = win::UserProfileDirectory() + u"\\AppData\\Local\\Temp";
  ::setenv("TMP", ("\"" + win::WideToUtf8(temp) + "\"").c_str(), 1);
  PutFile(temp + u"\\tmp1", "");
  PutFile(temp + u"\\TMP2", "");
  EXPECT_EQ(win::TemporaryFileName(), temp + u"\\tmp3");
  std::u16string name;
  // CreateTemporaryFile takes the same name and creates the file, so the next free number becomes
  // 4.
  win::File f = win::CreateTemporaryFile(&name);
  ASSERT_TRUE(f);
  EXPECT_EQ(name, temp + u"\\tmp3");
  EXPECT_EQ(win::TemporaryFileName(), temp + u"\\tmp4");
  // Without a usable TMP the root of the current drive is used.
  ::setenv("TMP", "C:\\nowhere", 1);
  // A TMP that names no existing folder, or an empty TMP, falls back to the root of the current
  // drive, where the numbering starts again at 1.
  EXPECT_EQ(win::TemporaryFileName(), u"C:\\tmp1");
  ::setenv("TMP", "", 1);
  EXPECT_EQ(win::TemporaryFileName(), u"C:\\tmp1");
}

TEST_F(FileSystem, TemporaryDirectoryIsWhereTemporaryNamesGo) {
  const std::u16string temp = win::UserProfileDirectory() + u"\\AppData\\Local\\Temp";
  ::setenv("TMP", win::WideToUtf8(temp).c_str(), 1);
  // The folder comes back with a trailing backslash, so a file name can be joined to it by plain
  // concatenation.
  EXPECT_EQ(win::TemporaryDirectory(), temp + u"\\");
  // TEMP plays no part, and a TMP that names no folder gives the drive's root.
  ::setenv("TMP", "C:\\nowhere", 1);
  ::setenv("TEMP", win::WideToUtf8(temp).c_str(), 1);
  EXPECT_EQ(win::TemporaryDirectory(), u"C:\\");
  ::setenv("TMP", "", 1);
  EXPECT_EQ(win::TemporaryDirectory(), u"C:\\");
}

TEST_F(FileSystem, EnvironmentDefaultsAndRemoval) {
  // The variable name is matched without regard to case, and the machine answers ComSpec with its
  // own cmd.exe path.
  EXPECT_EQ(win::GetEnvironmentVariable(u"ComSpec"), u"C:\\windows\\system32\\cmd.exe");
  ::setenv("COMSPEC", "", 1);
  // A host value that is empty counts as unset, so the lookup gives no value instead of an empty
  // string.
  EXPECT_FALSE(win::GetEnvironmentVariable(u"COMSPEC"));
  ::unsetenv("COMSPEC");
  EXPECT_FALSE(win::GetEnvironmentVariable(u"QZ_NO_SUCH_VARIABLE"));
  // A host path in one of the machine's path variables is the host's, not
  // the machine's: the machine keeps its own value.
  ::setenv("TMP", "/tmp", 1);
  ::setenv("TEMP", "/var/tmp", 1);
  // Both TMP and TEMP fall back to the profile's Temp folder when the host gives a host path.
  EXPECT_EQ(win::GetEnvironmentVariable(u"TMP"), win::UserProfileDirectory() + u"\\AppData\\Local\\Temp");
  EXPECT_EQ(win::GetEnvironmentVariable(u"TEMP"), win::UserProfileDirectory() + u"\\AppData\\Local\\Temp");
  ::setenv("USERNAME", "/not-a-path-variable", 1);
  // USERNAME is not one of the path variables, so its value passes through even though it looks
  // like a host path.
  EXPECT_EQ(win::GetEnvironmentVariable(u"USERNAME"), u"/not-a-path-variable");
  ::unsetenv("USERNAME");
}

TEST_F(FileSystem, AHeldTemporaryFileIsReadByOthersButNeverChanged) {
  const std::u16string temp = win::UserProfileDirectory() + u"\\AppData\\Local\\Temp";
  ::setenv("TMP", win::WideToUtf8(temp).c_str(), 1);
  PutFile(temp + u"\\tmp1", "someone else's");
  std::u16string name;
  // Creates the next free tmpN, here tmp2 because tmp1 is taken, and keeps it open for writing
  // while it refuses changes through any other route.
  win::File held = win::CreateHeldTemporaryFile(&name);
  ASSERT_TRUE(held);
  EXPECT_EQ(name, temp + u"\\tmp2");  // a name that was taken is never used
  // Write returns the number of bytes it wrote.
  ASSERT_EQ(held.Write("shipped", 7), 7u);

  // Everything another process (or this one, through the name) could do to
  // change it is refused; reading is not.
  EXPECT_EQ(win::File::Open(name, OpenMode::write).Error().kind, FileErrorKind::sharingViolation);
  EXPECT_EQ(win::File::Open(name, OpenMode::readWrite).Error().kind, FileErrorKind::sharingViolation);
  EXPECT_EQ(win::RemoveFile(name).kind, FileErrorKind::sharingViolation);
  EXPECT_EQ(win::RenameFile(name, temp + u"\\moved", false).kind, FileErrorKind::sharingViolation);
  EXPECT_EQ(win::RenameFile(temp + u"\\tmp1", name, true).kind, FileErrorKind::sharingViolation);
  EXPECT_TRUE(win::File::Open(name, OpenMode::read));
  // A reader that denies writers clashes with the holder's right to write,
  // unless the holder is this process: then the holder denies them for it.
  EXPECT_EQ(win::File::Open(name, OpenMode::read, Share::denyWrite).Error().kind, FileErrorKind::sharingViolation);
  // The holder itself can still change the file, so it truncates and rewrites it.
  ASSERT_TRUE(held.Truncate());
  ASSERT_EQ(held.Write("again", 5), 5u);
  // Marking the name as held by this process removes the clash with a reader that denies writers;
  // writes and removal through the name are still refused.
  win::NoteHeldByThisProcess(name);
  win::File reader = win::File::Open(name, OpenMode::read, Share::denyWrite);
  ASSERT_TRUE(reader);
  char bytes[8] = {};
  // Reads the five bytes "again", and the zeroed eight-byte buffer keeps a NUL after them for the
  // string comparison.
  EXPECT_EQ(reader.Read(bytes, sizeof bytes), 5u);
  EXPECT_EQ(std::string(bytes), "again");
  EXPECT_EQ(win::File::Open(name, OpenMode::write).Error().kind, FileErrorKind::sharingViolation);
  EXPECT_EQ(win::RemoveFile(name).kind, FileErrorKind::sharingViolation);
  // Dropping the mark and closing the reader leaves the holder as the only open handle.
  win::ForgetHeldByThisProcess(name);
  reader.Close();

  held.Close();
  // Once the holder is closed, removal succeeds.
  EXPECT_FALSE(win::RemoveFile(name));
}

TEST_F(FileSystem, ThePrivateTemporaryFolderIsNewHeldAndGoesAtTheEnd) {
  const std::u16string temp = win::UserProfileDirectory() + u"\\AppData\\Local\\Temp";
  ::setenv("TMP", win::WideToUtf8(temp).c_str(), 1);
  // Puts a folder named tmp1 in the way, so the private folder must take tmp2.
  ASSERT_FALSE(win::CreateDirectory(temp + u"\\tmp1"));  // someone's folder of that name
  const std::u16string kAdministratorsOnly = u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  // Creates the folder with the given descriptor string and returns its path with a trailing
  // backslash.
  std::optional<std::u16string> folder = win::UsePrivateTemporaryFolder(kAdministratorsOnly);
  ASSERT_EQ(folder, temp + u"\\tmp2\\");
  EXPECT_EQ(win::GetSecurityDescriptor(temp + u"\\tmp2"), kAdministratorsOnly);
  // A second call returns the folder already made instead of making another.
  EXPECT_EQ(win::UsePrivateTemporaryFolder(kAdministratorsOnly), folder);  // one per process
  // While the private folder is in use, temporary names are made inside it, and numbering starts
  // again at tmp1 there.
  EXPECT_EQ(win::TemporaryDirectory(), *folder);
  EXPECT_EQ(win::TemporaryFileName(), *folder + u"tmp1");
  std::u16string name;
  win::File held = win::CreateHeldTemporaryFile(&name);
  ASSERT_TRUE(held);
  EXPECT_EQ(name, *folder + u"tmp1");
  // Nobody can take the folder away meanwhile.
  EXPECT_EQ(win::RenameFile(temp + u"\\tmp2", temp + u"\\other", false).kind, FileErrorKind::sharingViolation);
  EXPECT_EQ(win::RemoveDirectory(temp + u"\\tmp2").kind, FileErrorKind::sharingViolation);

  // At the end it goes with what is left in it. (What another thread still
  // holds open there would go when Windows starts next.)
  held.Close();
  // Removes the private folder and what is left in it, and restores the TMP-based folder; the
  // unrelated tmp1 folder stays.
  win::RemovePrivateTemporaryFolder();
  EXPECT_FALSE(HostExists(temp + u"\\tmp2"));
  EXPECT_TRUE(HostExists(temp + u"\\tmp1"));
  EXPECT_EQ(win::TemporaryDirectory(), temp + u"\\");
  // security.log holds one line per change, as path, tab, value: the descriptor when the folder is
  // created and "-" when it is removed.
  const std::string log = qztest::ReadHostFile(root_ + "/security.log");
  const std::string line = win::WideToUtf8(temp) + "\\tmp2\t";
  // The two lines must appear next to each other and in this order.
  EXPECT_NE(log.find(line + win::WideToUtf8(kAdministratorsOnly) + "\n" + line + "-\n"), std::string::npos) << log;
}

TEST_F(FileSystem, FaultInjectorFailsTheNthOperationAndCounts) {
  using win::faults::Op;
  PutFile(u"C:\\a", "abc");
  // FailNth fails only the n-th call of the operation, counting from 1, with the given kind; the
  // calls before and after it succeed and are still counted.
  win::faults::FailNth(Op::open, 2, FileErrorKind::diskFull);
  EXPECT_TRUE(win::File::Open(u"C:\\a", OpenMode::read));
  EXPECT_EQ(win::File::Open(u"C:\\a", OpenMode::read).Error().kind, FileErrorKind::diskFull);
  EXPECT_TRUE(win::File::Open(u"C:\\a", OpenMode::read));
  // The count includes the failed open: three in all.
  EXPECT_EQ(win::faults::Count(Op::open), 3u);

  win::File out = win::File::Open(u"C:\\b", OpenMode::write);
  // Lets only five more bytes through in total: the first write fits all 4, the second gets 1 byte
  // and diskFull.
  win::faults::ShortWritesAfter(5);
  EXPECT_EQ(out.Write("0123", 4), 4u);
  EXPECT_EQ(out.Write("4567", 4), 1u);
  EXPECT_EQ(out.Error().kind, FileErrorKind::diskFull);
  // Reset clears the short-write limit before the close failure is set up.
  win::faults::Reset();
  win::faults::FailNth(Op::close, 1, FileErrorKind::hardIO);
  // Close reports the hardIO failure, yet the five bytes already written stay in the file.
  EXPECT_FALSE(out.Close());
  EXPECT_EQ(GetFile(u"C:\\b"), "01234");
}

}  // namespace
