/*
 * Merges one payload entry into an installed component database. The kind is looked up from the
 * path, the shipped bytes go to a held temporary file, and the kind's merge rewrites the
 * destination in place. A failed write of that file becomes the failure returned.
 */
#include "engine/database_sync.h"

#include "base/file_helpers.h"
#include "engine/database_kinds.h"
#include "engine/install_worker.h"
#include "engine/installation_end.h"
#include "engine/member_extraction.h"
#include "platform/base/text.h"
#include "platform/host/file_system.h"

namespace qz {
namespace {

constexpr std::u16string_view kCannotCreate =
    u"Trouble creating temporary file.\nOut of disk space?  Permission problem?\nThis might be a curable with fresh "
    u"reboot.";

Failure ShippedDatabaseFailure(const EntryWriteResult& written, const std::u16string& temporary) {
  switch (written.kind) {
    case EntryWriteKind::openFailed:
      return {std::u16string(kCannotCreate)};
    case EntryWriteKind::writeFailed:
      return WriteFailure(temporary, written.fileError);
    // The written case only completes the switch. A decompression failure reports the inflater's
    // text with the temporary file's name.
    case EntryWriteKind::written:  // not a failure; never asked
    case EntryWriteKind::decompressionFailed:
      break;
  }
  return {win::Format(u"Trouble un-gziping tmpfile: %ls\n%ls", temporary, written.errorText)};
}

}  // namespace

Result<bool> SyncDatabaseEntry(InstallState& state, const PayloadEntry& entry, std::u16string_view relativePath,
                               std::u16string_view destination, const PreparedMerge* prepared) {
  const DatabaseKind* kind = FindDatabaseKind(relativePath);
  // A path that names no kind gives false, like a failed merge, so the entry is overwritten.
  if (!kind) return false;
  // The trailing newline is stripped again by StatusLine when the dialog shows it.
  state.SetStatusText(win::Format(u"Merging: %ls.gz\n", relativePath));
  // Held from its creation until the merge has read it: nobody else can
  // change the shipped database on its way into the user's.
  HeldTemporaryFile shipped = HeldTemporaryFile::Create();
  if (!shipped) return Failure{std::u16string(kCannotCreate)};
  EntryWriteResult written = WriteEntryToHeldFile(entry, shipped);
  if (written.kind != EntryWriteKind::written) {
    // The name is taken before Discard, because the message still needs it.
    Failure failure = ShippedDatabaseFailure(written, shipped.Name());
    shipped.Discard();
    return failure;
  }
  // The destination is both the installed input and the output, so the merge replaces the user's
  // database in place.
  bool merged = kind->mergePrepared(destination, shipped.Name(), destination, prepared);
  if (!merged) ShowMessageText(kind->failure);
  shipped.Discard();
  return merged;
}

}  // namespace qz
