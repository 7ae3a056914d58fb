/*
 * Copies a file to "<path>.bak" ahead of a release sync, tries once more after a pause, and aborts
 * the sync by throwing ReleaseSyncAborted when both copies fail.
 */
#include "base/backup_before_sync.h"

#include "base/file_helpers.h"
#include "platform/base/text.h"
#include "platform/win/runtime.h"

namespace qz {

namespace {
constexpr unsigned kBackupRetryMs = 5000;
}  // namespace

void BackupBeforeSync(std::u16string_view path) {
  // A missing file has nothing to back up and lets the sync go on.
  if (path.empty() || !FileExists(path)) return;
  std::u16string backup = win::Format(u"%ls.bak", path);
  if (CopyFileBytes(path, backup)) return;
  win::Sleep(kBackupRetryMs);
  win::FileError error;
  // Only the second attempt's error is kept, and it alone picks the message.
  if (CopyFileBytes(path, backup, &error)) return;
  if (error.kind == win::FileErrorKind::diskFull)
    ShowMessage(u"Trouble backing up %ls\nas %ls\n%ls\n\nRelease sync aborted.", path, backup, kDiskFullText);
  else
    ShowMessage(u"Trouble backing up %ls\nas %ls\n\nRelease sync aborted.", path, backup);
  throw ReleaseSyncAborted{};
}

}  // namespace qz
