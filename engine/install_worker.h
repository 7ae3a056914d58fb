// The install worker: the thread that writes the whole payload catalogue
// below the installation directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/install_state.h"
#include "base/prepared_merge.h"
#include "base/result.h"
#include "engine/member_extraction.h"
#include "engine/payload_entry.h"

namespace qz {

// The catalogue that InstallWorker walks; the installer sets the embedded one.
void UseCatalogue(const PayloadCatalogue& catalogue);
const PayloadCatalogue& ActiveCatalogue();

// What the walk calls beyond writing files, given by whoever starts it.
struct InstallCollaborators {
  // Before a preview DLL is overwritten; empty: nothing is unregistered.
  DllUnregistration unregisterDll;
  // The update branch for an installed database: true when the database has
  // been handled, false when the entry is to be overwritten, a failure when
  // the installation cannot go on. Empty: every database is overwritten.
  // prepared: the merge the walk worked out ahead, or null.
  std::function<Result<bool>(InstallState& state, const PayloadEntry& entry, std::u16string_view relativePath,
                             std::u16string_view destination, const PreparedMerge* prepared)>
      syncDatabase;
};

// The installer's own: regsvr32's silent unregistration and the release sync.
InstallCollaborators ProductCollaborators();

// The bytes of the files that a walk writes for the executable choice on
// this system: what an installation occupies.
uint64_t InstalledBytes(const PayloadCatalogue& catalogue, int executableChoice);

// The thread routine: walks ActiveCatalogue() with SharedInstallState() and
// the product's collaborators. Its argument is ignored. Fatal failures end
// the process.
void InstallWorker(void* unused);

// The walk itself, for a given catalogue, state and collaborators.
void RunInstallWorker(const PayloadCatalogue& catalogue, InstallState& state,
                      const InstallCollaborators& collaborators = {});

}  // namespace qz
