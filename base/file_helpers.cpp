#include "base/file_helpers.h"

#include "platform/dialog/dialog_framework.h"
#include "platform/host/file_system.h"

namespace qz {
namespace {

constexpr size_t kLocalPathLimit = 2047;
constexpr int kMaxDirectoryAttempts = 500;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

bool FileExists(std::u16string_view path) { return !path.empty() && win::IsRegularFile(path); }

bool DirectoryExists(std::u16string_view path) {
  // A longer path is not checked by its first part: that would answer for
  // another directory.
  if (path.empty() || path.size() > kLocalPathLimit) return false;
  std::u16string copy(path);
  if (copy.size() > 1 && IsSeparator(copy.back())) copy.pop_back();
  if (copy.size() == 2 && copy[1] == u':') copy += u'\\';
  return win::IsDirectory(copy);
}

std::u16string ParentDirectory(std::u16string_view path) {
  std::u16string text(path);
  for (;;) {
    size_t sep = text.find_last_of(u"\\/");
    if (sep == std::u16string::npos) return u".";
    if (sep + 1 == text.size()) {
      text.pop_back();
      continue;
    }
    text.resize(sep + 1);
    return text;
  }
}

namespace {

// The descriptor stays pending until a folder has been made with it.
void CreateTree(std::u16string_view path, int& attempts, std::u16string_view& pendingSecurity) {
  if (path.empty() || path == u"." || path.back() == u':') return;
  if (attempts > kMaxDirectoryAttempts || path.size() > kLocalPathLimit) return;
  ++attempts;
  std::u16string copy(path);
  if (copy.back() == u'\\') copy.pop_back();
  if (DirectoryExists(copy)) return;
  if (!win::CreateDirectory(copy, pendingSecurity)) {
    pendingSecurity = {};
    return;
  }
  CreateTree(ParentDirectory(copy), attempts, pendingSecurity);
  CreateTree(copy, attempts, pendingSecurity);
}

}  // namespace

void CreateDirectoryTree(std::u16string_view path, int& attempts) { CreateDirectoryTree(path, attempts, {}); }

void CreateDirectoryTree(std::u16string_view path, int& attempts, std::u16string_view newFolderSecurity) {
  CreateTree(path, attempts, newFolderSecurity);
}

namespace {

// The folders of a file whose open found one on its way missing, made from
// the top down. Each folder's creation says itself whether the folder is
// there already, so nothing is asked before it; a folder that cannot be
// made for another reason (a file in its place) ends the attempt, and the
// open that follows fails as it would have.
void CreateMissingFolders(std::u16string_view folder, int levelsLeft) {
  std::u16string copy(folder);
  while (copy.size() > 1 && IsSeparator(copy.back())) copy.pop_back();
  if (levelsLeft == 0 || copy.empty() || copy == u"." || copy.back() == u':' || copy.size() > kLocalPathLimit) return;
  win::FileError made = win::CreateDirectory(copy);
  if (made.kind != win::FileErrorKind::badPath) return;
  CreateMissingFolders(ParentDirectory(copy), levelsLeft - 1);
  win::CreateDirectory(copy);
}

}  // namespace

win::File OpenFileForWriting(std::u16string_view path) {
  win::File file = win::File::Open(path, win::OpenMode::write);
  if (file) return file;
  // A folder on the way is missing: there is no file whose read-only
  // attribute could be cleared, and no second open could find one.
  const bool folderMissing = file.Error().kind == win::FileErrorKind::badPath;
  if (!folderMissing) {
    win::SetReadOnly(path, false);
    file = win::File::Open(path, win::OpenMode::write);
    if (file) return file;
    int attempts = 0;
    CreateDirectoryTree(ParentDirectory(path), attempts);
  } else {
    CreateMissingFolders(ParentDirectory(path), kMaxDirectoryAttempts);
  }
  return win::File::Open(path, win::OpenMode::write);
}

bool CopyFileBytes(std::u16string_view source, std::u16string_view destination, win::FileError* error) {
  win::File in = win::File::Open(source, win::OpenMode::read);
  if (!in) {
    if (error) *error = in.Error();
    return false;
  }
  win::File out = win::File::Open(destination, win::OpenMode::write);
  if (!out) {
    win::SetReadOnly(destination, false);
    out = win::File::Open(destination, win::OpenMode::write);
    if (!out) {
      if (error) *error = out.Error();
      return false;
    }
  }
  bool copied = win::CopyFileContents(in, out);
  in.Close();
  bool closed = out.Close();
  if (error && !(copied && closed)) *error = out.Error() ? out.Error() : in.Error();
  return closed && copied;
}

bool CopyFileBytes(win::File& source, std::u16string_view destination, win::FileError* error) {
  if (!source.Seek(0)) {
    if (error) *error = source.Error();
    return false;
  }
  win::File out = win::File::Open(destination, win::OpenMode::write);
  if (!out) {
    win::SetReadOnly(destination, false);
    out = win::File::Open(destination, win::OpenMode::write);
    if (!out) {
      if (error) *error = out.Error();
      return false;
    }
  }
  bool copied = win::CopyFileContents(source, out);
  bool closed = out.Close();
  if (error && !(copied && closed)) *error = out.Error() ? out.Error() : source.Error();
  return closed && copied;
}

HeldTemporaryFile HeldTemporaryFile::Create(std::u16string_view directory) {
  HeldTemporaryFile held;
  held.file_ = win::CreateHeldTemporaryFile(&held.name_, directory);
  if (held.file_) win::NoteHeldByThisProcess(held.name_);
  return held;
}

HeldTemporaryFile HeldTemporaryFile::CreateNamed(std::u16string_view name) {
  HeldTemporaryFile held;
  held.name_ = name;
  held.file_ = win::File::Open(name, win::OpenMode::createNewReadWrite, win::Share::denyWrite);
  if (!held.file_ && held.file_.Error().kind == win::FileErrorKind::alreadyExists)
    held.file_ = win::CreateHeldTemporaryFile(&held.name_, ParentDirectory(name));
  if (held.file_) win::NoteHeldByThisProcess(held.name_);
  return held;
}

HeldTemporaryFile& HeldTemporaryFile::operator=(HeldTemporaryFile&& other) noexcept {
  if (this != &other) {
    ExitIfOutOfMemory([this] { Discard(); });
    name_ = std::move(other.name_);
    file_ = std::move(other.file_);
  }
  return *this;
}

void HeldTemporaryFile::Discard() {
  if (!file_.IsOpen()) return;
  // The handle denies deleting, to this process as well: it goes first.
  file_.Close();
  win::ForgetHeldByThisProcess(name_);
  win::RemoveFile(name_);
}

void ShowMessageText(std::u16string_view text) { win::AfxMessageBox(text, win::MB_OK | win::MB_ICONWARNING); }

bool ShowAnyFailure(const Status& status) {
  if (status) return true;
  ShowMessageText(status.Error().message);
  return false;
}

}  // namespace qz
