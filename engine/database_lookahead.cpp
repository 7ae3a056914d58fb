#include "engine/database_lookahead.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/file_helpers.h"
#include "base/install_path.h"
#include "engine/member_inflate.h"
#include "platform/host/file_system.h"

namespace qz {
namespace {

// The installed file's bytes, or nothing when it is missing, too large for
// what is left of the budget, or cannot be read whole.
std::optional<std::string> ReadInstalled(std::u16string_view path, size_t& budget) {
  if (!FileExists(path)) return std::nullopt;
  win::File file = win::File::Open(path, win::OpenMode::read);
  if (!file) return std::nullopt;
  std::optional<uint64_t> size = file.Size();
  if (!size || *size > budget) return std::nullopt;
  std::string bytes(size_t(*size), '\0');
  if (file.Read(bytes.data(), bytes.size()) != bytes.size() || file.Error()) return std::nullopt;
  budget -= bytes.size();
  return bytes;
}

}  // namespace

struct DatabaseLookahead::Shared {
  struct Job {
    const DatabaseKind* kind;
    std::string installed;
    bool done = false;
    std::optional<PreparedMerge> prepared;
  };

  explicit Shared(const PayloadCatalogue& c) : catalogue(c) {}
  void Run();
  void Prepare(const PayloadEntry& entry, Job& job, MemberInflater& inflater);
  Job* JobFor(const DatabaseKind* kind) {
    for (Job& job : jobs)
      if (job.kind == kind) return &job;
    return nullptr;
  }

  const PayloadCatalogue catalogue;
  std::vector<Job> jobs;  // fixed before the thread starts

  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;  // the thread has walked the whole catalogue, or stopped
  bool stopping = false;
};

// Each database entry of the catalogue in walk order, as the worker will
// meet them. Whatever stops the thread (no memory left, say) only ends the
// lookahead: each merge that it has not prepared yet works on its own.
void DatabaseLookahead::Shared::Run() {
  try {
    MemberInflater inflater;
    for (uint32_t position = 0; position < catalogue.count; ++position) {
      const PayloadEntry& entry = catalogue.At(position);
      Job* job = JobFor(FindDatabaseKind(WidenEntryPath(entry.path)));
      if (!job) continue;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        if (job->done) continue;  // a second entry of the kind: the first one's merge stands
      }
      Prepare(entry, *job, inflater);
      changed.notify_all();
    }
  } catch (...) {
  }
  std::lock_guard lock(mutex);
  finished = true;
  changed.notify_all();
}

void DatabaseLookahead::Shared::Prepare(const PayloadEntry& entry, Job& job, MemberInflater& inflater) {
  std::optional<PreparedMerge> prepared;
  try {
    MemberBuffer shipped;
    if (inflater.Inflate(entry, shipped)) {
      std::span<const unsigned char> bytes = shipped.Bytes();
      prepared = job.kind->prepare(std::move(job.installed), std::string(bytes.begin(), bytes.end()));
    }
  } catch (...) {
    prepared.reset();  // no memory left, say: the merge meets it itself, and says so
  }
  std::lock_guard lock(mutex);
  std::string().swap(job.installed);
  job.prepared = std::move(prepared);
  job.done = true;
}

DatabaseLookahead::DatabaseLookahead(const PayloadCatalogue& catalogue, std::u16string_view targetDirectory)
    : shared_(std::make_shared<Shared>(catalogue)) {
  size_t budget = kMaxInstalledBytes;
  try {
    for (const DatabaseKind& kind : DatabaseKinds()) {
      std::optional<std::string> installed = ReadInstalled(JoinInstallPath(targetDirectory, kind.path), budget);
      if (installed) shared_->jobs.push_back({&kind, std::move(*installed), false, std::nullopt});
    }
    if (!shared_->jobs.empty()) {
      std::thread([shared = shared_] { shared->Run(); }).detach();
      return;
    }
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
  // Nothing to prepare, or no memory or thread for it: every merge works on its own.
  shared_->jobs.clear();
  shared_->finished = true;
}

DatabaseLookahead::~DatabaseLookahead() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->changed.wait(lock, [&] { return shared_->finished; });
}

std::optional<PreparedMerge> DatabaseLookahead::Take(const DatabaseKind& kind) {
  Shared& s = *shared_;
  Shared::Job* job = s.JobFor(&kind);
  if (!job) return std::nullopt;
  std::unique_lock lock(s.mutex);
  s.changed.wait(lock, [&] { return job->done || s.finished; });
  std::optional<PreparedMerge> prepared = std::move(job->prepared);
  job->prepared.reset();
  return prepared;
}

}  // namespace qz
