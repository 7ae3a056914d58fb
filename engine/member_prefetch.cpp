#include "engine/member_prefetch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace qz {

struct MemberPrefetch::Shared {
  struct Slot {
    uint32_t position;
    bool taken;   // by the inflater
    size_t size;  // counted against the budget
    std::unique_ptr<MemberBuffer> buffer;
  };

  Shared(const PayloadCatalogue& c, std::function<bool(const PayloadEntry&)> w, size_t b)
      : catalogue(c), wanted(std::move(w)), budget(b) {}

  bool Wanted(const PayloadEntry& entry) const {
    return entry.compressedSize != 0 && entry.size <= kMaxInflatedMember && (!wanted || wanted(entry));
  }
  void Run();

  const PayloadCatalogue catalogue;
  const std::function<bool(const PayloadEntry&)> wanted;
  const size_t budget;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Slot> ready;
  size_t bytesReady = 0;
  size_t peakBytesReady = 0;
  bool finished = false;  // the thread has walked the whole catalogue, or stopped
  bool stopping = false;
};

// Whatever stops the thread (no memory left, say) only ends the prefetch:
// the members it has not decompressed yet are the worker's to write its own
// way, as without a prefetch.
void MemberPrefetch::Shared::Run() {
  try {
    MemberInflater inflater;
    for (uint32_t position = 0; position < catalogue.count; ++position) {
      const PayloadEntry& entry = catalogue.At(position);
      if (!Wanted(entry)) continue;
      {
        std::unique_lock lock(mutex);
        // A member larger than the budget goes alone.
        changed.wait(lock, [&] { return stopping || ready.empty() || bytesReady + entry.size <= budget; });
        if (stopping) break;
      }
      auto buffer = std::make_unique<MemberBuffer>();
      const bool taken = inflater.Inflate(entry, *buffer);
      {
        std::lock_guard lock(mutex);
        bytesReady += entry.size;
        peakBytesReady = std::max(peakBytesReady, bytesReady);
        ready.push_back({position, taken, entry.size, std::move(buffer)});
      }
      changed.notify_all();
    }
  } catch (...) {
  }
  std::lock_guard lock(mutex);
  finished = true;
  changed.notify_all();
}

MemberPrefetch::MemberPrefetch(const PayloadCatalogue& catalogue, std::function<bool(const PayloadEntry&)> wanted,
                               size_t budgetBytes)
    : shared_(std::make_shared<Shared>(catalogue, std::move(wanted), budgetBytes)) {
  try {
    std::thread([shared = shared_] { shared->Run(); }).detach();
  } catch (const std::system_error&) {
    // Without a second thread the worker decompresses each member itself.
    inline_ = std::make_unique<MemberInflater>();
  }
}

const MemberBuffer* MemberPrefetch::InflateInline(const PayloadEntry& entry, std::unique_ptr<MemberBuffer> buffer) {
  try {
    if (!buffer) buffer = std::make_unique<MemberBuffer>();
    if (!inline_->Inflate(entry, *buffer)) return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;  // the worker's own way needs less memory than a whole member
  }
  current_ = std::move(buffer);
  return current_.get();
}

MemberPrefetch::~MemberPrefetch() {
  if (inline_) return;
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->changed.notify_all();
  shared_->changed.wait(lock, [&] { return shared_->finished; });
}

const MemberBuffer* MemberPrefetch::Take(uint32_t position) {
  std::unique_ptr<MemberBuffer> previous = std::move(current_);
  Shared& s = *shared_;
  const PayloadEntry& entry = s.catalogue.At(position);
  if (!s.Wanted(entry)) return nullptr;
  if (inline_) return InflateInline(entry, std::move(previous));
  std::unique_lock lock(s.mutex);
  for (;;) {
    while (!s.ready.empty() && s.ready.front().position < position) {
      s.bytesReady -= s.ready.front().size;
      s.ready.pop_front();
      s.changed.notify_all();
    }
    if (!s.ready.empty()) break;
    if (s.finished) return nullptr;
    s.changed.wait(lock);
  }
  Shared::Slot& front = s.ready.front();
  if (front.position != position) return nullptr;  // not one the prefetch decompresses
  const bool taken = front.taken;
  std::unique_ptr<MemberBuffer> buffer = std::move(front.buffer);
  s.bytesReady -= front.size;
  s.ready.pop_front();
  lock.unlock();
  s.changed.notify_all();
  if (!taken) return nullptr;
  current_ = std::move(buffer);
  return current_.get();
}

size_t MemberPrefetch::PeakBytesReady() {
  std::lock_guard lock(shared_->mutex);
  return shared_->peakBytesReady;
}

}  // namespace qz
