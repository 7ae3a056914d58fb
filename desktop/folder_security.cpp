#include "desktop/folder_security.h"

#include <vector>

#include "desktop/privileges.h"
#include "desktop/registry_key.h"
#include "platform/base/security_descriptor.h"
#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"

namespace qz {
namespace {

// What lets someone change a folder's contents, or the folder's own
// permissions: writing or appending (making files and folders), deleting
// children, deleting, changing the DACL or the owner, and the generic
// rights that include them.
constexpr uint32_t kWriteData = 0x2, kAppendData = 0x4, kDeleteChild = 0x40, kDelete = 0x10000, kWriteDac = 0x40000,
                   kWriteOwner = 0x80000, kGenericAll = 0x10000000, kGenericWrite = 0x40000000;
constexpr uint32_t kChangingRights =
    kWriteData | kAppendData | kDeleteChild | kDelete | kWriteDac | kWriteOwner | kGenericAll | kGenericWrite;

// The program-files folders as the system names them in the 64-bit and
// the 32-bit view (on 32-bit Windows both name the one folder).
std::vector<std::u16string> ProgramFilesFolders() {
  std::vector<std::u16string> folders;
  for (win::REGSAM view : {win::KEY_WOW64_64KEY, win::KEY_WOW64_32KEY}) {
    RegistryKey key = RegistryKey::Open(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                        win::KEY_QUERY_VALUE | view);
    if (!key) continue;
    for (std::u16string_view name : {u"ProgramFilesDir", u"ProgramFilesDir (x86)"})
      if (std::optional<RegistryText> value = key.ReadText(name); value && !value->text.empty())
        folders.push_back(win::FullWindowsPath(value->text));
  }
  return folders;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return win::EqualsNoCaseAscii(a, b); }

// Strictly inside the folder.
bool IsBelow(std::u16string_view path, std::u16string folder) {
  if (folder.empty()) return false;
  if (folder.back() != u'\\') folder += u'\\';
  return path.size() > folder.size() && EqualsNoCase(path.substr(0, folder.size()), folder);
}

bool IsBelowProgramFiles(std::u16string_view folder) {
  const std::u16string full = win::FullWindowsPath(folder);
  for (const std::u16string& programFiles : ProgramFilesFolders())
    if (IsBelow(full, programFiles)) return true;
  return false;
}

// The installing user runs every program with administrator rights when
// UAC is off and this installer is elevated: then that user is no threat.
bool TrustsInstallingUser() { return !IsUacEnabled() && IsProcessElevated() == 1; }

bool IsTrusted(std::u16string_view sid, std::u16string_view installingUser) {
  return sid == win::kSystemSid || sid == win::kAdministratorsSid || sid == win::kTrustedInstallerSid ||
         sid == win::kCreatorOwnerSid || (!installingUser.empty() && sid == installingUser);
}

}  // namespace

std::u16string NewInstallationFolderSecurity(std::u16string_view folder) {
  if (IsProcessElevated() != 1 || IsBelowProgramFiles(folder)) return {};
  return std::u16string(kProgramFilesSecurity);
}

bool OrdinaryUsersMayWrite(std::u16string_view folder) {
  std::optional<std::u16string> text = win::GetSecurityDescriptor(folder);
  std::optional<win::SecurityDescriptor> descriptor = text ? win::ParseSecurityDescriptor(*text) : std::nullopt;
  if (!descriptor || !descriptor->hasDacl || descriptor->nullDacl) return true;
  const std::u16string installingUser = TrustsInstallingUser() ? win::UserSid() : std::u16string();
  // The owner may always change the DACL.
  if (!descriptor->owner.empty() && !IsTrusted(descriptor->owner, installingUser)) return true;
  // Entries that only pass down count too: what they grant, users have in
  // what is already below. Denials are not weighed against them.
  for (const win::AccessEntry& entry : descriptor->dacl)
    if (entry.allow && (entry.rights & kChangingRights) != 0 && !IsTrusted(entry.sid, installingUser)) return true;
  return false;
}

std::u16string UserWritableFolderWarning(std::u16string_view folder) {
  return win::Format(
      u"Users without administrator rights may change what is in the folder \"%ls\".\r\nWhat is installed there "
      u"could be replaced by any of them and then run with administrator rights, by the next update for one.",
      folder);
}

std::optional<std::u16string> UsePrivateTemporaryFolderWhenElevated() {
  if (IsProcessElevated() != 1) return std::nullopt;
  return win::UsePrivateTemporaryFolder(kAdministratorsOnlySecurity);
}

}  // namespace qz
