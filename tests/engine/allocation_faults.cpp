// The global operator new and delete of the test program, which fail where
// allocation_faults.h arms them, and pthread_create, which numbers the
// threads it starts. Memory comes from malloc (which nothing here fails,
// so that the C library and the sanitizers' runtimes go on working) and
// goes back to free, in every form alike.
#include "tests/engine/allocation_faults.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace qztest::allocation {
namespace {

struct Rule {
  // -1 matches no thread, because ShouldFail only passes thread numbers from 0 to kMaxThreads-1.
  int thread = -1;
  size_t minSize = 0;
  uint64_t first = 0;
  uint64_t last = 0;
};

std::atomic<int> gGeneration{0};
std::atomic<int> gThreadsStarted{0};
std::atomic<bool> gArmed{false};
Rule gRule;  // written only while no numbered thread runs
// Indexed by thread number; every allocation of a numbered thread in the current generation is
// counted, armed or not.
std::atomic<uint64_t> gCounts[kMaxThreads];
// Counts only the allocations that meet the armed rule's thread and minimum size; FailFrom sets it
// back to zero, so nth counts from that call.
std::atomic<uint64_t> gMatching[kMaxThreads];
std::atomic<uint64_t> gFailed[kMaxThreads];

// The thread's number in its generation; constant-initialised, so that
// reading them allocates nothing.
thread_local int tGeneration = -1;
thread_local int tThread = -1;

bool ShouldFail(size_t size) {
  const int thread = tThread;
  // Unnumbered threads, numbers outside the arrays, and threads from an earlier generation
  // (started before the last Reset) are never counted or failed.
  if (thread < 0 || thread >= kMaxThreads || tGeneration != gGeneration.load(std::memory_order_relaxed)) return false;
  gCounts[thread].fetch_add(1, std::memory_order_relaxed);
  // The acquire load pairs with the store of gArmed in FailFrom, so a thread that sees it armed
  // also sees the gRule written before it.
  if (!gArmed.load(std::memory_order_acquire) || thread != gRule.thread || size < gRule.minSize) return false;
  const uint64_t n = gMatching[thread].fetch_add(1, std::memory_order_relaxed) + 1;
  // With first 3 and last 4, the 3rd and 4th matching allocations fail and every other one passes.
  if (n < gRule.first || n > gRule.last) return false;
  gFailed[thread].fetch_add(1, std::memory_order_relaxed);
  return true;
}

void* Allocate(size_t size, size_t alignment, bool nothrow) {
  void* p = nullptr;
  if (!ShouldFail(size)) {
    // A zero-byte request still takes one byte, so that new returns a distinct non-null pointer.
    if (size == 0) size = 1;
    // aligned_alloc needs the size to be a multiple of the alignment, so it is rounded up: size 10
    // with alignment 64 gives (10+63)/64*64 = 64; the plain forms pass 0 and go to malloc.
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    else
      p = std::malloc(size);
  }
  // A failed or refused allocation throws for the throwing forms and returns null for the nothrow
  // ones.
  if (!p && !nothrow) throw std::bad_alloc();
  return p;
}

struct Start {
  void* (*routine)(void*);
  void* argument;
  int generation;
  int thread;
};

void* StartNumbered(void* p) {
  // The block is copied and freed before the routine runs, because the routine may never return.
  Start start = *static_cast<Start*>(p);
  std::free(p);
  tGeneration = start.generation;
  tThread = start.thread;
  return start.routine(start.argument);
}

}  // namespace

void Reset() {
  gArmed = false;
  for (int i = 0; i < kMaxThreads; ++i) gCounts[i] = gMatching[i] = gFailed[i] = 0;
  gThreadsStarted = 0;
  // The generation is bumped so that threads numbered earlier stop matching; the caller becomes
  // thread 0 of the new one.
  tGeneration = gGeneration.fetch_add(1) + 1;
  tThread = 0;
}

void FailFrom(int thread, uint64_t nth, size_t minSize, uint64_t times) {
  gArmed = false;
  // nth 3 with times 2 gives last 4; any times of at least kForGood sets last to 2^63, so every
  // matching allocation from nth on fails.
  gRule = {thread, minSize, nth, times >= kForGood ? kForGood * 2 : nth + times - 1};
  if (thread >= 0 && thread < kMaxThreads) gMatching[thread] = 0;
  gArmed = true;
}

void Disarm() { gArmed = false; }

uint64_t Count(int thread) { return thread >= 0 && thread < kMaxThreads ? gCounts[thread].load() : 0; }
uint64_t Failed(int thread) { return thread >= 0 && thread < kMaxThreads ? gFailed[thread].load() : 0; }
int ThreadsStarted() { return gThreadsStarted.load(); }

}  // namespace qztest::allocation

using qztest::allocation::Allocate;

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  // The C library's pthread_create, found as the next definition after this one and looked up once
  // on first use.
  static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  // malloc rather than new, so numbering a thread adds no count and no failure to the creating
  // thread's allocations.
  auto* start = static_cast<qztest::allocation::Start*>(std::malloc(sizeof(qztest::allocation::Start)));
  if (!start) return EAGAIN;
  *start = {routine, argument, qztest::allocation::gGeneration.load(),
            qztest::allocation::gThreadsStarted.fetch_add(1) + 1};
  const int rc = real(thread, attributes, qztest::allocation::StartNumbered, start);
  // The block is freed only when no thread was started, because otherwise StartNumbered frees it.
  if (rc != 0) std::free(start);
  return rc;
}

void* operator new(size_t size) { return Allocate(size, 0, false); }
void* operator new[](size_t size) { return Allocate(size, 0, false); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0, true); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0, true); }
void* operator new(size_t size, std::align_val_t a) { return Allocate(size, size_t(a), false); }
void* operator new[](size_t size, std::align_val_t a) { return Allocate(size, size_t(a), false); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, size_t(a), true);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, size_t(a), true);
}

// Every form frees with free, which takes both malloc and aligned_alloc memory.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
