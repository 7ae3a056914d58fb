// The security descriptors of the emulated machine's folders. The machine
// does not enforce them (its files follow the host's permissions); it
// records what Windows would hold, so that a program can read it back and
// a test can see what a program set.
//
// $QZ_SYSTEM_ROOT/security.log has one line per descriptor set, in the
// order set: the folder's full Windows path, a tab and the descriptor's
// text; a folder removed since gets a line whose text is "-". The last line
// of a path wins. A fresh machine's log holds what a Windows 10 holds for
// the drive's root, the program and system folders and the profiles; what
// has no line of its own gets the descriptor its parents pass down.
#include <fstream>
#include <map>
#include <string>

#include "platform/base/security_descriptor.h"
#include "platform/base/text.h"
#include "platform/host/file_security.h"
#include "platform/host/file_system.h"
#include "platform/host/host_file.h"
#include "platform/host/machine.h"

namespace win {
namespace {

constexpr std::string_view kRemoved = "-";

std::string LogPath() { return MachineRoot() + "/security.log"; }

// The folder's key among the lines: its full path with ASCII letters folded,
// as names match on the machine.
std::u16string KeyOf(std::u16string_view fullPath) {
  std::u16string key(fullPath);
  for (char16_t& c : key) c = FoldAsciiLower(c);
  if (key.size() > 3 && key.back() == u'\\') key.pop_back();
  return key;
}

// Each path's last descriptor; removed folders have none.
std::map<std::u16string, std::u16string> ReadLog() {
  std::map<std::u16string, std::u16string> descriptors;
  std::ifstream in(LogPath(), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::u16string key = KeyOf(Utf8ToWide(line.substr(0, tab)));
    const std::string text = line.substr(tab + 1);
    if (text == kRemoved) descriptors.erase(key);
    else descriptors[key] = Utf8ToWide(text);
  }
  return descriptors;
}

bool AppendLine(std::u16string_view fullPath, std::string_view text) {
  return host::AppendUnderLock(LogPath(), WideToUtf8(fullPath) + "\t" + std::string(text) + "\n");
}

std::u16string ParentOf(const std::u16string& fullPath) {
  size_t cut = fullPath.rfind(u'\\');
  if (cut == std::u16string::npos || fullPath.size() <= 3) return {};
  return fullPath.substr(0, cut == 2 ? 3 : cut);  // "C:\x" has the root "C:\" as its parent
}

}  // namespace

FileError RecordFolderSecurity(std::u16string_view path, std::u16string_view securityDescriptor) {
  if (!ParseSecurityDescriptor(securityDescriptor)) return FileError{FileErrorKind::generic, 0};
  std::u16string full = FullWindowsPath(path);
  if (full.empty()) return FileError{FileErrorKind::badPath, 0};
  if (!AppendLine(full, WideToUtf8(securityDescriptor))) return FileError{FileErrorKind::hardIO, 0};
  return {};
}

void ForgetFolderSecurity(std::u16string_view path) {
  std::u16string full = FullWindowsPath(path);
  if (full.empty()) return;
  if (ReadLog().count(KeyOf(full))) AppendLine(full, kRemoved);
}

std::optional<std::u16string> GetSecurityDescriptor(std::u16string_view path, FileError* error) {
  std::optional<FileStatus> status = GetFileStatus(path, error);
  if (!status) return std::nullopt;
  const std::map<std::u16string, std::u16string> log = ReadLog();
  // The nearest folder with a descriptor of its own, and the way down from it.
  std::u16string full = FullWindowsPath(path);
  if (full.size() > 3 && full.back() == u'\\') full.pop_back();
  std::vector<std::u16string> below;
  std::optional<SecurityDescriptor> descriptor;
  for (std::u16string at = full; !at.empty(); at = ParentOf(at)) {
    auto found = log.find(KeyOf(at));
    if (found != log.end()) {
      descriptor = ParseSecurityDescriptor(found->second);
      break;
    }
    below.push_back(at);
  }
  if (!descriptor) {
    // A drive that keeps no descriptors, as FAT keeps none: everyone may do anything.
    descriptor = SecurityDescriptor{};
    descriptor->hasDacl = true;
    descriptor->nullDacl = true;
  }
  const std::u16string owner = descriptor->owner;
  for (size_t i = below.size(); i-- > 0;)
    descriptor = InheritedSecurityDescriptor(*descriptor, i > 0 || status->isDirectory, owner);
  return FormatSecurityDescriptor(*descriptor);
}

void SeedMachineSecurity(const std::string& machineRoot, std::u16string_view userProfile,
                         std::u16string_view userSid) {
  const std::u16string trustedInstaller(kTrustedInstallerSid);
  const std::u16string user(userSid);
  // The program and system folders: the system's own installer, the system
  // and administrators may change them; users read and run what is there.
  const std::u16string systemFolders = u"O:" + trustedInstaller + u"G:" + trustedInstaller + u"D:PAI(A;OICI;FA;;;" +
                                       trustedInstaller +
                                       u")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)";
  const std::pair<std::u16string, std::u16string> seeds[] = {
      // Authenticated users may make folders in the root and change what is made below it.
      {u"C:\\", u"O:SYG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)"
                u"(A;;LC;;;AU)"},
      {u"C:\\Program Files", systemFolders},
      {u"C:\\Program Files (x86)", systemFolders},
      {u"C:\\windows", systemFolders},
      {u"C:\\users", u"O:SYG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"},
      {u"C:\\users\\Public", u"O:SYG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;IU)"},
      {std::u16string(userProfile),
       u"O:" + user + u"G:" + user + u"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user + u")"},
  };
  std::string log;
  for (const auto& [folder, descriptor] : seeds) log += WideToUtf8(folder) + "\t" + WideToUtf8(descriptor) + "\n";
  host::CreateFileIfMissing(machineRoot + "/security.log", log);
}

}  // namespace win
