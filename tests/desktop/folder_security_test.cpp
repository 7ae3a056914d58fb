#include "desktop/folder_security.h"

#include <gtest/gtest.h>

#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "tests/desktop/desktop_machine.h"

namespace {

using qztest::U8;

const std::u16string kPolicies = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

class FolderSecurity : public qztest::DesktopMachine {
 protected:
  // EnableLUA as the installer reads it: in its own (32-bit) view.
  static void SetEnableLua(win::DWORD value) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegOpenKeyExW(win::HKEY_LOCAL_MACHINE, kPolicies.c_str(), 0, win::KEY_SET_VALUE, &key), 0);
    ASSERT_EQ(win::RegSetValueExW(key, u"EnableLUA", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value),
                                  sizeof value),
              0);
    win::RegCloseKey(key);
  }
};

TEST_F(FolderSecurity, ANewInstallationFolderOutsideTheProgramFoldersIsProtectedWhenElevated) {
  const std::u16string kProtected(qz::kProgramFilesSecurity);
  struct Case {
    const char* elevated;
    std::u16string folder;
    std::u16string security;
  } cases[] = {
      {"1", u"C:\\QZ", kProtected},
      {"1", u"D:\\Tools\\Quenda", kProtected},
      {"1", u"C:\\Program Files Old\\Quenda", kProtected},  // only the folder itself counts, not its name's start
      {"1", u"C:\\Program Files", kProtected},             // not below it
      {"1", u"C:\\Program Files\\Ombra\\QuendaZorvel", u""},
      {"1", u"c:\\program files (x86)\\Quenda", u""},
      {"1", u"C:\\Program Files\\..\\QZ", kProtected},
      // Without administrator rights the installer could not write into it.
      {"0", u"C:\\QZ", u""},
      {"fail", u"C:\\QZ", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.elevated) + " " + U8(c.folder));
    SetEnv("QZ_MACHINE_ELEVATED", c.elevated);
    EXPECT_EQ(qz::NewInstallationFolderSecurity(c.folder), c.security);
  }
  // On 32-bit Windows there is one program folder.
  UseArchitecture("x86");
  SetEnv("QZ_MACHINE_ELEVATED", "1");
  EXPECT_EQ(qz::NewInstallationFolderSecurity(u"C:\\Program Files\\Q"), u"");
  EXPECT_EQ(qz::NewInstallationFolderSecurity(u"C:\\Program Files (x86)\\Q"), kProtected);
}

TEST_F(FolderSecurity, WhoMayChangeAnExistingFolder) {
  const std::u16string profile = win::UserProfileDirectory();
  ASSERT_FALSE(win::CreateDirectory(u"C:\\QZ", qz::kProgramFilesSecurity));
  ASSERT_FALSE(win::CreateDirectory(u"C:\\Everyone", u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FW;;;WD)"));
  ASSERT_FALSE(win::CreateDirectory(u"C:\\Owned", u"O:S-1-5-21-9-9-9-1500D:P(A;OICI;FA;;;BA)"));
  ASSERT_FALSE(win::CreateDirectory(u"C:\\Below", u"D:P(A;OICI;FA;;;BA)(A;OICIIO;GW;;;BU)"));
  ASSERT_FALSE(win::CreateDirectory(u"C:\\Denied", u"D:P(D;OICI;FA;;;BU)(A;OICI;FA;;;BA)(A;OICI;FR;;;BU)"));
  ASSERT_FALSE(win::CreateDirectory(u"C:\\Data"));
  ASSERT_FALSE(win::CreateDirectory(u"D:\\"));
  ASSERT_FALSE(win::CreateDirectory(profile + u"\\Apps"));
  struct Case {
    std::u16string folder;
    bool mayWrite;
  } cases[] = {
      {u"C:\\Program Files\\Ombra", false},  // what the program folders pass down
      {u"C:\\windows", false},
      {u"C:\\QZ", false},                    // as the installer makes it
      {u"C:\\Denied", false},
      {u"C:\\", true},                       // users make folders in the root
      {u"C:\\Data", true},                   // and change what is below it
      {u"C:\\users\\Public", true},
      {profile + u"\\Apps", true},            // the user's own, changed unelevated
      {u"C:\\Everyone", true},
      {u"C:\\Owned", true},                  // its owner may give itself any right
      {u"C:\\Below", true},                  // users change what is already below it
      {u"D:\\", true},                       // no DACL
      {u"C:\\Missing", true},                // nothing to tell it is safe
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.folder));
    EXPECT_EQ(qz::OrdinaryUsersMayWrite(c.folder), c.mayWrite);
  }
  // With UAC off every program of an administrator runs with all rights:
  // the installing administrator's own folders are then no gap.
  SetEnableLua(0);
  EXPECT_FALSE(qz::OrdinaryUsersMayWrite(profile + u"\\Apps"));
  EXPECT_TRUE(qz::OrdinaryUsersMayWrite(u"C:\\Data"));
  SetEnv("QZ_MACHINE_ELEVATED", "0");
  EXPECT_TRUE(qz::OrdinaryUsersMayWrite(profile + u"\\Apps"));

  EXPECT_EQ(qz::UserWritableFolderWarning(u"C:\\Data"),
            u"Users without administrator rights may change what is in the folder \"C:\\Data\".\r\nWhat is "
            u"installed there could be replaced by any of them and then run with administrator rights, by the next "
            u"update for one.");
}

TEST_F(FolderSecurity, ElevatedTheTemporaryFilesGetAFolderOnlyAdministratorsMayOpen) {
  const std::u16string temp = win::UserProfileDirectory() + u"\\AppData\\Local\\Temp";
  SetEnv("QZ_MACHINE_ELEVATED", "0");
  EXPECT_EQ(qz::UsePrivateTemporaryFolderWhenElevated(), std::nullopt);
  EXPECT_EQ(win::TemporaryDirectory(), temp + u"\\");
  SetEnv("QZ_MACHINE_ELEVATED", "1");
  std::optional<std::u16string> folder = qz::UsePrivateTemporaryFolderWhenElevated();
  ASSERT_EQ(folder, temp + u"\\tmp1\\");
  EXPECT_EQ(win::GetSecurityDescriptor(*folder), qz::kAdministratorsOnlySecurity);
  EXPECT_EQ(win::TemporaryDirectory(), *folder);
}

}  // namespace
