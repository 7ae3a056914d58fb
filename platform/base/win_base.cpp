/*
 * Maps each file error kind of the layer onto a Windows system error code, so file failures can be
 * reported through the thread's last error.
 */
#include "platform/base/win_base.h"

namespace win {

LONG Win32ErrorOf(FileErrorKind kind) {
  switch (kind) {
    case FileErrorKind::none: return ERROR_SUCCESS;
    case FileErrorKind::generic: return ERROR_GEN_FAILURE;
    case FileErrorKind::fileNotFound: return ERROR_FILE_NOT_FOUND;
    case FileErrorKind::badPath: return ERROR_PATH_NOT_FOUND;
    case FileErrorKind::tooManyOpenFiles: return ERROR_TOO_MANY_OPEN_FILES;
    case FileErrorKind::accessDenied: return ERROR_ACCESS_DENIED;
    case FileErrorKind::invalidFile: return ERROR_INVALID_HANDLE;
    // Removing the current directory reports access denied, and a full directory reports a full
    // disk; the table has no separate code for either.
    case FileErrorKind::removeCurrentDir: return ERROR_ACCESS_DENIED;
    case FileErrorKind::directoryFull: return ERROR_DISK_FULL;
    case FileErrorKind::badSeek: return ERROR_SEEK;
    case FileErrorKind::hardIO: return ERROR_GEN_FAILURE;
    case FileErrorKind::sharingViolation: return ERROR_SHARING_VIOLATION;
    case FileErrorKind::lockViolation: return ERROR_LOCK_VIOLATION;
    case FileErrorKind::diskFull: return ERROR_DISK_FULL;
    case FileErrorKind::endOfFile: return ERROR_HANDLE_EOF;
    case FileErrorKind::alreadyExists: return ERROR_ALREADY_EXISTS;
  }
  // Reached only for a value outside the listed kinds, which then counts as a general failure.
  return ERROR_GEN_FAILURE;
}

}  // namespace win
