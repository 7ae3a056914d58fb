// The release syncs of an update worked out ahead, on a thread of their
// own, while the worker writes the entries before the databases.
//
// The worker reads the installed databases when the lookahead is made, so
// that its file operations keep one order; the thread then only decompresses
// each shipped database from the payload and merges the bytes in memory. It
// opens, writes and shows nothing: at its turn the merge reads both files
// again and takes the prepared result only when they hold the same bytes
// (PreparedMerge), so every file it writes and every message it shows stay
// on the worker, in walk order. A merge that was not prepared, or whose
// files changed, is worked out by the merge itself as before.
//
// The thread is detached like the member prefetch's: the worker may end the
// process in the middle of the walk. The destructor waits until the thread
// no longer reads the catalogue.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/prepared_merge.h"
#include "engine/database_kinds.h"
#include "engine/payload_entry.h"

namespace qz {

class DatabaseLookahead {
 public:
  // Reads the installed databases below the directory that are not too
  // large to hold, and starts the thread.
  DatabaseLookahead(const PayloadCatalogue& catalogue, std::u16string_view targetDirectory);
  ~DatabaseLookahead();
  DatabaseLookahead(const DatabaseLookahead&) = delete;
  DatabaseLookahead& operator=(const DatabaseLookahead&) = delete;

  // The merge prepared for the kind, waiting until the thread is done with
  // it; nothing when none was prepared (no installed file, too large, a
  // member or a database that the merge must see to, no memory left).
  std::optional<PreparedMerge> Take(const DatabaseKind& kind);

  // Installed databases larger than this are left to their merge, and the
  // files read ahead hold at most this many bytes together.
  static constexpr size_t kMaxInstalledBytes = size_t(8) << 20;

 private:
  struct Shared;  // between the worker and the thread, which holds it too

  std::shared_ptr<Shared> shared_;
};

}  // namespace qz
