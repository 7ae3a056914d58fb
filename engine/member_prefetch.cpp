#include "engine/member_prefetch.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace qz {

MemberPrefetch::MemberPrefetch(const PayloadCatalogue& catalogue, std::function<bool(const PayloadEntry&)> wanted,
                               size_t budgetBytes)
    : catalogue_(catalogue), wanted_(std::move(wanted)), budget_(budgetBytes) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // Without a second thread the worker decompresses each member itself.
    inline_ = std::make_unique<MemberInflater>();
  }
}

MemberPrefetch::~MemberPrefetch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool MemberPrefetch::Wanted(const PayloadEntry& entry) const {
  return entry.compressedSize != 0 && entry.size <= kMaxInflatedMember && (!wanted_ || wanted_(entry));
}

void MemberPrefetch::Run() {
  try {
    MemberInflater inflater;
    for (uint32_t position = 0; position < catalogue_.count; ++position) {
      const PayloadEntry& entry = catalogue_.At(position);
      if (!Wanted(entry)) continue;
      {
        std::unique_lock lock(mutex_);
        // A member larger than the budget goes alone.
        changed_.wait(lock, [&] { return stopping_ || ready_.empty() || bytesReady_ + entry.size <= budget_; });
        if (stopping_) return;
      }
      auto buffer = std::make_unique<MemberBuffer>();
      const bool taken = inflater.Inflate(entry, *buffer);
      {
        std::lock_guard lock(mutex_);
        bytesReady_ += entry.size;
        peakBytesReady_ = std::max(peakBytesReady_, bytesReady_);
        ready_.push_back({position, taken, entry.size, std::move(buffer)});
      }
      changed_.notify_all();
    }
  } catch (const std::bad_alloc&) {
    std::lock_guard lock(mutex_);
    outOfMemory_ = true;
  }
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

const MemberBuffer* MemberPrefetch::Take(uint32_t position) {
  std::unique_ptr<MemberBuffer> previous = std::move(current_);
  const PayloadEntry& entry = catalogue_.At(position);
  if (!Wanted(entry)) return nullptr;
  if (inline_) {
    if (!previous) previous = std::make_unique<MemberBuffer>();
    if (!inline_->Inflate(entry, *previous)) return nullptr;
    current_ = std::move(previous);
    return current_.get();
  }
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!ready_.empty() && ready_.front().position < position) {
      bytesReady_ -= ready_.front().size;
      ready_.pop_front();
      changed_.notify_all();
    }
    if (!ready_.empty()) break;
    if (outOfMemory_) throw std::bad_alloc();
    if (finished_) return nullptr;
    changed_.wait(lock);
  }
  Slot& front = ready_.front();
  if (front.position != position) return nullptr;  // not one the prefetch decompresses
  const bool taken = front.taken;
  std::unique_ptr<MemberBuffer> buffer = std::move(front.buffer);
  bytesReady_ -= front.size;
  ready_.pop_front();
  lock.unlock();
  changed_.notify_all();
  if (!taken) return nullptr;
  current_ = std::move(buffer);
  return current_.get();
}

size_t MemberPrefetch::PeakBytesReady() {
  std::lock_guard lock(mutex_);
  return peakBytesReady_;
}

}  // namespace qz
