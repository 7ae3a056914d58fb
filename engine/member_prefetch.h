// The gzip members of a walk decompressed ahead of the worker, on a thread
// of their own, so that one core inflates the next members while the other
// opens and writes the current files.
//
// The prefetch only fills memory: it opens, writes and shows nothing, so
// every step that can be seen (status text, unregistration, pause, open,
// write, attribute) stays on the worker's thread in walk order. Members are
// decompressed in walk order; those waiting to be taken hold at most the
// budget's bytes, beyond a single member that is larger than the budget.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/member_inflate.h"
#include "engine/payload_entry.h"

namespace qz {

class MemberPrefetch {
 public:
  // wanted: whether the worker will write the entry at a walk position
  // straight from the payload; only those are decompressed. Called on the
  // prefetch's thread, so it may read only what does not change during the
  // walk.
  MemberPrefetch(const PayloadCatalogue& catalogue, std::function<bool(const PayloadEntry&)> wanted,
                 size_t budgetBytes = kDefaultBudget);
  // Stops the thread and waits for it.
  ~MemberPrefetch();
  MemberPrefetch(const MemberPrefetch&) = delete;
  MemberPrefetch& operator=(const MemberPrefetch&) = delete;

  // The decompressed member of the entry at this walk position, waiting for
  // it when it is not ready yet; null when the entry is not decompressed
  // ahead (stored plain, not wanted, or declined by the inflater). Valid
  // until the next call. Positions are asked in increasing order; members of
  // positions passed over are dropped. Throws std::bad_alloc when the
  // prefetch ran out of memory.
  const MemberBuffer* Take(uint32_t position);

  // The most bytes that were waiting to be taken at any time.
  size_t PeakBytesReady();

  static constexpr size_t kDefaultBudget = size_t(8) << 20;

 private:
  struct Slot {
    uint32_t position;
    bool taken;   // by the inflater
    size_t size;  // counted against the budget
    std::unique_ptr<MemberBuffer> buffer;
  };

  bool Wanted(const PayloadEntry& entry) const;
  void Run();

  const PayloadCatalogue catalogue_;
  const std::function<bool(const PayloadEntry&)> wanted_;
  const size_t budget_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Slot> ready_;
  size_t bytesReady_ = 0;
  size_t peakBytesReady_ = 0;
  bool finished_ = false;  // the thread has walked the whole catalogue
  bool outOfMemory_ = false;
  bool stopping_ = false;
  std::unique_ptr<MemberBuffer> current_;  // the worker's, from the last Take
  std::unique_ptr<MemberInflater> inline_;  // where no thread could be started
  std::thread thread_;
};

}  // namespace qz
