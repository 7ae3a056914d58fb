#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/base/security_descriptor.h"
#include "platform/base/text.h"
#include "platform/host/fault_injection.h"
#include "platform/host/file_security.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "platform/host/machine_internal.h"
#include "platform/host/machine_linux.h"
#include "platform/host/temporary_files.h"

namespace win {
namespace {

using faults::Op;

// The error kind for an errno value.
FileError FileErrorFromHost(int hostErrno);

FileError Fail(FileErrorKind kind, int hostErrno = 0) { return FileError{kind, hostErrno}; }
FileError FromErrno() { return FileErrorFromHost(errno); }

bool HostStat(const std::string& host, struct stat& st) { return !host.empty() && ::stat(host.c_str(), &st) == 0; }

bool IsReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

// Windows reports a missing directory on the way as "path not found".
FileError NotFoundError(const std::string& host) {
  std::string parent = host.substr(0, host.rfind('/'));
  struct stat st;
  if (HostStat(parent, st) && S_ISDIR(st.st_mode)) return Fail(FileErrorKind::fileNotFound, ENOENT);
  return Fail(FileErrorKind::badPath, ENOENT);
}

FileError FromErrnoAt(const std::string& host) {
  int e = errno;
  if (e == ENOENT) return NotFoundError(host);
  return FileErrorFromHost(e);
}

bool WantsWrite(OpenMode mode) { return mode != OpenMode::read; }

int HostFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::read: return O_RDONLY;
    case OpenMode::write: return O_WRONLY | O_CREAT;
    case OpenMode::readWrite: return O_RDWR;
    case OpenMode::createReadWrite: return O_RDWR | O_CREAT;
    case OpenMode::createNew: return O_WRONLY | O_CREAT | O_EXCL;
    case OpenMode::createNewReadWrite: return O_RDWR | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

bool CreatesExclusively(OpenMode mode) { return mode == OpenMode::createNew || mode == OpenMode::createNewReadWrite; }

// Locks of the open file description over the whole file stand in for
// Windows sharing modes: a holder that denies writers takes a read lock,
// and every writer needs the write lock. (They belong to the open, not the
// process, so two opens of one process exclude each other as on Windows; a
// read lock can replace a write lock in one step; and one can ask whether
// a lock is held without taking it.)
short LockFor(OpenMode mode, Share share) {
  if (WantsWrite(mode)) return F_WRLCK;
  if (share != Share::all) return F_RDLCK;  // a reader denying all can shut out writers only
  return F_UNLCK;
}

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

// False with errno set (EAGAIN when another open holds a lock in the way).
bool TakeLock(int fd, short type) {
  struct flock lock = WholeFile(type);
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool IsLockConflict(int e) { return e == EAGAIN || e == EACCES; }

// The host path for a name that must keep its own spelling even where a
// file of another case exists (the target of a case-changing rename).
std::string HostPathKeepingName(std::u16string_view path) {
  std::u16string full = FullWindowsPath(path);
  size_t cut = full.rfind(u'\\');
  if (full.empty() || cut == std::u16string::npos) return {};
  std::string parent = HostPath(full.substr(0, cut + 1));
  return parent + "/" + WideToUtf8(std::u16string_view(full).substr(cut + 1));
}

FileError FileErrorFromHost(int e) {
  switch (e) {
    case 0: return {};
    case ENOENT: return Fail(FileErrorKind::fileNotFound, e);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return Fail(FileErrorKind::badPath, e);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ENOTEMPTY: return Fail(FileErrorKind::accessDenied, e);
    case EMFILE:
    case ENFILE: return Fail(FileErrorKind::tooManyOpenFiles, e);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Fail(FileErrorKind::diskFull, e);
    case EIO: return Fail(FileErrorKind::hardIO, e);
    case EEXIST: return Fail(FileErrorKind::alreadyExists, e);
    case EBADF: return Fail(FileErrorKind::invalidFile, e);
    case ESPIPE: return Fail(FileErrorKind::badSeek, e);
    case EWOULDBLOCK: return Fail(FileErrorKind::sharingViolation, e);
    default: return Fail(FileErrorKind::generic, e);
  }
}

// Whether a handle of this or another process denies others to rename or
// remove the file or folder: every writer and every reader that denies
// writing holds a lock on it (LockFor), and Windows refuses both while such
// a handle is open. (Windows lets a writer that shares deleting allow it;
// the machine is stricter there.)
bool HeldOpen(const std::string& host) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // Asked, not taken: a lock taken for a moment would itself be in others' way.
  struct flock lock = WholeFile(F_WRLCK);
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

FileError SharingViolation() { return Fail(FileErrorKind::sharingViolation, EAGAIN); }

}  // namespace

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

int OpenRetrying(const std::string& host, int flags) {
  int fd;
  do {
    fd = ::open(host.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool CreatesMissing(OpenMode mode) { return mode == OpenMode::write || mode == OpenMode::createReadWrite; }

// Files opened in these modes usually exist in their exact spelling, so
// that opening that spelling straight away saves looking it up; the files
// that are created are usually new, and their folder's listing answers first.
bool ExpectsExisting(OpenMode mode) { return mode == OpenMode::read || mode == OpenMode::readWrite; }

// Creates the file, failing with EEXIST when the name is taken, with the
// lock already held as the file appears under its name: made unnamed in its
// folder, locked, then linked in. Windows creates a file and its sharing in
// one step; with a plain exclusive open another process could open the new
// file, and take the lock, before its creator. *locked tells whether the
// lock was taken (where the system cannot make unnamed files it is left to
// the caller, as for any open).
int CreateNew(const std::string& host, int access, short lock, bool* locked) {
  *locked = false;
  if (lock != F_UNLCK) {
    const size_t slash = host.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : host.substr(0, slash);
    int fd = ::open(folder.c_str(), O_TMPFILE | access | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (!TakeLock(fd, lock)) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
      }
      const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
      if (::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        *locked = true;
        return fd;
      }
      int e = errno;
      ::close(fd);
      errno = e;
      if (e != ENOENT) return -1;  // the name was taken, say; ENOENT: no /proc, done the plain way
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return -1;
    }
  }
  return OpenRetrying(host, access | O_CREAT | O_EXCL);
}

// Opens the host file; *created tells whether this call created it, and
// *locked whether it holds the lock already.
int OpenHost(const std::string& host, bool exists, OpenMode mode, short lock, bool* created, bool* locked) {
  int access = HostFlags(mode) & O_ACCMODE;
  *created = false;
  *locked = false;
  if (CreatesExclusively(mode) || (!exists && CreatesMissing(mode))) {
    int fd = CreateNew(host, access, lock, locked);
    *created = fd >= 0;
    if (fd >= 0 || errno != EEXIST || CreatesExclusively(mode)) return fd;
  }
  int fd = OpenRetrying(host, access);
  if (fd < 0 && errno == ENOENT && CreatesMissing(mode)) {
    fd = CreateNew(host, access, lock, locked);
    if (fd >= 0) *created = true;
    else if (errno == EEXIST) fd = OpenRetrying(host, access);  // created meanwhile by someone else
  }
  return fd;
}

}  // namespace

int OpenHostForReading(std::u16string_view path) {
  std::string host = SpelledHostPath(path);
  int fd = host.empty() ? -1 : OpenRetrying(host, O_RDONLY);
  if (fd >= 0) return fd;
  host = HostPath(path);
  if (host.empty()) {
    errno = ENOENT;
    return -1;
  }
  return OpenRetrying(host, O_RDONLY);
}

void CloseHostDescriptor(int descriptor) { ::close(descriptor); }

std::optional<uint64_t> HostDescriptorSize(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return std::nullopt;
  return uint64_t(status.st_size);
}

int64_t ReadHostDescriptorAt(int descriptor, void* buffer, size_t size, uint64_t offset) {
  return ::pread(descriptor, buffer, size, off_t(offset));
}

File File::Open(std::u16string_view path, OpenMode mode, Share share) {
  File f;
  if (mode == OpenMode::read) share = ShareForReading(path, share);
  if (FileErrorKind k = faults::Check(Op::open, path, OpenDetail(mode, share)); k != FileErrorKind::none) {
    f.error_ = Fail(k);
    return f;
  }
  bool exists = false;
  bool created = false;
  bool locked = false;
  const short lock = LockFor(mode, share);
  std::string host;
  int fd = -1;
  if (ExpectsExisting(mode)) {
    host = SpelledHostPath(path);
    fd = host.empty() ? -1 : OpenRetrying(host, HostFlags(mode));
    exists = fd >= 0;
  }
  if (fd < 0) {
    host = ResolveHostPath(path, &exists, nullptr, ExpectsExisting(mode) ? Expect::any : Expect::missing);
    if (host.empty()) {
      f.error_ = Fail(FileErrorKind::badPath);
      return f;
    }
    fd = OpenHost(host, exists, mode, lock, &created, &locked);
  }
  if (fd < 0) {
    f.error_ = errno == EEXIST ? Fail(FileErrorKind::alreadyExists, EEXIST) : FromErrnoAt(host);
    return f;
  }
  if (created) {
    NoteHostEntryAdded(host);
  } else {
    struct stat st;
    FileError refused;
    if (::fstat(fd, &st) != 0) refused = FromErrno();
    else if (S_ISDIR(st.st_mode)) refused = Fail(FileErrorKind::accessDenied, EISDIR);
    else if (WantsWrite(mode) && IsReadOnlyMode(st.st_mode)) refused = Fail(FileErrorKind::accessDenied, EACCES);
    if (refused) {
      ::close(fd);
      f.error_ = refused;
      return f;
    }
    if (!CreatesMissing(mode)) f.sizeAtStart_ = int64_t(st.st_size);
  }
  if (lock != F_UNLCK && !locked && !TakeLock(fd, lock)) {
    f.error_ = IsLockConflict(errno) ? Fail(FileErrorKind::sharingViolation, errno) : FromErrno();
    ::close(fd);
    return f;
  }
  if (!created && CreatesMissing(mode) && ::ftruncate(fd, 0) != 0) {
    f.error_ = FromErrno();
    ::close(fd);
    return f;
  }
  f.fd_ = fd;
  return f;
}

size_t File::Read(void* buffer, size_t size) {
  if (!BeginTransfer(false)) return 0;
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < size) {
    ssize_t n = ::read(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = FromErrno();
      break;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

size_t File::Write(const void* buffer, size_t size) {
  if (!BeginTransfer(true)) return 0;
  size_t allowed = size_t(faults::AllowedWrite(size));
  size_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < allowed) {
    ssize_t n = ::write(fd_, p + done, allowed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = FromErrno();
      return done;
    }
    done += size_t(n);
  }
  if (done < size) error_ = Fail(FileErrorKind::diskFull, ENOSPC);
  return done;
}

namespace {

constexpr size_t kKernelCopyChunk = 1 << 20;

}  // namespace

bool CopyFileContents(File& source, File& destination) {
  if (source.fd_ < 0 || destination.fd_ < 0) return false;
  if (FileErrorKind k = faults::Check(Op::read); k != FileErrorKind::none) {
    source.error_ = Fail(k);
    return false;
  }
  if (FileErrorKind k = faults::Check(Op::write); k != FileErrorKind::none) {
    destination.error_ = Fail(k);
    return false;
  }
  // A copy that stops short once the size the open saw has been copied has
  // met the end of the file, and the call that would only say so is saved.
  const int64_t sizeAtStart = source.sizeAtStart_;
  source.sizeAtStart_ = destination.sizeAtStart_ = -1;
  uint64_t copied = 0;
  for (;;) {
    size_t allowed = size_t(faults::AllowedWrite(kKernelCopyChunk));
    if (allowed == 0) {
      destination.error_ = Fail(FileErrorKind::diskFull, ENOSPC);
      return false;
    }
    ssize_t n = ::copy_file_range(source.fd_, nullptr, destination.fd_, nullptr, allowed, 0);
    faults::RefundWrite(n > 0 ? allowed - size_t(n) : allowed);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
      return CopyThroughBuffer(source, destination);
    if (n < 0) {
      destination.error_ = FromErrno();
      return false;
    }
    if (n == 0) return true;
    copied += uint64_t(n);
    if (size_t(n) < allowed && sizeAtStart >= 0 && copied >= uint64_t(sizeAtStart)) return true;
  }
}

bool File::Seek(uint64_t offset) {
  sizeAtStart_ = -1;
  if (fd_ < 0 || ::lseek(fd_, off_t(offset), SEEK_SET) < 0) {
    error_ = fd_ < 0 ? Fail(FileErrorKind::invalidFile) : Fail(FileErrorKind::badSeek, errno);
    return false;
  }
  return true;
}

bool File::Truncate() {
  if (!BeginTransfer(true)) return false;
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0) {
    error_ = FromErrno();
    return false;
  }
  return true;
}

std::optional<uint64_t> File::Size() {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    error_ = fd_ < 0 ? Fail(FileErrorKind::invalidFile) : FromErrno();
    return std::nullopt;
  }
  return uint64_t(st.st_size);
}

bool File::Sync() {
  if (fd_ < 0 || ::fdatasync(fd_) != 0) {
    error_ = fd_ < 0 ? Fail(FileErrorKind::invalidFile) : FromErrno();
    return false;
  }
  return true;
}

bool File::Close() {
  if (fd_ < 0) return false;
  FileErrorKind injected = faults::Check(Op::close);
  int rc = ::close(fd_);
  fd_ = -1;
  if (injected != FileErrorKind::none) {
    error_ = Fail(injected);
    return false;
  }
  if (rc != 0 && errno != EINTR) {
    error_ = FromErrno();
    return false;
  }
  return true;
}

std::optional<FileStatus> GetFileStatus(std::u16string_view path, FileError* error) {
  bool exists = false;
  struct stat st;
  std::string host = ResolveHostPath(path, &exists, &st);
  // A symbolic link (made on the host) is followed, as Windows follows links.
  if (exists && S_ISLNK(st.st_mode)) exists = ::stat(host.c_str(), &st) == 0;
  if (!exists) {
    errno = ENOENT;
    if (error) *error = host.empty() ? Fail(FileErrorKind::badPath) : FromErrnoAt(host);
    return std::nullopt;
  }
  FileStatus s;
  s.isDirectory = S_ISDIR(st.st_mode);
  s.isRegular = S_ISREG(st.st_mode);
  s.readOnly = IsReadOnlyMode(st.st_mode);
  s.size = uint64_t(st.st_size);
  s.modifiedSeconds = st.st_mtime;
  return s;
}

FileError SetReadOnly(std::u16string_view path, bool readOnly) {
  if (FileErrorKind k = faults::Check(Op::setAttributes); k != FileErrorKind::none) return Fail(k);
  std::string host = HostPath(path);
  struct stat st;
  if (!HostStat(host, st)) return host.empty() ? Fail(FileErrorKind::badPath) : FromErrnoAt(host);
  mode_t mode = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | 0200);
  if (::chmod(host.c_str(), mode & 07777) != 0) return FromErrno();
  return {};
}

FileError CreateDirectory(std::u16string_view path, std::u16string_view securityDescriptor) {
  if (FileErrorKind k = faults::Check(Op::createDirectory); k != FileErrorKind::none) return Fail(k);
  if (!securityDescriptor.empty() && !ParseSecurityDescriptor(securityDescriptor))
    return Fail(FileErrorKind::generic, EINVAL);
  std::string host = HostPath(path);
  if (host.empty()) return Fail(FileErrorKind::badPath);
  if (::mkdir(host.c_str(), 0755) != 0) return errno == ENOENT ? Fail(FileErrorKind::badPath, ENOENT) : FromErrno();
  NoteHostEntryAdded(host);
  if (!securityDescriptor.empty())
    if (FileError recorded = RecordFolderSecurity(path, securityDescriptor)) {
      ::rmdir(host.c_str());
      NoteHostEntryRemoved(host);
      return recorded;
    }
  return {};
}

FileError RemoveDirectory(std::u16string_view path) {
  if (FileErrorKind k = faults::Check(Op::remove, path); k != FileErrorKind::none) return Fail(k);
  std::string host = HostPath(path);
  if (host.empty()) return Fail(FileErrorKind::badPath);
  if (HeldOpen(host)) return SharingViolation();
  if (::rmdir(host.c_str()) != 0) return FromErrnoAt(host);
  NoteHostEntryRemoved(host);
  ForgetFolderSecurity(path);
  return {};
}

FileError RemoveFile(std::u16string_view path) {
  if (FileErrorKind k = faults::Check(Op::remove, path); k != FileErrorKind::none) return Fail(k);
  bool exists = false;
  struct stat st;
  std::string host = ResolveHostPath(path, &exists, &st);
  if (host.empty()) return Fail(FileErrorKind::badPath);
  if (!exists) {
    errno = ENOENT;
    return FromErrnoAt(host);
  }
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnlyMode(st.st_mode)))
    return Fail(FileErrorKind::accessDenied, EACCES);
  if (HeldOpen(host)) return SharingViolation();
  if (::unlink(host.c_str()) != 0) return FromErrnoAt(host);
  NoteHostEntryRemoved(host);
  return {};
}

FileError RenameFile(std::u16string_view from, std::u16string_view to, bool replaceExisting) {
  if (FileErrorKind k = faults::Check(Op::rename, to); k != FileErrorKind::none) return Fail(k);
  std::string hostFrom = HostPath(from);
  std::string hostTo = HostPath(to);
  if (hostFrom.empty() || hostTo.empty()) return Fail(FileErrorKind::badPath);
  struct stat st;
  if (::lstat(hostFrom.c_str(), &st) != 0) return FromErrnoAt(hostFrom);
  if (HeldOpen(hostFrom)) return SharingViolation();
  if (hostTo == hostFrom) {
    hostTo = HostPathKeepingName(to);
  } else if (::lstat(hostTo.c_str(), &st) == 0) {
    if (!replaceExisting) return Fail(FileErrorKind::alreadyExists, EEXIST);
    if (S_ISDIR(st.st_mode) || IsReadOnlyMode(st.st_mode)) return Fail(FileErrorKind::accessDenied, EACCES);
    if (HeldOpen(hostTo)) return SharingViolation();
  }
  if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0) return FromErrnoAt(hostTo);
  NoteHostEntryRemoved(hostFrom);
  NoteHostEntryAdded(hostTo);
  return {};
}

std::vector<std::u16string> ListDirectory(std::u16string_view path, FileError* error) {
  std::vector<std::u16string> names;
  std::string host = HostPath(path);
  DIR* d = host.empty() ? nullptr : ::opendir(host.c_str());
  if (!d) {
    if (error) *error = host.empty() ? Fail(FileErrorKind::badPath) : FromErrnoAt(host);
    return names;
  }
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.push_back(Utf8ToWide(n));
  }
  ::closedir(d);
  return names;
}

bool NameExists(std::u16string_view path) {
  bool exists = false;
  ResolveHostPath(path, &exists);
  return exists;
}

intptr_t HoldFolder(std::u16string_view path) {
  std::string host = HostPath(path);
  int fd = host.empty() ? -1 : ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!TakeLock(fd, F_RDLCK)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void ReleaseFolder(intptr_t hold) { ::close(int(hold)); }

void RemoveAtNextStart(std::u16string_view) {}

}  // namespace win
