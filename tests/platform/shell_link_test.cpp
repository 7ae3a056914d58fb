/*
 * Exercises the shell-link COM object and the link file format behind it. ShellLinkTest
 * initializes COM, creates a link object and gets its IPersistFile side, and TearDown releases
 * both, uninitializes COM and registers the class again so that a test which unregisters it does
 * not affect the next one. Saved links are read back with DecodeShellLink, by a second object
 * through Load, or by the external lnkinfo tool when it is installed. The ShellLinkFile tests call
 * EncodeShellLink and DecodeShellLink directly, without COM.
 */
#include "platform/win/shell_link.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "platform/base/text.h"
#include "platform/host/fault_injection.h"
#include "platform/host/machine.h"
#include "platform/win/shell_link_file.h"
#include "tests/support/subprocess.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace win;

// One link object, created the way the installer creates it.
class ShellLinkTest : public qztest::TempMachine {
 protected:
  // COM must be initialized before CoCreateInstance, and IPersistFile comes from the same object,
  // so Save writes what the IShellLinkW setters stored.
  void SetUp() override {
    TempMachine::SetUp();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link_)),
              S_OK);
    ASSERT_EQ(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)), S_OK);
  }
  // Both pointers are released before CoUninitialize, and each is checked for null because SetUp
  // may have stopped early.
  void TearDown() override {
    if (file_) file_->Release();
    if (link_) link_->Release();
    CoUninitialize();
    SetShellLinkClassRegistered(true);
    TempMachine::TearDown();
  }

  // The target is created first because the saved link records its size and attributes: "MZ
  // placeholder" is the 14 bytes that fileSize reports.
  void MakeInstallerLink(const std::u16string& path) {
    PutFile(u"C:\\Program Files\\Ombra\\QuendaZorvel\\Zorvelx64.exe", "MZ placeholder");
    ASSERT_EQ(link_->SetPath(u"C:\\Program Files\\Ombra\\QuendaZorvel\\Zorvelx64.exe"), S_OK);
    ASSERT_EQ(link_->SetWorkingDirectory(u"C:\\Program Files\\Ombra\\QuendaZorvel"), S_OK);
    ASSERT_EQ(link_->SetDescription(u"Vossdyne's Quenda Zorvel"), S_OK);
    ASSERT_EQ(file_->Save(path.c_str(), TRUE), S_OK);
  }

  std::optional<ShellLinkData> ReadLink(std::u16string_view path) const {
    std::string bytes = GetFile(path);
    // A null problem pointer means the caller does not want the reason for a failure.
    return DecodeShellLink(std::vector<uint8_t>(bytes.begin(), bytes.end()), nullptr);
  }

  IShellLinkW* link_ = nullptr;
  IPersistFile* file_ = nullptr;
};

TEST_F(ShellLinkTest, LnkinfoReadsTheTargetWorkingDirectoryAndDescription) {
  if (!qztest::FindProgram("lnkinfo")) GTEST_SKIP() << "lnkinfo (liblnk-utils) is not installed";
  const std::u16string path = UserProfileDirectory() + u"\\Desktop\\Quenda Zorvel.lnk";
  MakeInstallerLink(path);
  // Error output is merged into the output, so the check for "Error" also catches anything lnkinfo
  // prints there.
  std::string info = qztest::RunProcess({.argv = {"lnkinfo", Host(path)}, .errToOut = true}).out;
  EXPECT_NE(info.find("Local path\t\t\t: C:\\Program Files\\Ombra\\QuendaZorvel\\Zorvelx64.exe"), std::string::npos)
      << info;
  EXPECT_NE(info.find("Working directory\t\t: C:\\Program Files\\Ombra\\QuendaZorvel"), std::string::npos) << info;
  EXPECT_NE(info.find("Description\t\t\t: Vossdyne's Quenda Zorvel"), std::string::npos) << info;
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
}

TEST_F(ShellLinkTest, SavedLinkLoadsBackWithItsProperties) {
  const std::u16string path = UserProfileDirectory() + u"\\Desktop\\Quenda Zorvel(x86).lnk";
  MakeInstallerLink(path);
  std::optional<ShellLinkData> data = ReadLink(path);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->targetPath, u"C:\\Program Files\\Ombra\\QuendaZorvel\\Zorvelx64.exe");
  EXPECT_EQ(data->fileSize, 14u);
  EXPECT_EQ(data->fileAttributes, FILE_ATTRIBUTE_ARCHIVE);

  IShellLinkW* other = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<void**>(&other)),
            S_OK);
  IPersistFile* otherFile = nullptr;
  ASSERT_EQ(other->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&otherFile)), S_OK);
  // A separate object loads the file and must give back the same strings.
  ASSERT_EQ(otherFile->Load(path.c_str(), STGM_READ), S_OK);
  char16_t text[MAX_PATH];
  EXPECT_EQ(other->GetPath(text, MAX_PATH, nullptr, 0), S_OK);
  EXPECT_EQ(std::u16string(text), u"C:\\Program Files\\Ombra\\QuendaZorvel\\Zorvelx64.exe");
  EXPECT_EQ(other->GetWorkingDirectory(text, MAX_PATH), S_OK);
  EXPECT_EQ(std::u16string(text), u"C:\\Program Files\\Ombra\\QuendaZorvel");
  // A 5-character buffer is too small for the description: the call returns the
  // insufficient-buffer HRESULT and leaves an empty string.
  EXPECT_EQ(other->GetDescription(text, 5), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(text), u"");
  LPOLESTR current = nullptr;
  // GetCurFile returns the loaded path in memory the caller frees with CoTaskMemFree.
  EXPECT_EQ(otherFile->GetCurFile(&current), S_OK);
  EXPECT_EQ(std::u16string(current), path);
  CoTaskMemFree(current);
  otherFile->Release();
  other->Release();
}

TEST_F(ShellLinkTest, SetPathRejectsEmptyInvalidAndOverlongPaths) {
  std::u16string longPath = u"C:\\" + std::u16string(MAX_PATH - 3, u'a');
  std::u16string longestPath = longPath.substr(0, MAX_PATH - 1);
  struct Case {
    const char16_t* path;
    HRESULT expected;
  } cases[] = {
      {nullptr, E_INVALIDARG},
      {u"", E_INVALIDARG},
      {u"C:\\bad|name.exe", E_INVALIDARG},
      {longPath.c_str(), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
      {longestPath.c_str(), S_OK},
      {u"relative\\Zorvelx64.exe", S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path ? WideToUtf8(c.path) : "null");
    EXPECT_EQ(link_->SetPath(c.path), c.expected);
  }
  char16_t text[MAX_PATH];
  EXPECT_EQ(link_->GetPath(text, MAX_PATH, nullptr, 0), S_OK);
  // The last path accepted was relative, and GetPath reports it under C:\.
  EXPECT_EQ(std::u16string(text), u"C:\\relative\\Zorvelx64.exe");
  // A description of INFOTIPSIZE characters, and a working directory as long as longPath, are both
  // refused with E_INVALIDARG.
  EXPECT_EQ(link_->SetDescription(std::u16string(INFOTIPSIZE, u'x').c_str()), E_INVALIDARG);
  EXPECT_EQ(link_->SetWorkingDirectory(longPath.c_str()), E_INVALIDARG);
}

TEST_F(ShellLinkTest, SaveReplacesAnExistingLinkAndAFailedSaveKeepsIt) {
  const std::u16string path = UserProfileDirectory() + u"\\Desktop\\Quenda Zorvel.lnk";
  // A file that is not a link is simply replaced by the first save.
  PutFile(path, "an old link");
  MakeInstallerLink(path);
  ASSERT_TRUE(ReadLink(path));

  ASSERT_EQ(link_->SetDescription(u"changed"), S_OK);
  EXPECT_EQ(file_->IsDirty(), S_OK);
  // Failing the rename makes Save fail with ERROR_ACCESS_DENIED; the old link stays, and the
  // Desktop still holds only one entry afterwards.
  faults::FailNth(faults::Op::rename, 1, FileErrorKind::accessDenied);
  EXPECT_EQ(file_->Save(path.c_str(), TRUE), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadLink(path)->description, u"Vossdyne's Quenda Zorvel");
  EXPECT_EQ(ListDirectory(UserProfileDirectory() + u"\\Desktop").size(), 1u) << "the temporary file was left";
  // A failed open is reported as ERROR_DISK_FULL.
  faults::FailNth(faults::Op::open, 1, FileErrorKind::diskFull);
  EXPECT_EQ(file_->Save(path.c_str(), TRUE), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  EXPECT_EQ(file_->Save((UserProfileDirectory() + u"\\Missing\\x.lnk").c_str(), TRUE),
            HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // A null name saves to the file remembered by the earlier Save with TRUE, and after that IsDirty
  // reports S_FALSE.
  EXPECT_EQ(file_->Save(nullptr, FALSE), S_OK);  // the current file
  EXPECT_EQ(ReadLink(path)->description, u"changed");
  EXPECT_EQ(file_->IsDirty(), S_FALSE);
}

TEST_F(ShellLinkTest, CreationNeedsComAndTheRegisteredClass) {
  IUnknown* object = nullptr;
  // Undoes the fixture's initialization so that creation fails with CO_E_NOTINITIALIZED.
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<void**>(&object)),
            CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  // A second initialization returns S_FALSE; the following uninitialize balances it and leaves one
  // for TearDown.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  SetShellLinkClassRegistered(false);
  // With the class unregistered, creation fails with REGDB_E_CLASSNOTREG and the out pointer stays
  // null.
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  SetShellLinkClassRegistered(true);
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  void* none = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IPersist, &none), S_OK);
  static_cast<IUnknown*>(none)->Release();
  // Once the IPersist reference is released, this last Release brings the count to 0.
  EXPECT_EQ(object->Release(), 0u);
}

TEST(ShellLinkFile, TruncatedLinksAreRefusedAtEveryLength) {
  ShellLinkData link;
  link.targetPath = u"C:\\dir\\Zorvelx64.exe";
  link.workingDirectory = u"C:\\dir";
  // The non-ASCII letters check that the description survives encoding and decoding.
  link.description = u"Quenda Zorvel — ünïcode";
  std::vector<uint8_t> bytes = EncodeShellLink(link);
  std::string problem;
  std::optional<ShellLinkData> back = DecodeShellLink(bytes, &problem);
  ASSERT_TRUE(back) << problem;
  EXPECT_EQ(back->description, link.description);
  // The last four bytes are the terminal block, which a reader may miss.
  for (size_t size = 0; size + 4 < bytes.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(DecodeShellLink(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(size)), &problem));
  }
}

// Wine's IShellLinkW counts each string's terminating NUL in; as the shell
// reads it, the text ends there, and the strings after it are still found.
TEST(ShellLinkFile, ANulCountedInAStringEndsTheText) {
  ShellLinkData link;
  link.targetPath = u"C:\\dir\\Zorvelx64.exe";
  // The explicit lengths keep the trailing NUL inside the strings: 25 for the description, and 7
  // for "C:\dir", which is 6 characters plus the NUL.
  link.description = std::u16string(u"Vossdyne's Quenda Zorvel\0", 25);
  link.workingDirectory = std::u16string(u"C:\\dir\0", 7);
  std::string problem;
  std::optional<ShellLinkData> back = DecodeShellLink(EncodeShellLink(link), &problem);
  ASSERT_TRUE(back) << problem;
  // Decoding stops the text at the NUL, and the working directory stored after the description is
  // still read.
  EXPECT_EQ(back->description, u"Vossdyne's Quenda Zorvel");
  EXPECT_EQ(back->workingDirectory, u"C:\\dir");
}

}  // namespace
