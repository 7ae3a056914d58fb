// Files of the emulated machine, with the Windows semantics the product
// relies on: the read-only attribute holds even for root, and a file held
// open while denying writers cannot be opened for writing (sharing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/file_error.h"

namespace win {

enum class OpenMode {
  read,             // existing file, reading
  write,            // create or truncate, writing
  readWrite,        // existing file, reading and writing
  createReadWrite,  // create or truncate, reading and writing
  createNew,        // must not exist yet, writing
  createNewReadWrite,  // must not exist yet, reading and writing
};

enum class Share {
  all,        // others may read, write, rename and delete
  denyWrite,  // others may read, but not write, rename or delete
  denyAll,
};

// An open file. Move-only; closes itself when destroyed.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  [[nodiscard]] static File Open(std::u16string_view path, OpenMode mode, Share share = Share::all);

  bool IsOpen() const { return fd_ >= 0; }
  explicit operator bool() const { return IsOpen(); }
  // The error of the failed open or of the last failed operation.
  FileError Error() const { return error_; }

  // Reads up to size bytes; fewer only at the end of the file or on an error.
  size_t Read(void* buffer, size_t size);
  // Writes all bytes or reports how many were written before the error.
  size_t Write(const void* buffer, size_t size);
  bool Seek(uint64_t offset);
  // Cuts the file to length 0, at which the offset then stands.
  bool Truncate();
  std::optional<uint64_t> Size();
  // Makes the data durable before a rename publishes the file.
  bool Sync();
  // Closes the file; false when the close reported an error.
  bool Close();

 private:
  friend bool CopyFileContents(File& source, File& destination);
  // Before a read or write: false, with the error kept, when the file is not
  // open or the fault injector fails the call; the size the open saw is
  // forgotten as the offset moves.
  bool BeginTransfer(bool writing);
  // The host's descriptor, or on Windows the file's handle; -1 when closed.
  intptr_t fd_ = -1;
  // The file's size as the open saw it while the offset is still at the
  // start, so that a copy knows when it has reached the end; -1 once unknown.
  int64_t sizeAtStart_ = -1;
  FileError error_;
};

// Copies the rest of the source into the destination, in the kernel where
// the system allows it. False on a read or write error (see each file's
// Error()), or when the destination took fewer bytes than the source had.
bool CopyFileContents(File& source, File& destination);

struct FileStatus {
  bool isDirectory = false;
  bool isRegular = false;
  bool readOnly = false;
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;
};

// Nothing when the path does not exist or cannot be examined.
std::optional<FileStatus> GetFileStatus(std::u16string_view path, FileError* error = nullptr);
bool IsRegularFile(std::u16string_view path);
bool IsDirectory(std::u16string_view path);

// The read-only attribute. Setting it on a missing file fails.
FileError SetReadOnly(std::u16string_view path, bool readOnly);

// One directory; its parent must exist. With a security descriptor (text
// of platform/base/security_descriptor.h) it is made with that owner and
// DACL from the start; without, it gets what its parent passes down.
FileError CreateDirectory(std::u16string_view path, std::u16string_view securityDescriptor = {});

// The owner and DACL of an existing file or folder, as text. The emulated
// machine holds them in its security.log (docs/platform.md) without
// enforcing them.
std::optional<std::u16string> GetSecurityDescriptor(std::u16string_view path, FileError* error = nullptr);
FileError RemoveDirectory(std::u16string_view path);
// A read-only file cannot be removed until its attribute is cleared.
FileError RemoveFile(std::u16string_view path);
// Renames a file in one step; an existing target is replaced only when
// replaceExisting is set and the target is not read-only.
FileError RenameFile(std::u16string_view from, std::u16string_view to, bool replaceExisting);

// Names of the entries of a directory, without "." and "..".
std::vector<std::u16string> ListDirectory(std::u16string_view path, FileError* error = nullptr);

// The C runtime's temporary name for prefix "tmp": "tmp" and the first
// number that names no existing file, in the TMP directory when it exists,
// else the root of the current drive, else the current directory.
std::u16string TemporaryFileName();

// Creates a file that did not exist before under a temporary name, starting
// at TemporaryFileName() (or the given directory) and skipping every name
// that is taken by the time it is created. The name (on failure, the last
// name tried) is stored in *name.
File CreateTemporaryFile(std::u16string* name, std::u16string_view directory = {});

// The same, opened for reading and writing with a handle that lets others
// read the file but neither write, rename nor delete it for as long as it
// stays open: what this process reads back is what it wrote, whoever else
// may write in the folder. The name is reopened safely only while that
// handle is open.
File CreateHeldTemporaryFile(std::u16string* name, std::u16string_view directory = {});

// A file that this process holds open denying others writing (a held
// temporary file), from its creation until it is forgotten. This process
// opens it again by name only to read, and such an open needs not deny
// writers itself, which would clash with the holder's own right to write:
// File::Open shares writing for it, the holder denying it to everyone else.
void NoteHeldByThisProcess(std::u16string_view path);
void ForgetHeldByThisProcess(std::u16string_view path);
// An open to read that denies writers: the share mode to ask the system for.
Share ShareForReading(std::u16string_view path, Share share);

// The folder of TemporaryFileName's names, with a trailing backslash: the
// private folder below once there is one; else TMP when that folder
// exists, else the root of the current drive, else the current directory.
std::u16string TemporaryDirectory();

// Gives this process's temporary files a folder of their own: made now
// where TemporaryDirectory() says, under a "tmp" name that nothing had,
// with the security descriptor given, and held open so that nobody can
// rename or remove it. TemporaryDirectory() is then that folder. It goes,
// with what is in it, when the process ends through ExitProcess (or at
// RemovePrivateTemporaryFolder); what another thread still holds open
// there goes at the next start of Windows. The folder, or nothing when it
// could not be made (the temporary files then stay where they were).
std::optional<std::u16string> UsePrivateTemporaryFolder(std::u16string_view securityDescriptor);
void RemovePrivateTemporaryFolder();

// The names of the modes, for the fault injector's trace.
std::string_view NameOf(OpenMode mode);
std::string_view NameOf(Share share);

}  // namespace win
