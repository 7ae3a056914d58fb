// File-system helpers shared by the installation engine, the model
// libraries and the component databases.
#pragma once

#include <string>
#include <string_view>

#include "base/out_of_memory.h"
#include "base/result.h"
#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/win/message_box.h"
#include "platform/win/runtime.h"

namespace qz {

// True when the path names an existing regular file (a directory gives false).
bool FileExists(std::u16string_view path);

// True when the path names an existing directory; a trailing separator is
// ignored and a bare drive "C:" means its root. A path of over 2047
// characters names none.
bool DirectoryExists(std::u16string_view path);

// The directory part of the path with its trailing separator, or ".".
// Trailing separators of the path itself are skipped first.
std::u16string ParentDirectory(std::u16string_view path);

// Creates every missing directory of the path from the top down. The caller
// sets the counter to 0; one request makes at most 501 counted calls. A path
// of over 2047 characters is left alone.
void CreateDirectoryTree(std::u16string_view path, int& attempts);
// The same, the first folder that it makes getting the security descriptor
// (the ones below it then inherit from that one); an empty descriptor is
// the parent's, as above.
void CreateDirectoryTree(std::u16string_view path, int& attempts, std::u16string_view newFolderSecurity);

// Opens a file for writing (created or cut to length 0): when the first
// open fails the read-only attribute is cleared, then the missing
// directories are created; when it failed for a missing folder on the way,
// the folders are made at once. A closed file when all of that failed.
win::File OpenFileForWriting(std::u16string_view path);

// Copies the source over the destination (clearing a read-only attribute
// if needed). False when a file cannot be opened, or a read, a write or a
// close fails; *error then says why, where it is asked for.
bool CopyFileBytes(std::u16string_view source, std::u16string_view destination, win::FileError* error = nullptr);
// The same from an open file, read from its start.
bool CopyFileBytes(win::File& source, std::u16string_view destination, win::FileError* error = nullptr);

// A temporary file that only this process writes: created where nothing
// was, under a "tmp" name (win::CreateHeldTemporaryFile), and held open
// from then on with a handle that lets others read it but neither write,
// rename nor delete it. Discarding it (or its end) closes and removes it.
// While it is held, this process may open its name again to read (also
// where that open denies writers: see win::NoteHeldByThisProcess).
class HeldTemporaryFile {
 public:
  HeldTemporaryFile() = default;
  // In the folder, or where win::TemporaryDirectory() says; IsOpen() tells
  // whether it could be made.
  static HeldTemporaryFile Create(std::u16string_view directory = {});
  // Under the name when nothing has it, else under the next free name of
  // its folder.
  static HeldTemporaryFile CreateNamed(std::u16string_view name);

  HeldTemporaryFile(HeldTemporaryFile&& other) noexcept = default;
  HeldTemporaryFile& operator=(HeldTemporaryFile&& other) noexcept;
  HeldTemporaryFile(const HeldTemporaryFile&) = delete;
  HeldTemporaryFile& operator=(const HeldTemporaryFile&) = delete;
  // Out of memory while removing it, the process ends as anywhere else
  // out of memory: a destructor may not throw.
  ~HeldTemporaryFile() {
    ExitIfOutOfMemory([this] { Discard(); });
  }

  bool IsOpen() const { return file_.IsOpen(); }
  explicit operator bool() const { return IsOpen(); }
  // Its name; the last name tried when it could not be made.
  const std::u16string& Name() const { return name_; }
  win::File& Handle() { return file_; }
  // Closes and removes it; nothing when it is not open.
  void Discard();

 private:
  std::u16string name_;
  win::File file_;
};

// What a message says, in place of its guess at the cause, where the system
// said that the disk is full.
inline constexpr std::u16string_view kDiskFullText =
    u"The disk is full: free some space on it and run the installer again.";

// The application's message box: OK, warning icon, the application title;
// owned by the main window on the dialog's thread, by none on the worker's.
void ShowMessageText(std::u16string_view text);

// The format of a message: a literal only, so that no text that comes from
// outside (a path, an error text) is ever read as a format.
class MessageFormat {
 public:
  template <size_t N>
  consteval MessageFormat(const char16_t (&literal)[N]) : text_(literal, N - 1) {}
  std::u16string_view Text() const { return text_; }

 private:
  std::u16string_view text_;
};

template <class... Args>
void ShowMessage(MessageFormat format, const Args&... args) {
  ShowMessageText(win::Format(format.Text(), args...));
}

// Shows the failure's message, if there is one; true when there is none.
bool ShowAnyFailure(const Status& status);

}  // namespace qz
