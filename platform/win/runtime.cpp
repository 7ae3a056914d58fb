/*
 * Holds the process-wide application title and an optional sleep hook behind one mutex, and ends
 * the process. The title is worked out on first request from the executable's file name. Whenever
 * the title is set or first worked out, the out-of-memory message is prepared, so ExitOutOfMemory
 * can run without allocating. ExitProcess removes the private temporary folder, flushes output
 * under the console mutex, and exits without running destructors.
 */
#include "platform/win/runtime.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/base/console.h"
#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/host/host_process.h"
#include "platform/win/message_box.h"

namespace win {
namespace {

struct RuntimeState {
  std::mutex mutex;
  std::u16string title;
  SleepHook sleepHook;
};

RuntimeState& State() {
  // The state is never freed, so it stays usable from any thread until the process ends.
  static RuntimeState* s = new RuntimeState;
  return *s;
}

std::u16string TitleFromExecutable() {
  std::string path = host::ExecutablePath();
  if (path.empty()) path = "setup";
  // With no separator, npos + 1 is 0 and the whole path is kept. "/opt/x/setup.bin" gives "setup",
  // and in a name like ".cfg" the leading dot is not cut.
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return Utf8ToWide(name);
}

}  // namespace

std::u16string ApplicationTitle() {
  RuntimeState& s = State();
  std::u16string title;
  {
    std::lock_guard lock(s.mutex);
    if (!s.title.empty()) return s.title;
    title = s.title = TitleFromExecutable();
  }
  PrepareOutOfMemoryMessage(title);
  return title;
}

void SetApplicationTitle(std::u16string_view title) {
  {
    RuntimeState& s = State();
    std::lock_guard lock(s.mutex);
    s.title = title;
  }
  PrepareOutOfMemoryMessage(title);
}

void Sleep(unsigned milliseconds) {
  SleepHook hook;
  {
    RuntimeState& s = State();
    std::lock_guard lock(s.mutex);
    // The hook is copied under the lock and called outside it, so a hook that calls SetSleepHook
    // or Sleep does not deadlock.
    hook = s.sleepHook;
  }
  if (hook) {
    hook(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetSleepHook(SleepHook hook) {
  RuntimeState& s = State();
  std::lock_guard lock(s.mutex);
  s.sleepHook = std::move(hook);
}

void ExitProcess(int status) {
  // Out of memory, the folder stays (only administrators may open it): the
  // process ends all the same, with its own status.
  try {
    RemovePrivateTemporaryFolder();
  } catch (...) {
  }
  {
    std::lock_guard lock(ConsoleMutex());
    std::fflush(stdout);
    std::fflush(stderr);
  }
  host::ExitNow(status);
}

void ExitOutOfMemory() {
  ShowOutOfMemoryMessage();
  ExitProcess(-1);
}

}  // namespace win
