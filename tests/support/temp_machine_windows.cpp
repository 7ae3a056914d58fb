// On Windows the machine of a test is the system itself (a Wine prefix made
// for the run). What a test adds where the product writes, on drive C: and
// in the registry, is noted at the start and removed at the end; folders
// there that it removed come back empty, and the variables it set get
// their values back; so each test finds the machine as the one before it.
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "platform/host/system_info.h"
#include "platform/win/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_machine.h"

namespace qztest {
namespace {

// Gathers the folders whose entries SetUp records: four fixed ones on drive C: plus ones built
// from environment variables as they are at call time. An unset variable adds nothing, and the
// TEMP pair, with an empty suffix, adds the temporary folder itself.
std::vector<std::u16string> WatchedFolders() {
  std::vector<std::u16string> folders = {u"C:\\", u"C:\\Program Files", u"C:\\Program Files (x86)",
                                         u"C:\\users\\Public\\Desktop"};
  for (auto [variable, below] : {std::pair{u"USERPROFILE", u"\\Desktop"},
                                 std::pair{u"APPDATA", u"\\Microsoft\\Windows\\Start Menu"},
                                 std::pair{u"APPDATA", u"\\Microsoft\\Windows\\Start Menu\\Programs"},
                                 std::pair{u"ProgramData", u"\\Microsoft\\Windows\\Start Menu"},
                                 std::pair{u"ProgramData", u"\\Microsoft\\Windows\\Start Menu\\Programs"},
                                 std::pair{u"TEMP", u""}}) {
    if (auto value = win::GetEnvironmentVariable(variable)) folders.push_back(*value + below);
  }
  return folders;
}

// A registry key whose direct subkeys are recorded and compared. The view is 0 for the current
// user's keys; for the machine's keys it picks the 32-bit or the 64-bit registry view, so both
// views are watched.
struct WatchedKey {
  win::HKEY root;
  const char16_t* path;
  win::REGSAM view;
};

constexpr WatchedKey kWatchedKeys[] = {
    {win::HKEY_CURRENT_USER, u"Software", 0},
    {win::HKEY_CURRENT_USER, u"Software\\Classes", 0},
    {win::HKEY_LOCAL_MACHINE, u"Software", win::KEY_WOW64_32KEY},
    {win::HKEY_LOCAL_MACHINE, u"Software", win::KEY_WOW64_64KEY},
    {win::HKEY_LOCAL_MACHINE, u"Software\\Classes", win::KEY_WOW64_32KEY},
    {win::HKEY_LOCAL_MACHINE, u"Software\\Classes", win::KEY_WOW64_64KEY},
    {win::HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", win::KEY_WOW64_32KEY},
    {win::HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", win::KEY_WOW64_64KEY},
};

// Enumerates by index until RegEnumKeyExW returns anything but success, the end of the list
// included. Length goes in as the buffer size of 256 and comes back as the name's length without
// its terminator.
std::vector<std::u16string> Subkeys(win::HKEY key) {
  std::vector<std::u16string> names;
  for (win::DWORD i = 0;; ++i) {
    char16_t name[256];
    win::DWORD length = 256;
    if (win::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != win::ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

// Read and write access in the given view. It returns null when the key cannot be opened, so
// callers can skip a key that does not exist.
win::HKEY OpenKey(win::HKEY root, const std::u16string& path, win::REGSAM view) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExW(root, path.c_str(), 0, win::KEY_READ | win::KEY_WRITE | view, &key) != win::ERROR_SUCCESS)
    return nullptr;
  return key;
}

// Depth first: every subkey is deleted before its parent, and the key is closed before its own
// deletion is asked of the parent. If the key cannot be opened, the deletion is still attempted.
void DeleteKeyTree(win::HKEY parent, const std::u16string& name, win::REGSAM view) {
  if (win::HKEY key = OpenKey(parent, name, view)) {
    for (const std::u16string& sub : Subkeys(key)) DeleteKeyTree(key, sub, view);
    win::RegCloseKey(key);
  }
  win::RegDeleteKeyW(parent, name.c_str());
}

// The read-only mark is cleared on each file and on each folder after its entries are gone, before
// it is removed.
void RemoveTree(const std::u16string& path) {
  if (win::IsDirectory(path)) {
    for (const std::u16string& name : win::ListDirectory(path)) RemoveTree(path + u"\\" + name);
    win::SetReadOnly(path, false);
    win::RemoveDirectory(path);
  } else {
    win::SetReadOnly(path, false);
    win::RemoveFile(path);
  }
}

std::u16string Below(const std::u16string& folder, const std::u16string& name) {
  return folder.ends_with(u'\\') ? folder + name : folder + u"\\" + name;
}

// The folder and every missing folder above it.
void MakeFolders(const std::u16string& folder) {
  if (folder.size() <= 3 || win::IsDirectory(folder)) return;
  size_t parent = folder.find_last_of(u'\\');
  if (parent != std::u16string::npos) MakeFolders(folder.substr(0, std::max<size_t>(parent, 3)));
  win::CreateDirectory(folder);
}

constexpr const char* kRestoredVariables[] = {"TMP", "TEMP", "COMSPEC"};

}  // namespace

// Cannot choose an architecture. It only reports whether the one asked for is the host's native
// one: "AMD64" on a native AMD64 host and "x86" on any other.
bool UseMachineArchitecture(const char* architecture) {
  win::SYSTEM_INFO info;
  win::LookUpGetNativeSystemInfo()(&info);
  const bool amd64 = info.wProcessorArchitecture == win::PROCESSOR_ARCHITECTURE_AMD64;
  return std::string_view(architecture) == (amd64 ? "AMD64" : "x86");
}

// Keys point into kWatchedKeys, whose static storage outlives every snapshot. A variable unset at
// SetUp is held as nullopt.
struct TempMachine::Snapshot {
  // The folders that exist, with their entries.
  std::vector<std::pair<std::u16string, std::set<std::u16string>>> folders;
  std::vector<std::pair<const WatchedKey*, std::set<std::u16string>>> keys;
  std::u16string currentDirectory;
  std::vector<std::pair<std::string, std::optional<std::string>>> variables;
};

// Folders that do not exist yet are not recorded, so TearDown neither recreates nor clears them.
// Each watched key is recorded even when absent, with an empty set.
void TempMachine::SetUp() {
  snapshot_ = std::make_shared<Snapshot>();
  for (const std::u16string& folder : WatchedFolders()) {
    if (!win::IsDirectory(folder)) continue;
    std::vector<std::u16string> names = win::ListDirectory(folder);
    snapshot_->folders.emplace_back(folder, std::set<std::u16string>(names.begin(), names.end()));
  }
  for (const char* name : kRestoredVariables) {
    const char* value = ::getenv(name);
    snapshot_->variables.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const WatchedKey& watched : kWatchedKeys) {
    std::set<std::u16string> names;
    if (win::HKEY key = OpenKey(watched.root, watched.path, watched.view)) {
      for (std::u16string& name : Subkeys(key)) names.insert(std::move(name));
      win::RegCloseKey(key);
    }
    snapshot_->keys.emplace_back(&watched, std::move(names));
  }
  // The working folder is saved before the test is moved to C:\\, and TearDown returns to it.
  snapshot_->currentDirectory = win::GetCurrentDirectory();
  win::SetCurrentDirectory(u"C:\\");
  root_ = "C:";
  RecordDialogs();
}

// The private temporary folder is removed and recording stopped even when SetUp never made a
// snapshot; everything after that needs one.
void TempMachine::TearDown() {
  win::RemovePrivateTemporaryFolder();
  StopRecording();
  if (!snapshot_) return;
  win::SetCurrentDirectory(snapshot_->currentDirectory);
  // A variable that was unset at SetUp is passed as null.
  for (const auto& [name, value] : snapshot_->variables) PutEnv(name, value ? value->c_str() : nullptr);
  for (const auto& [folder, before] : snapshot_->folders) {
    // A recorded folder that the test removed is made again, with its missing parents. Then only
    // entries whose names were not there at SetUp are removed, so changes inside entries that
    // existed stay.
    MakeFolders(folder);
    for (const std::u16string& name : win::ListDirectory(folder))
      if (!before.contains(name)) RemoveTree(Below(folder, name));
  }
  // Only direct subkeys added since SetUp are deleted; a key that can no longer be opened is
  // skipped.
  for (const auto& [watched, before] : snapshot_->keys) {
    win::HKEY key = OpenKey(watched->root, watched->path, watched->view);
    if (!key) continue;
    for (const std::u16string& name : Subkeys(key))
      if (!before.contains(name)) DeleteKeyTree(key, name, watched->view);
    win::RegCloseKey(key);
  }
  // Dropping the snapshot makes a second TearDown stop after removing the temporary folder and
  // stopping recording.
  snapshot_.reset();
}

}  // namespace qztest
