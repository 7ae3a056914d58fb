/*
 * Walks the payload catalogue in order and turns each entry into a file below the target
 * directory. HandleEntry skips entries excluded for the chosen architecture. During an update it
 * hands an existing database to the sync collaborator; otherwise it writes the entry, using bytes
 * that MemberPrefetch decompressed ahead when it has them. WalkContext carries the loop's
 * position, so the prefetch is asked for the entry being handled. The first entry that fails ends
 * the process through EndInstallation, and a finished walk sets the done flag in the shared
 * InstallState.
 */
#include "engine/install_worker.h"

#include <new>
#include <optional>

#include "base/backup_before_sync.h"
#include "base/file_helpers.h"
#include "base/install_path.h"
#include "base/native_processor.h"
#include "desktop/preview_handlers.h"
#include "engine/architecture_rules.h"
#include "engine/database_kinds.h"
#include "engine/database_lookahead.h"
#include "engine/database_sync.h"
#include "engine/installation_end.h"
#include "engine/member_extraction.h"
#include "engine/member_prefetch.h"
#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/win/runtime.h"

namespace qz {
namespace {

// Set by UseCatalogue and read by InstallWorker, so the catalogue must be chosen before the worker
// thread starts.
PayloadCatalogue gCatalogue;

// Compares from the last dot and ignores ASCII case: "a\b.DLL" matches ".dll", and a path without
// a dot never matches.
bool HasExtension(std::u16string_view path, std::u16string_view extension) {
  size_t dot = path.rfind(u'.');
  return dot != std::u16string_view::npos && win::EqualsNoCaseAscii(path.substr(dot), extension);
}

// Says why an entry could not be written to the destination: a failure ends
// the installation, a preview DLL in use is only reported.
Status EntryOutcome(const EntryWriteResult& result, std::u16string_view destination) {
  switch (result.kind) {
    case EntryWriteKind::written:
      return {};
    case EntryWriteKind::openFailed:
      // An existing DLL that cannot be opened is taken to be in use: the message is shown and
      // success is returned, so the walk goes on and the old file stays. Any other open failure
      // falls through to a write failure.
      if (HasExtension(destination, u".dll") && FileExists(destination)) {
        ShowMessage(
            u"Trouble writing DLL previewer:\n    \"%ls\".\nThis probably because it's being used by Windows "
            u"Explorer.  Try upating Quenda after a fresh reboot after this install.",
            destination);
        return {};
      }
      [[fallthrough]];
    case EntryWriteKind::writeFailed:
      return WriteFailure(destination, result.fileError);
    case EntryWriteKind::decompressionFailed:
      return Failure{win::Format(u"Trouble writing: %ls\n%ls", destination, result.errorText)};
  }
  return {};
}

// Whether the walk will most likely write the entry straight from the
// payload: the prefetch's guess, made once for the walk. A wrong guess costs
// only time, as an entry that is not decompressed ahead is written the
// file's way.
std::function<bool(const PayloadEntry&)> WrittenDirectly(const InstallState& state) {
  // The update flag, the executable choice and the platform are captured when the walk starts, so
  // every guess in the walk uses the same values.
  return [update = state.updateInstall != 0, choice = state.executableChoice,
          native64 = IsNative64BitWindows()](const PayloadEntry& entry) {
    const std::u16string relativePath = WidenEntryPath(entry.path);
    // In an update a database may go to the sync instead of being written, so it is not
    // decompressed ahead.
    if (update && FindDatabaseKind(relativePath)) return false;
    return !IsArchitectureSensitive(relativePath) || !SkipForArchitecture(relativePath, choice, native64);
  };
}

// What the walk keeps from entry to entry: the members decompressed ahead
// and, in an update, the merges worked out ahead.
struct WalkContext {
  MemberPrefetch& prefetch;
  DatabaseLookahead* lookahead;
  uint32_t position = 0;
};

Status InstallEntry(const PayloadEntry& entry, std::u16string_view destination, const DllUnregistration& unregisterDll,
                    WalkContext& walk) {
  std::span<const unsigned char> inflated;
  // Only compressed entries are prefetched; a null member sends WriteInstalledEntry down the
  // stored-member path.
  const MemberBuffer* member = entry.compressedSize != 0 ? walk.prefetch.Take(walk.position) : nullptr;
  if (member) inflated = member->Bytes();
  EntryWriteResult result = WriteInstalledEntry(entry, destination, member ? &inflated : nullptr, unregisterDll);
  // The flag is set only after a successful write, so it cannot stand in the way of this write.
  if (result.kind == EntryWriteKind::written && entry.readOnly == 1) win::SetReadOnly(destination, true);
  return EntryOutcome(result, destination);
}

// The shipped database over one whose merge failed: written whole beside it
// and renamed in, so that a crash leaves the user's file or the shipped one,
// never a part of either for the next update to back up.
Status ReplaceWithEntry(const PayloadEntry& entry, std::u16string_view destination) {
  std::u16string temporary;
  win::File reserved = win::CreateTemporaryFile(&temporary, ParentDirectory(destination));
  if (!reserved) return WriteFailure(destination, reserved.Error().kind);
  // A temporary that cannot be closed is removed, as is one whose entry fails to write, so no
  // stray file is left beside the destination.
  if (!reserved.Close()) {
    win::RemoveFile(temporary);
    return WriteFailure(destination, reserved.Error().kind);
  }
  EntryWriteResult result = WriteEntryFile(entry, temporary);
  if (result.kind != EntryWriteKind::written) {
    win::RemoveFile(temporary);
    return EntryOutcome(result, destination);
  }
  if (entry.readOnly == 1) win::SetReadOnly(temporary, true);
  if (auto status = win::GetFileStatus(destination); status && status->readOnly) win::SetReadOnly(destination, false);
  if (win::FileError renamed = win::RenameFile(temporary, destination, true)) {
    // The temporary may have been marked read-only above, so the flag is cleared before it is
    // removed.
    win::SetReadOnly(temporary, false);
    win::RemoveFile(temporary);
    return WriteFailure(destination, renamed.kind);
  }
  return {};
}

Status HandleEntry(const PayloadEntry& entry, InstallState& state, const InstallCollaborators& collaborators,
                   WalkContext& walk) {
  const std::u16string relativePath = WidenEntryPath(entry.path);
  const std::u16string destination = JoinInstallPath(state.targetDirectory, relativePath);
  if (IsArchitectureSensitive(relativePath) &&
      SkipForArchitecture(relativePath, state.executableChoice, IsNative64BitWindows()))
    return {};
  const DatabaseKind* kind = FindDatabaseKind(relativePath);
  // Merging needs an update, a sync collaborator, a known database kind and an existing file. A
  // fresh install or a missing database is written like any other entry.
  const bool merging = state.updateInstall != 0 && collaborators.syncDatabase && kind && FileExists(destination);
  if (merging) {
    std::optional<PreparedMerge> prepared = walk.lookahead ? walk.lookahead->Take(*kind) : std::nullopt;
    Result<bool> synced =
        collaborators.syncDatabase(state, entry, relativePath, destination, prepared ? &*prepared : nullptr);
    if (!synced) return synced.Error();
    // True means the database is handled. False falls through to ReplaceWithEntry, so the shipped
    // database replaces the user's as a whole.
    if (*synced) return {};
  }
  state.SetStatusText(win::Format(u"Extracting: %ls.gz\n", relativePath));
  return merging ? ReplaceWithEntry(entry, destination)
                 : InstallEntry(entry, destination, collaborators.unregisterDll, walk);
}

}  // namespace

void UseCatalogue(const PayloadCatalogue& catalogue) { gCatalogue = catalogue; }
const PayloadCatalogue& ActiveCatalogue() { return gCatalogue; }

// Sums entry.size over every entry the walk does not skip for the architecture. For example,
// entries of 10 and 20 bytes with the second one skipped give 10.
uint64_t InstalledBytes(const PayloadCatalogue& catalogue, int executableChoice) {
  const bool native64 = IsNative64BitWindows();
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < catalogue.count; ++i) {
    const PayloadEntry& entry = catalogue.At(i);
    const std::u16string relativePath = WidenEntryPath(entry.path);
    if (!IsArchitectureSensitive(relativePath) || !SkipForArchitecture(relativePath, executableChoice, native64))
      bytes += entry.size;
  }
  return bytes;
}

InstallCollaborators ProductCollaborators() { return {UnregisterServerDll, SyncDatabaseEntry}; }

void RunInstallWorker(const PayloadCatalogue& catalogue, InstallState& state,
                      const InstallCollaborators& collaborators) {
  try {
    state.SetStatusText(u"");
    MemberPrefetch prefetch(catalogue, WrittenDirectly(state));
    std::optional<DatabaseLookahead> lookahead;
    // The lookahead exists under the same update and collaborator conditions that HandleEntry
    // checks before merging.
    if (state.updateInstall != 0 && collaborators.syncDatabase) lookahead.emplace(catalogue, state.targetDirectory);
    WalkContext walk{prefetch, lookahead ? &*lookahead : nullptr};
    for (; walk.position < catalogue.count; ++walk.position) {
      if (Status handled = HandleEntry(catalogue.At(walk.position), state, collaborators, walk); !handled)
        EndInstallation(handled.Error());
    }
    state.SetInstallDone(true);
  } catch (const std::bad_alloc&) {
    win::ExitOutOfMemory();
  } catch (const ReleaseSyncAborted&) {
    EndInstallation();  // the backup's failure has been shown
  }
}

void InstallWorker(void*) { RunInstallWorker(ActiveCatalogue(), SharedInstallState(), ProductCollaborators()); }

}  // namespace qz
