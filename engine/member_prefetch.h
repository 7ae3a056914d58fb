// The gzip members of a walk decompressed ahead of the worker, on a thread
// of their own, so that one core inflates the next members while the other
// opens and writes the current files.
//
// The prefetch only fills memory: it opens, writes and shows nothing, so
// every step that can be seen (status text, unregistration, pause, open,
// write, attribute) stays on the worker's thread in walk order. Members are
// decompressed in walk order; those waiting to be taken hold at most the
// budget's bytes, beyond a single member that is larger than the budget.
//
// The thread is detached: the worker may end the process in the middle of
// the walk (a fatal failure), and nothing then waits for the thread. When
// the prefetch is destroyed, it waits until the thread no longer reads the
// catalogue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/member_inflate.h"
#include "engine/payload_entry.h"

namespace qz {

class MemberPrefetch {
 public:
  // wanted: whether the worker will write the entry at a walk position
  // straight from the payload; only those are decompressed. Called on both
  // threads, so it may read only what does not change during the walk.
  MemberPrefetch(const PayloadCatalogue& catalogue, std::function<bool(const PayloadEntry&)> wanted,
                 size_t budgetBytes = kDefaultBudget);
  ~MemberPrefetch();
  MemberPrefetch(const MemberPrefetch&) = delete;
  MemberPrefetch& operator=(const MemberPrefetch&) = delete;

  // The decompressed member of the entry at this walk position, waiting for
  // it when it is not ready yet; null when the entry is not decompressed
  // ahead (stored plain, not wanted, declined by the inflater, or left when
  // the prefetch stopped, out of memory say). Valid until the next call.
  // Positions are asked in increasing order; members of positions passed
  // over are dropped.
  const MemberBuffer* Take(uint32_t position);

  // The most bytes that were waiting to be taken at any time.
  size_t PeakBytesReady();

  static constexpr size_t kDefaultBudget = size_t(8) << 20;

 private:
  struct Shared;  // between the worker and the thread, which holds it too

  const MemberBuffer* InflateInline(const PayloadEntry& entry, std::unique_ptr<MemberBuffer> buffer);

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<MemberBuffer> current_;   // the worker's, from the last Take
  std::unique_ptr<MemberInflater> inline_;  // where no thread could be started
};

}  // namespace qz
