// The files of the running Windows: each operation is the system's own
// call on the wide path, with the system's sharing and read-only rules. The
// fault injector is asked before each operation, as on the emulated machine.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/host/fault_injection.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "platform/host/machine_internal.h"
#include "platform/host/temporary_files.h"
#include "platform/base/windows_api.h"

#include <aclapi.h>
#include <sddl.h>

namespace win {
namespace {

using faults::Op;
using native::Wide;
using native::WideString;

// Builds the error value from a kind and a system error number; the number stays zero when the
// failure comes from the fault injector rather than from a system call.
FileError Fail(FileErrorKind kind, int systemError = 0) { return FileError{kind, systemError}; }

// Maps a system error code to the kind callers act on. ERROR_SUCCESS gives the empty FileError,
// which callers treat as success, and any code not listed becomes generic while keeping its
// number. ERROR_DIRECTORY counts as a bad path, and a folder that is not empty counts as access
// denied.
FileError FromSystemError(::DWORD e) {
  switch (e) {
    case ERROR_SUCCESS: return {};
    case ERROR_FILE_NOT_FOUND: return Fail(FileErrorKind::fileNotFound, int(e));
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE: return Fail(FileErrorKind::badPath, int(e));
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_DIR_NOT_EMPTY: return Fail(FileErrorKind::accessDenied, int(e));
    case ERROR_TOO_MANY_OPEN_FILES: return Fail(FileErrorKind::tooManyOpenFiles, int(e));
    case ERROR_INVALID_HANDLE: return Fail(FileErrorKind::invalidFile, int(e));
    case ERROR_CURRENT_DIRECTORY: return Fail(FileErrorKind::removeCurrentDir, int(e));
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return Fail(FileErrorKind::badSeek, int(e));
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return Fail(FileErrorKind::hardIO, int(e));
    case ERROR_SHARING_VIOLATION: return Fail(FileErrorKind::sharingViolation, int(e));
    case ERROR_LOCK_VIOLATION: return Fail(FileErrorKind::lockViolation, int(e));
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return Fail(FileErrorKind::diskFull, int(e));
    case ERROR_HANDLE_EOF: return Fail(FileErrorKind::endOfFile, int(e));
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return Fail(FileErrorKind::alreadyExists, int(e));
    default: return Fail(FileErrorKind::generic, int(e));
  }
}

// Must run straight after the failing call, before any other system call can replace the thread's
// last error.
FileError LastError() { return FromSystemError(::GetLastError()); }

::HANDLE HandleOf(intptr_t fd) { return reinterpret_cast<::HANDLE>(fd); }

::DWORD AccessOf(OpenMode mode) {
  // Write and createNew get write access only, so reading through such a handle fails on the
  // system side.
  switch (mode) {
    case OpenMode::read: return GENERIC_READ;
    case OpenMode::write:
    case OpenMode::createNew: return GENERIC_WRITE;
    case OpenMode::readWrite:
    case OpenMode::createReadWrite:
    case OpenMode::createNewReadWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

::DWORD DispositionOf(OpenMode mode) {
  // CREATE_ALWAYS empties an existing file or makes a new one. CREATE_NEW fails with
  // ERROR_FILE_EXISTS when the name is taken, which FromSystemError turns into alreadyExists.
  switch (mode) {
    case OpenMode::read:
    case OpenMode::readWrite: return OPEN_EXISTING;
    case OpenMode::write:
    case OpenMode::createReadWrite: return CREATE_ALWAYS;
    case OpenMode::createNew:
    case OpenMode::createNewReadWrite: return CREATE_NEW;
  }
  return OPEN_EXISTING;
}

::DWORD ShareOf(Share share) {
  // Only Share::all lets other handles rename or delete the file, and denyWrite still lets others
  // read. The value after the switch is used only for a Share outside the listed three.
  switch (share) {
    case Share::all: return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    case Share::denyWrite: return FILE_SHARE_READ;
    case Share::denyAll: return 0;
  }
  return FILE_SHARE_READ | FILE_SHARE_WRITE;
}

// The system's attributes of a path; nothing when it does not exist.
bool Attributes(std::u16string_view path, WIN32_FILE_ATTRIBUTE_DATA* data, FileError* error) {
  std::wstring wide = WideString(path);
  if (::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, data)) return true;
  if (error) *error = LastError();
  return false;
}

// ReadFile and WriteFile take a 32-bit count.
constexpr size_t kMaxTransfer = size_t(1) << 30;

}  // namespace

// Close sets fd_ to -1, so a File closed by hand is not closed a second time here.
File::~File() {
  if (fd_ >= 0) ::CloseHandle(HandleOf(fd_));
}

// For reading, the share is adjusted by ShareForReading before the fault injector sees it. An
// injected failure returns before CreateFileW, so no handle is left behind.
File File::Open(std::u16string_view path, OpenMode mode, Share share) {
  File f;
  if (mode == OpenMode::read) share = ShareForReading(path, share);
  if (FileErrorKind k = faults::Check(Op::open, path, OpenDetail(mode, share)); k != FileErrorKind::none) {
    f.error_ = Fail(k);
    return f;
  }
  std::wstring wide = WideString(path);
  ::HANDLE h = ::CreateFileW(wide.c_str(), AccessOf(mode), ShareOf(share), nullptr, DispositionOf(mode),
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    f.error_ = LastError();
    return f;
  }
  // Every other method treats a negative fd_ as having no handle, so only a successful open
  // reaches this store.
  f.fd_ = reinterpret_cast<intptr_t>(h);
  // The size is recorded only for modes that open an existing file without emptying it; the
  // creating modes leave sizeAtStart_ as it was. When GetFileSizeEx fails, the value is simply not
  // set.
  if (mode == OpenMode::read || mode == OpenMode::readWrite) {
    LARGE_INTEGER size;
    if (::GetFileSizeEx(h, &size)) f.sizeAtStart_ = size.QuadPart;
  }
  return f;
}

// Loops until size bytes are read, the end of the file is met (a read of zero), or an error
// occurs. On error, error_ is set and the bytes already read are still counted, so a short result
// with error_ set means a partial read.
size_t File::Read(void* buffer, size_t size) {
  if (!BeginTransfer(false)) return 0;
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < size) {
    ::DWORD n = 0;
    ::DWORD ask = ::DWORD(std::min(size - done, kMaxTransfer));
    if (!::ReadFile(HandleOf(fd_), p + done, ask, &n, nullptr)) {
      error_ = LastError();
      break;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// faults::AllowedWrite may grant fewer bytes than asked. The shortfall is then reported as a full
// disk: with size 100 and 40 allowed, 40 bytes are written, 40 is returned and error_ becomes
// diskFull.
size_t File::Write(const void* buffer, size_t size) {
  if (!BeginTransfer(true)) return 0;
  size_t allowed = size_t(faults::AllowedWrite(size));
  size_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < allowed) {
    ::DWORD n = 0;
    ::DWORD ask = ::DWORD(std::min(allowed - done, kMaxTransfer));
    if (!::WriteFile(HandleOf(fd_), p + done, ask, &n, nullptr)) {
      error_ = LastError();
      return done;
    }
    // A successful write of zero bytes ends the loop instead of spinning, and the shortfall below
    // is reported as a full disk.
    if (n == 0) break;
    done += n;
  }
  if (done < size) error_ = Fail(FileErrorKind::diskFull, ERROR_DISK_FULL);
  return done;
}

// Windows has no copy between two open handles, so the bytes pass through
// a buffer.
bool CopyFileContents(File& source, File& destination) {
  // Both files must be open. As Seek does, the size each one saw at open is dropped, since the
  // copy moves both positions.
  if (source.fd_ < 0 || destination.fd_ < 0) return false;
  source.sizeAtStart_ = destination.sizeAtStart_ = -1;
  return CopyThroughBuffer(source, destination);
}

// sizeAtStart_ is cleared even when the seek fails. Any system failure here is reported as badSeek
// with the system's code attached.
bool File::Seek(uint64_t offset) {
  sizeAtStart_ = -1;
  LARGE_INTEGER to;
  to.QuadPart = LONGLONG(offset);
  if (fd_ < 0 || !::SetFilePointerEx(HandleOf(fd_), to, nullptr, FILE_BEGIN)) {
    error_ = fd_ < 0 ? Fail(FileErrorKind::invalidFile) : Fail(FileErrorKind::badSeek, int(::GetLastError()));
    return false;
  }
  return true;
}

// The pointer moves to 0 before SetEndOfFile, which cuts the file at the pointer; in the other
// order the contents would stay. The position is left at the start afterwards.
bool File::Truncate() {
  if (!BeginTransfer(true)) return false;
  LARGE_INTEGER start;
  start.QuadPart = 0;
  if (!::SetFilePointerEx(HandleOf(fd_), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(HandleOf(fd_))) {
    error_ = LastError();
    return false;
  }
  return true;
}

// Asks the handle each time, so the result includes writes made since the open, unlike
// sizeAtStart_.
std::optional<uint64_t> File::Size() {
  LARGE_INTEGER size;
  if (fd_ < 0 || !::GetFileSizeEx(HandleOf(fd_), &size)) {
    error_ = fd_ < 0 ? Fail(FileErrorKind::invalidFile) : LastError();
    return std::nullopt;
  }
  return uint64_t(size.QuadPart);
}

bool File::Sync() {
  if (fd_ < 0 || !::FlushFileBuffers(HandleOf(fd_))) {
    error_ = fd_ < 0 ? Fail(FileErrorKind::invalidFile) : LastError();
    return false;
  }
  return true;
}

// The handle is closed and fd_ cleared before the injected result is looked at, so an injected
// failure leaves no handle open. A second Close returns false without touching error_.
bool File::Close() {
  if (fd_ < 0) return false;
  FileErrorKind injected = faults::Check(Op::close);
  bool closed = ::CloseHandle(HandleOf(fd_));
  fd_ = -1;
  if (injected != FileErrorKind::none) {
    error_ = Fail(injected);
    return false;
  }
  if (!closed) {
    error_ = LastError();
    return false;
  }
  return true;
}

// A missing path yields nothing, with *error set by Attributes when error is given. Devices and
// folders are never counted as regular files.
std::optional<FileStatus> GetFileStatus(std::u16string_view path, FileError* error) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!Attributes(path, &data, error)) return std::nullopt;
  FileStatus s;
  s.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  s.isRegular = !s.isDirectory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  s.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  s.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // FILETIME counts 100 ns from 1601; 11644473600 s lie between 1601 and 1970.
  uint64_t ticks = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // The ticks for the start of 1970 are 116444736000000000, which give 11644473600 seconds and
  // then 0 after the subtraction; the division drops any fraction of a second.
  s.modifiedSeconds = int64_t(ticks / 10000000) - 11644473600LL;
  return s;
}

// Every other attribute the path already has is kept; only the read-only bit changes.
FileError SetReadOnly(std::u16string_view path, bool readOnly) {
  if (FileErrorKind k = faults::Check(Op::setAttributes); k != FileErrorKind::none) return Fail(k);
  std::wstring wide = WideString(path);
  ::DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  attributes = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~::DWORD(FILE_ATTRIBUTE_READONLY));
  // FILE_ATTRIBUTE_NORMAL stands alone: it is what a file with no other attribute has.
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileAttributesW(wide.c_str(), attributes)) return LastError();
  return {};
}

// The descriptor text is parsed before the folder is made, so bad text fails without creating
// anything.
FileError CreateDirectory(std::u16string_view path, std::u16string_view securityDescriptor) {
  if (FileErrorKind k = faults::Check(Op::createDirectory); k != FileErrorKind::none) return Fail(k);
  ::SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  if (!securityDescriptor.empty()) {
    std::wstring text = WideString(securityDescriptor);
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                &attributes.lpSecurityDescriptor, nullptr))
      return LastError();
  }
  std::wstring wide = WideString(path);
  const bool made = ::CreateDirectoryW(wide.c_str(), securityDescriptor.empty() ? nullptr : &attributes);
  // The error is taken before LocalFree, so freeing the descriptor cannot replace the last error.
  // The descriptor is freed whether or not the folder was made.
  FileError error = made ? FileError{} : LastError();
  if (attributes.lpSecurityDescriptor) ::LocalFree(attributes.lpSecurityDescriptor);
  return error;
}

// Reads only the owner and the access list and returns them as descriptor text.
// GetNamedSecurityInfoW returns its error code instead of setting the last error, hence
// FromSystemError(rc).
std::optional<std::u16string> GetSecurityDescriptor(std::u16string_view path, FileError* error) {
  std::wstring wide = WideString(path);
  constexpr ::SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  ::PSECURITY_DESCRIPTOR descriptor = nullptr;
  ::DWORD rc = ::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, kParts, nullptr, nullptr, nullptr, nullptr,
                                       &descriptor);
  if (rc != ERROR_SUCCESS) {
    if (error) *error = FromSystemError(rc);
    return std::nullopt;
  }
  ::LPWSTR text = nullptr;
  const bool converted =
      ::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, kParts, &text, nullptr);
  ::LocalFree(descriptor);
  if (!converted) {
    if (error) *error = LastError();
    return std::nullopt;
  }
  std::u16string result = native::Text(text);
  ::LocalFree(text);
  return result;
}

// The system refuses a folder that is not empty (access denied) and the current directory
// (removeCurrentDir).
FileError RemoveDirectory(std::u16string_view path) {
  if (FileErrorKind k = faults::Check(Op::remove, path); k != FileErrorKind::none) return Fail(k);
  std::wstring wide = WideString(path);
  if (!::RemoveDirectoryW(wide.c_str())) return LastError();
  return {};
}

FileError RemoveFile(std::u16string_view path) {
  if (FileErrorKind k = faults::Check(Op::remove, path); k != FileErrorKind::none) return Fail(k);
  std::wstring wide = WideString(path);
  if (!::DeleteFileW(wide.c_str())) return LastError();
  return {};
}

// Without replaceExisting, a taken target fails with ERROR_ALREADY_EXISTS, which maps to
// alreadyExists.
FileError RenameFile(std::u16string_view from, std::u16string_view to, bool replaceExisting) {
  if (FileErrorKind k = faults::Check(Op::rename, to); k != FileErrorKind::none) return Fail(k);
  std::wstring wideFrom = WideString(from), wideTo = WideString(to);
  if (!::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0))
    return LastError();
  return {};
}

std::vector<std::u16string> ListDirectory(std::u16string_view path, FileError* error) {
  std::vector<std::u16string> names;
  std::wstring pattern = WideString(path);
  // "C:\data" and "C:\data\" both become "C:\data\*". An empty path becomes "*", which lists the
  // current directory.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  ::HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty folder lists "." and "..", so a failure means the folder itself.
    if (error) *error = LastError();
    return names;
  }
  do {
    std::u16string name = native::Text(found.cFileName);
    // Names come in the system's order, without "." and "..".
    if (name != u"." && name != u"..") names.push_back(std::move(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}


// True for folders as well as files, since any attributes at all mean the name exists.
bool NameExists(std::u16string_view path) {
  std::wstring wide = WideString(path);
  return ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

intptr_t HoldFolder(std::u16string_view path) {
  std::wstring wide = WideString(path);
  // Others may list and change what is inside, but nobody may rename or
  // remove the folder itself while this handle is open.
  ::HANDLE h = ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. The handle is returned as
  // an integer, with -1 on failure, and only ReleaseFolder closes it.
  return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(h);
}

void ReleaseFolder(intptr_t hold) { ::CloseHandle(HandleOf(hold)); }

// Asks the system to delete the path at the next restart; a refusal is ignored and nothing is
// reported.
void RemoveAtNextStart(std::u16string_view path) {
  std::wstring wide = WideString(path);
  ::MoveFileExW(wide.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace win
