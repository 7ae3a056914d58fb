/*
 * Runs host programs as child processes for tests and collects what they print. A Child starts
 * either by executing a Command, with PATH lookup, environment changes, a working folder, input
 * and a time limit, or through Fork, which runs a function in a copy of the test process that can
 * send extra bytes back over a report pipe. Wait then drains stdout, stderr and the report pipe,
 * feeds the pending input, and ends with an exit code, a signal or a kill at the deadline. Each
 * child leads its own process group, so a kill reaches everything it started. A Child that is
 * never waited for is killed and reaped when destroyed. A program that cannot start gets exit code
 * 127 and a "qztest:" line on stderr, as a shell would report it.
 */
#include "tests/support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

extern char** environ;

namespace qztest {
namespace {

using Clock = std::chrono::steady_clock;

// Resetting the descriptor to -1 makes a second CloseFd on the same field do nothing, which
// CloseAll relies on.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// With close-on-exec, every pipe end not moved onto 0, 1 or 2 closes at exec; the constructor uses
// this to learn that the exec succeeded.
bool MakePipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

// Copies the test's environment, then applies each change in order: every NAME= entry is dropped,
// and a new one is added only when the change has a value, so nullopt unsets.
std::vector<std::string> ChildEnvironment(const EnvChanges& changes) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) vars.emplace_back(*e);
  for (const auto& [name, value] : changes) {
    std::erase_if(vars, [&](const std::string& v) {
      // The name must be followed directly by '=', so a change to PATH leaves PATHEXT=... alone.
      return v.starts_with(name) && v.size() > name.size() && v[name.size()] == '=';
    });
    if (value) vars.push_back(name + "=" + *value);
  }
  return vars;
}

// Splits the list at ':' and, for each entry, tries dir/name as an executable regular file; an
// empty entry means the current folder. "/a::/b" tries "/a", "." and "/b", and a trailing ':' adds
// a final "." because the loop also runs at start == size.
std::optional<std::string> FindOnPath(std::string_view name, std::string_view path) {
  for (size_t start = 0; start <= path.size();) {
    size_t end = std::min(path.find(':', start), path.size());
    std::string dir(path.substr(start, end - start));
    std::string candidate = (dir.empty() ? "." : dir) + "/" + std::string(name);
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// The child's own PATH is used for the lookup, after the changes; without one the lookup uses
// "/usr/bin:/bin".
std::string PathOf(const std::vector<std::string>& environment) {
  for (const std::string& v : environment)
    if (v.starts_with("PATH=")) return v.substr(5);
  return "/usr/bin:/bin";
}

// The pointers point into the strings, so the strings must live unchanged until execve; the null
// at the end terminates the argv or envp array.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Only async-signal-safe calls from here to the exec: the test process may
// have other threads, and one of them may hold a lock the child would wait
// for forever.
[[noreturn]] void ExecFailed(int errorPipe) {
  // errno is saved first because the write may change it; the parent reads exactly these bytes as
  // the reason.
  int error = errno;
  [[maybe_unused]] ssize_t n = ::write(errorPipe, &error, sizeof error);
  ::_exit(127);
}

// A signal ignored by the test (SIGPIPE, by some libraries) would stay
// ignored through the exec, and so would a blocked one stay blocked.
void DefaultSignals() {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
}

// Not started: as a shell reports a program it cannot run.
ProcessResult NotStarted(const std::string& why) {
  ProcessResult r;
  r.exitCode = 127;
  r.err = "qztest: " + why + "\n";
  return r;
}

}  // namespace

// Everything a Child owns, behind a unique_ptr so a Child can move; a descriptor of -1 is closed
// or was never there, and a pid of -1 means no process is left to reap.
struct Child::State {
  pid_t pid = -1;
  int out = -1, err = -1, report = -1, input = -1;
  std::string pending;  // standard input not yet sent
  // How many bytes of pending have been sent so far.
  size_t sent = 0;
  Clock::time_point deadline;
  ProcessResult result;

  void CloseAll() {
    for (int* fd : {&out, &err, &report, &input}) CloseFd(*fd);
  }
  // The negative pid signals the whole group that setpgid made; the second kill reaches the child
  // even if it is not yet its group's leader.
  void Kill() {
    ::kill(-pid, SIGKILL);  // and whatever it started
    ::kill(pid, SIGKILL);
  }
  // Retries after EINTR; returns -1 when nothing was reaped (with WNOHANG a running child gives
  // 0), otherwise the status, and clears pid so the process is never reaped twice.
  int Reap(int options) {
    int status = 0;
    pid_t rc;
    do rc = ::waitpid(pid, &status, options);
    while (rc < 0 && errno == EINTR);
    if (rc != pid) return -1;
    pid = -1;
    return status;
  }
};

std::string ProcessResult::Describe() const {
  // Checked first because a child killed at its limit also carries a signal.
  if (timedOut) return "killed at its time limit";
  if (signal) return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
  return "exit code " + std::to_string(exitCode);
}

// Writes until every byte has gone, resuming after partial writes and EINTR; any other failure
// stops it silently.
void ChildReport::Send(std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

Child::Child() : state_(std::make_unique<State>()) {}

Child::Child(const Command& command) : Child() {
  State& s = *state_;
  if (command.argv.empty()) {
    s.result = NotStarted("no program to run");
    return;
  }
  std::vector<std::string> environment = ChildEnvironment(command.env);
  const std::string& name = command.argv[0];
  // A name with a '/' is used as it stands; otherwise it is searched on the child's PATH.
  std::optional<std::string> program =
      name.find('/') != std::string::npos ? name : FindOnPath(name, PathOf(environment));
  if (!program) {
    s.result = NotStarted(name + " is not on PATH");
    return;
  }
  // A mutable copy, because Pointers needs char* and command is const.
  std::vector<std::string> arguments = command.argv;
  std::vector<char*> argv = Pointers(arguments), envp = Pointers(environment);

  int out[2] = {-1, -1}, err[2] = {-1, -1}, failed[2] = {-1, -1}, input[2] = {-1, -1};
  // A socket takes the input: a send to a child that has gone fails
  // instead of raising SIGPIPE in the test.
  bool ready = MakePipe(out) && (command.errToOut || MakePipe(err)) && MakePipe(failed) &&
               ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) == 0;
  // Standard input comes from /dev/null when no input is given, so a child that reads it sees end
  // of file at once.
  int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t pid = ready && devNull >= 0 ? ::fork() : -1;
  if (pid == 0) {
    ::setpgid(0, 0);
    DefaultSignals();
    // dup2 leaves the new descriptor without close-on-exec, so 0, 1 and 2 survive the exec while
    // the originals close.
    if (::dup2(command.input.empty() ? devNull : input[1], 0) < 0 || ::dup2(out[1], 1) < 0 ||
        ::dup2(command.errToOut ? out[1] : err[1], 2) < 0)
      ExecFailed(failed[1]);
    if (!command.directory.empty() && ::chdir(command.directory.c_str()) != 0) ExecFailed(failed[1]);
    ::execve(program->c_str(), argv.data(), envp.data());
    ExecFailed(failed[1]);
  }
  // Saved before the closes below, which may change errno.
  const int forkError = errno;
  // The parent drops the child's ends; otherwise reads would never see end of file after the child
  // exits.
  for (int fd : {out[1], err[1], failed[1], input[1], devNull})
    if (fd >= 0) ::close(fd);
  s.out = out[0];
  s.err = err[0];
  s.input = input[0];
  if (pid < 0) {
    CloseFd(failed[0]);
    s.CloseAll();
    s.result = NotStarted("cannot start " + *program + ": " + std::strerror(forkError));
    return;
  }
  ::setpgid(pid, pid);  // as the child does, so that a kill right away reaches the group
  s.pid = pid;
  // The exec closes this pipe; a failed one writes its errno first.
  int error = 0;
  ssize_t n;
  // Blocks until the exec closes the pipe, which reads 0 bytes, or until a failure writes a full
  // int.
  do n = ::read(failed[0], &error, sizeof error);
  while (n < 0 && errno == EINTR);
  CloseFd(failed[0]);
  if (n == ssize_t(sizeof error)) {
    // The failed child has already exited with 127; reaping it prevents a zombie.
    s.Reap(0);
    s.CloseAll();
    s.result = NotStarted("cannot run " + *program + (command.directory.empty() ? "" : " in " + command.directory) +
                          ": " + std::strerror(error));
    return;
  }
  if (command.input.empty()) {
    CloseFd(s.input);
  } else {
    s.pending = command.input;
    ::fcntl(s.input, F_SETFL, ::fcntl(s.input, F_GETFL) | O_NONBLOCK);
  }
  s.deadline = Clock::now() + command.timeLimit;
}

// The body runs in a forked copy of the test; its return value is the exit code, and an exception
// leaves 125. The report pipe carries whatever the body sends through ChildReport.
Child Child::Fork(const std::function<int(const ChildReport&)>& body, std::chrono::milliseconds timeLimit) {
  Child child;
  State& s = *child.state_;
  int out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
  bool ready = MakePipe(out) && MakePipe(err) && MakePipe(report);
  int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // What the test has printed must not be printed again by the copy.
  std::cout.flush();
  // Buffered output is flushed before the fork, or the copy would print it a second time.
  std::fflush(nullptr);
  pid_t pid = ready && devNull >= 0 ? ::fork() : -1;
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(devNull, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The copy keeps only report[1] and its new 0, 1 and 2, so the parent sees end of file on
    // every pipe once the copy exits.
    for (int fd : {out[0], out[1], err[0], err[1], report[0], devNull}) ::close(fd);
    int code = 125;
    try {
      code = body(ChildReport(report[1]));
    } catch (...) {
    }
    // _exit does not flush stdio, so the body's output is flushed here.
    std::cout.flush();
    std::fflush(nullptr);
    ::_exit(code);
  }
  const int forkError = errno;
  for (int fd : {out[1], err[1], report[1], devNull})
    if (fd >= 0) ::close(fd);
  s.out = out[0];
  s.err = err[0];
  s.report = report[0];
  if (pid < 0) {
    s.CloseAll();
    s.result = NotStarted(std::string("cannot fork: ") + std::strerror(forkError));
    return child;
  }
  ::setpgid(pid, pid);
  s.pid = pid;
  s.deadline = Clock::now() + timeLimit;
  return child;
}

Child::Child(Child&& other) noexcept = default;
// Moving the current state into a temporary lets its destructor kill and reap the child this Child
// held before.
Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    Child gone(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

// A Child still running when destroyed is killed with its group and reaped, so no process or
// descriptor outlives it.
Child::~Child() {
  if (!state_) return;
  if (state_->pid > 0) {
    state_->Kill();
    state_->Reap(0);
  }
  state_->CloseAll();
}

ProcessResult Child::Wait() {
  State& s = *state_;
  // A child that never started, or was already waited for, returns the stored result at once.
  if (s.pid < 0) return std::move(s.result);
  struct Stream {
    int* fd;
    std::string* text;
  } streams[] = {{&s.out, &s.result.out}, {&s.err, &s.result.err}, {&s.report, &s.result.report}};
  auto open = [&] {
    return std::any_of(std::begin(streams), std::end(streams), [](const Stream& st) { return *st.fd >= 0; });
  };
  bool late = false;
  int status = -1;
  // The child's end ends the wait, once what it wrote is read: a process it
  // left behind (Wine leaves its services running) may hold the pipes open.
  while (open()) {
    // Reaped once; afterwards status keeps the child's end.
    if (status < 0) status = s.Reap(WNOHANG);
    const bool ended = status >= 0;
    // Rounded up, so 0.3 ms left still counts as 1 ms rather than as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(s.deadline - Clock::now()).count();
    if (left <= 0 && !ended) {
      late = true;
      break;
    }
    std::vector<pollfd> fds;
    for (const Stream& st : streams)
      if (*st.fd >= 0) fds.push_back({*st.fd, POLLIN, 0});
    // Input is offered only while the child is alive; after it ends, sending would fail anyway.
    if (s.input >= 0 && !ended) fds.push_back({s.input, POLLOUT, 0});
    // After the child ends, poll only drains what is already buffered; before that it waits at
    // most 50 ms so Reap is retried regularly.
    const int ready = ::poll(fds.data(), fds.size(), ended ? 0 : int(std::min<long long>(left, 50)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      late = !ended;  // nothing more can be read: end it rather than spin
      break;
    }
    // The child has ended and nothing is waiting, so the loop stops even if a process it left
    // still holds a pipe open.
    if (ready == 0 && ended) break;
    for (const pollfd& p : fds) {
      if (!p.revents) continue;
      if (p.fd == s.input) {
        // MSG_NOSIGNAL turns a send to a vanished child into an error instead of SIGPIPE; the
        // socket closes on a hard error or once everything is sent, which gives the child end of
        // file.
        ssize_t n = ::send(s.input, s.pending.data() + s.sent, s.pending.size() - s.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) s.sent += size_t(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || s.sent == s.pending.size()) CloseFd(s.input);
        continue;
      }
      for (const Stream& st : streams) {
        if (*st.fd != p.fd) continue;
        char buffer[65536];
        // 0 bytes means end of file; any error but EINTR also closes the stream, so the loop
        // cannot spin on it.
        ssize_t n = ::read(p.fd, buffer, sizeof buffer);
        if (n > 0)
          st.text->append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
          CloseFd(*st.fd);
      }
    }
  }
  // The output has ended; the child itself may still take a moment.
  for (auto pause = std::chrono::milliseconds(1); !late && status < 0;) {
    status = s.Reap(WNOHANG);
    if (status >= 0) break;
    if (Clock::now() >= s.deadline)
      late = true;
    else
      std::this_thread::sleep_for(pause = std::min(pause * 2, std::chrono::milliseconds(20)));
  }
  // Past the deadline the group is killed and the child reaped with a blocking wait.
  if (late) {
    s.Kill();
    status = s.Reap(0);
    s.result.timedOut = true;
  }
  s.CloseAll();
  // A normal exit sets exitCode and a signal death sets signal; if no status was obtained, neither
  // changes.
  if (WIFEXITED(status)) s.result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) s.result.signal = WTERMSIG(status);
  return std::move(s.result);
}

// Uses the test process's own PATH, with the same default as the children.
std::optional<std::string> FindProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  return FindOnPath(name, path ? path : "/usr/bin:/bin");
}

}  // namespace qztest
