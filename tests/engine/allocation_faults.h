// Test-only failures of the program's own allocations (every form of the
// global operator new), thread by thread, for the test program that links
// allocation_faults.cpp: that file replaces operator new and delete and
// numbers the threads that the program starts.
//
// After Reset the calling thread is thread 0 and the threads started from
// then on are 1, 2, ... in the order in which they were started (the order
// of their pthread_create calls, which the code under test makes in a fixed
// order). Threads that ran before the last Reset have no number and never
// fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qztest::allocation {

inline constexpr int kMaxThreads = 16;
inline constexpr uint64_t kForGood = uint64_t(1) << 62;

// Disarms the failures, sets every count to zero and numbers threads anew.
void Reset();

// The nth (1 = the first since Reset) allocation of the thread that asks
// for at least minSize bytes fails with std::bad_alloc (a null pointer for
// the nothrow forms), and so do the times-1 such allocations after it.
void FailFrom(int thread, uint64_t nth, size_t minSize = 0, uint64_t times = 1);
// Lets every allocation through again; the counts go on.
void Disarm();

// Allocations of the thread since Reset, and how many of them failed.
uint64_t Count(int thread);
uint64_t Failed(int thread);
// Threads started since Reset.
int ThreadsStarted();

}  // namespace qztest::allocation
