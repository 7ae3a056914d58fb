/*
 * Counts every operation of each kind in one process-wide Injector, built at the first call and
 * never freed, and decides from those counts whether the operation fails. Check adds one to the
 * kind's count, then runs the environment's hooks (trace, kill, fail), read once when the Injector
 * is built, and then the test's armed window from FailNth. ShortWritesAfter sets a byte budget
 * that AllowedWrite draws down and RefundWrite gives back. The anyArmed flag lets Check and
 * AllowedWrite skip the mutex while no test has armed anything. Reset clears counts, windows and
 * budget, but not the environment's hooks.
 */
#include "platform/host/fault_injection.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>

#include "platform/base/text.h"
#include "platform/host/host_file.h"
#include "platform/host/host_process.h"

namespace win::faults {
namespace {

// The number of real kinds; NthOp also uses it to mean "no kind".
constexpr size_t kOps = static_cast<size_t>(Op::count_);
// A write budget of this value means writes are not limited.
constexpr uint64_t kUnlimited = std::numeric_limits<uint64_t>::max();

// Failures cover the counts first..last inclusive: at count 5, FailNth(op, 2, kind, 3) gives first
// 7 and last 9.
struct Armed {
  uint64_t first = 0;  // count at which failures start (0 = none armed)
  uint64_t last = 0;
  FileErrorKind kind = FileErrorKind::none;
};

// Indexed by Op's value, so the order must follow the enum's.
constexpr std::string_view kOpNames[kOps] = {"open",   "read",          "write",    "close",        "rename",
                                              "remove", "createDirectory", "setAttributes", "registry", "processStart"};

// What the environment asks of a whole-program run; it outlives Reset.
struct NthOp {
  size_t op = kOps;  // none
  uint64_t n = 0;
  bool onward = false;  // the nth and every later one
  // With n 3, onward matches counts 3, 4, 5 and on; otherwise only count 3 matches.
  bool Is(size_t o, uint64_t count) const { return o == op && (onward ? count >= n : count == n); }
};

struct ProgramHooks {
  NthOp kill, fail;
  host::AppendOnlyFile trace;
  bool any() const { return kill.op != kOps || fail.op != kOps || trace.IsOpen(); }
};

// "<kind>:<n>" with n at least 1, or "<kind>:<n>+" for the nth on;
// anything else asks for nothing.
NthOp ParseNthOp(const char* text) {
  // An unset variable comes as null and reads as empty, which has no colon and so asks for
  // nothing.
  std::string_view setting = text ? text : "";
  size_t colon = setting.find(':');
  if (colon == std::string_view::npos) return {};
  std::optional<Op> op = OpNamed(setting.substr(0, colon));
  std::string count(setting.substr(colon + 1));
  // "write:3+" becomes onward with count "3"; "write:", "write:0" and "write:3x" are all rejected
  // below.
  const bool onward = !count.empty() && count.back() == '+';
  if (onward) count.pop_back();
  char* end = nullptr;
  unsigned long long n = std::strtoull(count.c_str(), &end, 10);
  if (!op || count.empty() || *end != '\0' || n == 0) return {};
  return {static_cast<size_t>(*op), n, onward};
}

ProgramHooks ReadProgramHooks() {
  ProgramHooks hooks;
  hooks.kill = ParseNthOp(std::getenv("QZ_FAULT_KILL"));
  hooks.fail = ParseNthOp(std::getenv("QZ_FAULT_FAIL"));
  if (const char* trace = std::getenv("QZ_FAULT_TRACE"); trace && *trace)
    hooks.trace = host::AppendOnlyFile(trace);
  return hooks;
}

struct Injector {
  std::mutex mutex;
  std::array<std::atomic<uint64_t>, kOps> counts{};
  std::array<Armed, kOps> armed{};
  std::atomic<bool> anyArmed{false};
  uint64_t writeBudget = kUnlimited;
  // Read once, when the Injector is first built; Reset leaves these alone.
  const ProgramHooks program = ReadProgramHooks();
};

Injector& Get() {
  static Injector* injector = new Injector;  // outlives every thread
  return *injector;
}

// One line per operation, written whole so that the two threads' lines
// never mix.
void Trace(Injector& in, size_t op, uint64_t n, std::u16string_view path, std::string_view detail) {
  std::string line = std::string(kOpNames[op]) + ' ' + std::to_string(n);
  if (!path.empty()) line += ' ' + win::WideToUtf8(path);
  if (!detail.empty()) line += '\t' + std::string(detail);
  line += '\n';
  // Only the append is locked; the line is built before taking the mutex.
  std::lock_guard lock(in.mutex);
  in.program.trace.Append(line);
}

FileErrorKind RunProgramHooks(Injector& in, size_t op, uint64_t n, std::u16string_view path,
                              std::string_view detail) {
  if (in.program.trace.IsOpen()) Trace(in, op, n, path, detail);
  // The kill comes before the operation, so it never happens.
  if (in.program.kill.Is(op, n)) host::KillSelf();
  return in.program.fail.Is(op, n) ? FileErrorKind::hardIO : FileErrorKind::none;
}

}  // namespace

std::optional<Op> OpNamed(std::string_view name) {
  for (size_t i = 0; i < kOps; ++i)
    if (kOpNames[i] == name) return static_cast<Op>(i);
  return std::nullopt;
}

std::string_view NameOf(Op op) { return kOpNames[static_cast<size_t>(op)]; }

void FailNth(Op op, uint64_t nth, FileErrorKind kind, uint64_t times) {
  Injector& in = Get();
  std::lock_guard lock(in.mutex);
  size_t i = static_cast<size_t>(op);
  uint64_t now = in.counts[i].load();
  // The window is counted from now, so nth 1 fails the very next operation.
  in.armed[i] = {now + nth, now + nth + times - 1, kind};
  in.anyArmed = true;
}

void ShortWritesAfter(uint64_t bytes) {
  Injector& in = Get();
  std::lock_guard lock(in.mutex);
  in.writeBudget = bytes;
  in.anyArmed = true;
}

void Reset() {
  Injector& in = Get();
  std::lock_guard lock(in.mutex);
  for (auto& c : in.counts) c = 0;
  in.armed = {};
  in.writeBudget = kUnlimited;
  in.anyArmed = false;
}

uint64_t Count(Op op) { return Get().counts[static_cast<size_t>(op)].load(); }

FileErrorKind Check(Op op, std::u16string_view path, std::string_view detail) {
  Injector& in = Get();
  size_t i = static_cast<size_t>(op);
  // The count grows whether or not anything is armed, so n is this operation's 1-based place since
  // the last Reset.
  uint64_t n = in.counts[i].fetch_add(1) + 1;
  // A failure asked for by the environment wins over a window armed by the test.
  if (in.program.any())
    if (FileErrorKind k = RunProgramHooks(in, i, n, path, detail); k != FileErrorKind::none) return k;
  if (!in.anyArmed.load(std::memory_order_relaxed)) return FileErrorKind::none;
  std::lock_guard lock(in.mutex);
  const Armed& a = in.armed[i];
  // A first of 0 means nothing is armed for this kind; an armed window starts at now plus nth,
  // which is at least 1.
  if (a.first != 0 && n >= a.first && n <= a.last) return a.kind;
  return FileErrorKind::none;
}

uint64_t AllowedWrite(uint64_t bytes) {
  Injector& in = Get();
  if (!in.anyArmed.load(std::memory_order_relaxed)) return bytes;
  std::lock_guard lock(in.mutex);
  if (in.writeBudget == kUnlimited) return bytes;
  // With a budget of 100, a 64-byte write gets 64 and leaves 36; the next gets 36 and leaves 0;
  // every later one gets 0.
  uint64_t allowed = bytes < in.writeBudget ? bytes : in.writeBudget;
  in.writeBudget -= allowed;
  return allowed;
}

void RefundWrite(uint64_t bytes) {
  Injector& in = Get();
  if (!in.anyArmed.load(std::memory_order_relaxed) || bytes == 0) return;
  std::lock_guard lock(in.mutex);
  // Only a limited budget is given back; an unlimited one stays unlimited.
  if (in.writeBudget != kUnlimited) in.writeBudget += bytes;
}

}  // namespace win::faults
