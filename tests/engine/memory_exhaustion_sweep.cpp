// Memory exhaustion thread by thread, over a whole update: after a clean
// run has counted the allocations of the worker and of the two threads that
// work ahead of it (thread 1 decompresses the next members, thread 2 works
// out the merges), each allocation of a thread fails in turn, and then
// every allocation from the first on, or every one above a few sizes; each
// time in a forked child on a fresh machine, with the console's message
// box on its standard error.
//
// A thread that only works ahead may fail in any way: the installation must
// end exactly as the clean run ended, without a word. Where the worker
// itself runs out, the run may instead end with "Out of Memory!" and status
// -1, which must not need the memory that is missing. No run may end with
// an uncaught exception or a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/database_sync.h"
#include "engine/install_worker.h"
#include "platform/base/text.h"
#include "platform/host/machine.h"
#include "platform/win/message_box.h"
#include "platform/win/runtime.h"
#include "tests/engine/allocation_faults.h"
#include "tests/engine/user_databases.h"
#include "tests/support/scoped_env.h"
#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_machine.h"
#include "tests/support/test_catalogue.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitized child costs ten times a plain one: there every third
// allocation of a thread that works ahead fails once, and every tenth of the
// worker's, most of which end the run with "Out of Memory!" alike.
constexpr uint64_t kStride = 3;
constexpr uint64_t kWorkerStride = 10;
#else
constexpr uint64_t kStride = 1;
constexpr uint64_t kWorkerStride = 1;
#endif

namespace {
namespace fs = std::filesystem;
namespace allocation = qztest::allocation;

constexpr int kWorker = 0, kPrefetch = 1, kLookahead = 2, kThreads = 3;
const char* const kThreadNames[kThreads] = {"worker", "prefetch", "lookahead"};

constexpr int kChildCompleted = 3;
constexpr int kChildNotDone = 4;
constexpr int kOutOfMemoryStatus = 255;  // -1
constexpr char kOutOfMemoryLine[] = "[QuendaZorvelSetup] Out of Memory!\n";

struct Fault {
  int thread = -1;  // none
  uint64_t nth = 0;
  size_t minSize = 0;
  uint64_t times = 1;
};

std::string Describe(const Fault& f) {
  std::string where = std::string(kThreadNames[f.thread]) + " allocation #" + std::to_string(f.nth);
  if (f.times > 1) where += " on";
  if (f.minSize > 0) where += " of " + std::to_string(f.minSize) + " bytes or more";
  return where;
}

// The child: the whole update on this thread (thread 0), with its counts
// reported once the worker has returned.
int RunChild(const qztest::ChildReport& report, const Fault& fault, const qz::PayloadCatalogue& walk) {
  win::SetMessageBoxHandler({});
  win::SetSleepHook([](unsigned) {});
  qz::InstallState state;
  state.targetDirectory = u"C:\\Q";
  state.executableChoice = 1;
  state.updateInstall = 1;
  const qz::InstallCollaborators collaborators{.unregisterDll = {}, .syncDatabase = qz::SyncDatabaseEntry};
  allocation::Reset();
  if (fault.thread >= 0) allocation::FailFrom(fault.thread, fault.nth, fault.minSize, fault.times);
  qz::RunInstallWorker(walk, state, collaborators);
  allocation::Disarm();
  std::string counts = std::to_string(allocation::ThreadsStarted());
  for (int t = 0; t < kThreads; ++t)
    counts += " " + std::to_string(allocation::Count(t)) + " " + std::to_string(allocation::Failed(t));
  report.Send(counts);
  return state.InstallDone() ? kChildCompleted : kChildNotDone;
}

struct Outcome {
  qztest::ProcessResult process;
  int threadsStarted = -1;
  uint64_t counts[kThreads] = {};
  uint64_t failed[kThreads] = {};
};

using Files = std::map<std::string, std::string>;

// Every file below a machine's folder with its bytes.
Files FilesOn(const std::string& machine) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(machine))
    if (entry.is_regular_file())
      files[entry.path().string().substr(machine.size())] = qztest::ReadHostFile(entry.path().string());
  return files;
}

class MemoryExhaustion : public qztest::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    qztest::PutEnv("QZ_MACHINE_ARCH", nullptr);
    for (const qztest::UserDatabase& db : qztest::UserDatabases())
      catalogue_.Add(".\\lib\\cmp\\" + db.name, db.make(true));
    // Members for the prefetch around the databases: small ones, one above
    // every size the sweeps single out, and a plain read-only entry.
    for (int i = 0; i < 6; ++i)
      catalogue_.Add(".\\lib\\sym\\part" + std::to_string(i) + ".asy", std::string(300 + i * 2000, char('a' + i)));
    std::string large;
    for (int i = 0; large.size() < 300000; ++i) large += "line " + std::to_string(i * 7919 % 100003) + "\n";
    catalogue_.Add(".\\examples\\large.asc", large);
    catalogue_.Add(".\\readme.txt", "plain and read-only", false, true);
    walk_ = catalogue_.Catalogue();
  }
  void TearDown() override {
    qztest::PutEnv("QZ_SYSTEM_ROOT", root_.c_str());
    win::ReloadMachine();
    runs_.reset();
    TempMachine::TearDown();
  }

  // A fresh machine with the user's databases installed, made the current one.
  std::string FreshMachine() {
    if (!runs_) runs_.emplace("qz-memory", qztest::TempDir::Place::memory);
    const std::string machine = runs_->Path() + "/run" + std::to_string(++runNumber_);
    fs::create_directories(machine);
    qztest::PutEnv("QZ_SYSTEM_ROOT", machine.c_str());
    win::ReloadMachine();
    for (const qztest::UserDatabase& db : qztest::UserDatabases())
      PutFile(win::Utf8ToWide("C:\\Q\\lib\\cmp\\" + db.name), db.make(false));
    return machine;
  }

  static Outcome Finish(qztest::Child child) {
    Outcome out{child.Wait()};
    std::istringstream in(out.process.report);
    in >> out.threadsStarted;
    for (int t = 0; t < kThreads; ++t) in >> out.counts[t] >> out.failed[t];
    return out;
  }

  Outcome RunClean() {
    const std::string machine = FreshMachine();
    Outcome clean = Finish(Start({}));
    expected_ = FilesOn(machine);
    fs::remove_all(machine);
    return clean;
  }

  qztest::Child Start(const Fault& fault) {
    return qztest::Child::Fork([&](const qztest::ChildReport& report) { return RunChild(report, fault, walk_); });
  }

  // Runs the faults two children at a time and judges each as it ends.
  std::vector<std::string> RunAll(const std::vector<Fault>& faults, uint64_t* injected) {
    struct Running {
      Fault fault;
      std::string machine;
      qztest::Child child;
    };
    std::vector<std::string> problems;
    std::deque<Running> running;
    auto finishOldest = [&] {
      Running& r = running.front();
      const Outcome outcome = Finish(std::move(r.child));
      if (std::string problem = Judge(outcome, r.machine, r.fault); !problem.empty())
        problems.push_back(Describe(r.fault) + ": " + problem);
      if (outcome.failed[r.fault.thread] > 0 || outcome.process.Exited(kOutOfMemoryStatus)) ++*injected;
      fs::remove_all(r.machine);
      running.pop_front();
    };
    for (const Fault& fault : faults) {
      if (running.size() >= 2) finishOldest();
      std::string machine = FreshMachine();
      running.push_back({fault, machine, Start(fault)});
    }
    while (!running.empty()) finishOldest();
    return problems;
  }

  // What a run must have left: the clean run's files and no message, or,
  // where the worker itself ran out, "Out of Memory!" alone and status -1.
  std::string Judge(const Outcome& run, const std::string& machine, const Fault& fault) const {
    const qztest::ProcessResult& p = run.process;
    if (p.Exited(kOutOfMemoryStatus)) {
      if (fault.thread != kWorker) return "\"Out of Memory!\" although only a thread working ahead ran out";
      if (p.err != kOutOfMemoryLine) return "ended with -1 after \"" + p.err + "\"";
      return {};
    }
    if (!p.Exited(kChildCompleted)) return "ended with " + p.Describe() + (p.err.empty() ? "" : ":\n" + p.err);
    if (!p.err.empty()) return "completed after \"" + p.err + "\"";
    const Files files = FilesOn(machine);
    if (files != expected_) {
      for (const auto& [path, bytes] : expected_)
        if (!files.contains(path) || files.at(path) != bytes) return path + " differs from the clean run's";
      return "left other files than the clean run";
    }
    return {};
  }

  // Each allocation of the thread in turn, every stride-th one and the last.
  static std::vector<Fault> EachAllocation(int thread, uint64_t count) {
    const uint64_t stride = thread == kWorker ? kWorkerStride : kStride;
    std::vector<Fault> faults;
    for (uint64_t n = 1; n <= count; n += stride) faults.push_back({thread, n});
    if (count > 0 && (count - 1) % stride != 0) faults.push_back({thread, count});
    return faults;
  }

  // Every allocation from the first on, and every one above a few sizes.
  static std::vector<Fault> AllFromTheFirst(int thread) {
    std::vector<Fault> faults;
    for (size_t minSize : {size_t(0), size_t(64), size_t(4096), size_t(65536), size_t(1) << 20})
      faults.push_back({thread, 1, minSize, allocation::kForGood});
    return faults;
  }

  void Sweep(int thread, const std::vector<Fault>& faults, const char* what) {
    uint64_t injected = 0;
    const std::vector<std::string> problems = RunAll(faults, &injected);
    std::cout << kThreadNames[thread] << ", " << what << ": " << faults.size() << " runs, " << injected
              << " with a failure, " << problems.size() << " problems\n";
    for (size_t i = 0; i < problems.size() && i < 20; ++i) ADD_FAILURE() << problems[i];
  }

  qztest::TestCatalogue catalogue_;
  qz::PayloadCatalogue walk_;
  Files expected_;
  std::optional<qztest::TempDir> runs_;
  int runNumber_ = 0;
};

class MemoryExhaustionOn : public MemoryExhaustion, public ::testing::WithParamInterface<int> {};

TEST_P(MemoryExhaustionOn, EachAllocationAndAllFromTheFirst) {
  const int thread = GetParam();
  const Outcome clean = RunClean();
  ASSERT_TRUE(clean.process.Exited(kChildCompleted)) << clean.process.Describe() << "\n" << clean.process.err;
  ASSERT_TRUE(clean.process.err.empty()) << clean.process.err;
  ASSERT_EQ(clean.threadsStarted, 2);
  ASSERT_GT(clean.counts[thread], 0u);
  Sweep(thread, EachAllocation(thread, clean.counts[thread]), "each allocation once");
  Sweep(thread, AllFromTheFirst(thread), "all from the first");
}

INSTANTIATE_TEST_SUITE_P(Threads, MemoryExhaustionOn, ::testing::Values(kWorker, kPrefetch, kLookahead),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kThreadNames[info.param]); });

}  // namespace
