// The C runtime's temporary names, by the same rule on every host: "tmp"
// and the first free number, in TMP when that folder exists, else in the
// root of the current drive, else in the current directory; and the
// process's private folder for them.
#include "platform/host/temporary_files.h"

#include <mutex>
#include <set>

#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"

namespace win {
namespace {

struct PrivateFolder {
  std::mutex mutex;
  std::u16string path;  // with its trailing backslash; empty when there is none
  intptr_t hold = -1;
};

PrivateFolder& Private() {
  static PrivateFolder* folder = new PrivateFolder;  // used until the process ends
  return *folder;
}

File CreateExclusively(std::u16string* name, std::u16string_view directory, OpenMode mode, Share share) {
  std::u16string dir = directory.empty() ? TemporaryDirectory() : WithTrailingBackslash(std::u16string(directory));
  File file;
  std::u16string candidate;
  for (unsigned n = 1; n <= kMaxTemporaryNumber; ++n) {
    candidate = NumberedTemporaryName(dir, n);
    if (NameExists(candidate)) continue;
    file = File::Open(candidate, mode, share);
    // A name taken since the test above is skipped; any other failure is final.
    if (file || file.Error().kind != FileErrorKind::alreadyExists) break;
  }
  if (name) *name = candidate;
  return file;
}

}  // namespace

std::optional<std::u16string> TmpVariable() {
  std::optional<std::u16string> tmp = GetEnvironmentVariable(u"TMP");
  if (tmp && tmp->size() >= 2 && tmp->front() == u'"' && tmp->back() == u'"') *tmp = tmp->substr(1, tmp->size() - 2);
  return tmp;
}

std::u16string WithTrailingBackslash(std::u16string dir) {
  if (!dir.empty() && dir.back() != u'\\' && dir.back() != u'/') dir += u'\\';
  return dir;
}

std::u16string NumberedTemporaryName(const std::u16string& folder, unsigned number) {
  return folder + u"tmp" + Utf8ToWide(std::to_string(number));
}

std::optional<std::u16string> PrivateTemporaryFolder() {
  PrivateFolder& p = Private();
  std::lock_guard lock(p.mutex);
  if (p.path.empty()) return std::nullopt;
  return p.path;
}

std::u16string TemporaryDirectory() {
  if (std::optional<std::u16string> own = PrivateTemporaryFolder()) return *own;
  if (std::optional<std::u16string> tmp = TmpVariable(); tmp && IsDirectory(*tmp)) return WithTrailingBackslash(*tmp);
  std::u16string root = GetCurrentDirectory().substr(0, 2) + u"\\";
  if (IsDirectory(root)) return root;
  return WithTrailingBackslash(GetCurrentDirectory());
}

// Each name is asked for on its own: a folder's listing that this process
// read may be older than what another process has done there since.
std::u16string TemporaryFileName() {
  std::u16string folder = TemporaryDirectory();
  for (unsigned n = 1; n <= kMaxTemporaryNumber; ++n)
    if (std::u16string candidate = NumberedTemporaryName(folder, n); !NameExists(candidate)) return candidate;
  return {};
}

File CreateTemporaryFile(std::u16string* name, std::u16string_view directory) {
  return CreateExclusively(name, directory, OpenMode::createNew, Share::all);
}

File CreateHeldTemporaryFile(std::u16string* name, std::u16string_view directory) {
  return CreateExclusively(name, directory, OpenMode::createNewReadWrite, Share::denyWrite);
}

std::optional<std::u16string> UsePrivateTemporaryFolder(std::u16string_view securityDescriptor) {
  if (PrivateTemporaryFolder()) return PrivateTemporaryFolder();
  const std::u16string parent = TemporaryDirectory();
  for (unsigned n = 1; n <= kMaxTemporaryNumber; ++n) {
    const std::u16string candidate = NumberedTemporaryName(parent, n);
    if (NameExists(candidate)) continue;
    // Made here and now, so that nothing of anyone else's is used; a name
    // taken since the test above is skipped.
    if (FileError made = CreateDirectory(candidate, securityDescriptor)) {
      if (made.kind == FileErrorKind::alreadyExists) continue;
      return std::nullopt;
    }
    PrivateFolder& p = Private();
    std::lock_guard lock(p.mutex);
    p.hold = HoldFolder(candidate);
    p.path = WithTrailingBackslash(candidate);
    return p.path;
  }
  return std::nullopt;
}

void RemovePrivateTemporaryFolder() {
  PrivateFolder& p = Private();
  std::u16string folder;
  intptr_t hold = -1;
  {
    std::lock_guard lock(p.mutex);
    folder.swap(p.path);
    std::swap(hold, p.hold);
  }
  if (folder.empty()) return;
  if (hold != -1) ReleaseFolder(hold);
  // A file that another thread still holds open goes when Windows starts
  // next, and so does the folder, after it.
  bool emptied = true;
  for (const std::u16string& name : ListDirectory(folder)) {
    const std::u16string file = folder + name;
    SetReadOnly(file, false);
    if (RemoveFile(file)) {
      RemoveAtNextStart(file);
      emptied = false;
    }
  }
  folder.pop_back();
  if (!emptied || RemoveDirectory(folder)) RemoveAtNextStart(folder);
}

namespace {

struct HeldFiles {
  std::mutex mutex;
  std::set<std::u16string> keys;  // full paths, ASCII letters folded
};

HeldFiles& Held() {
  static HeldFiles* held = new HeldFiles;  // used until the process ends
  return *held;
}

std::u16string HeldKey(std::u16string_view path) {
  std::u16string key = FullWindowsPath(path);
  for (char16_t& c : key) c = FoldAsciiLower(c);
  return key;
}

}  // namespace

void NoteHeldByThisProcess(std::u16string_view path) {
  std::u16string key = HeldKey(path);
  HeldFiles& h = Held();
  std::lock_guard lock(h.mutex);
  h.keys.insert(std::move(key));
}

void ForgetHeldByThisProcess(std::u16string_view path) {
  std::u16string key = HeldKey(path);
  HeldFiles& h = Held();
  std::lock_guard lock(h.mutex);
  h.keys.erase(key);
}

Share ShareForReading(std::u16string_view path, Share share) {
  if (share != Share::denyWrite) return share;
  HeldFiles& h = Held();
  {
    std::lock_guard lock(h.mutex);
    if (h.keys.empty()) return share;
  }
  std::u16string key = HeldKey(path);
  std::lock_guard lock(h.mutex);
  return h.keys.count(key) ? Share::all : share;
}

std::string_view NameOf(OpenMode mode) {
  switch (mode) {
    case OpenMode::read: return "read";
    case OpenMode::write: return "write";
    case OpenMode::readWrite: return "readWrite";
    case OpenMode::createReadWrite: return "createReadWrite";
    case OpenMode::createNew: return "createNew";
    case OpenMode::createNewReadWrite: return "createNewReadWrite";
  }
  return "?";
}

std::string_view NameOf(Share share) {
  switch (share) {
    case Share::all: return "shareAll";
    case Share::denyWrite: return "denyWrite";
    case Share::denyAll: return "denyAll";
  }
  return "?";
}

}  // namespace win
