#include "platform/win/message_box.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/base/console.h"
#include "platform/base/text.h"
#include "platform/host/host_process.h"

namespace win {
namespace {

std::mutex& HandlerMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

MessageBoxHandler& Handler() {
  static MessageBoxHandler* h = new MessageBoxHandler;
  return *h;
}

// "Out of Memory!" as PrepareOutOfMemoryMessage made it: the request for a
// backend and the console's line.
std::atomic<bool> gOutOfMemoryReady{false};
MessageBoxRequest* gOutOfMemoryRequest = nullptr;  // kept to the end
char gOutOfMemoryLine[512];

std::mutex& OutOfMemoryMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

int DefaultAnswer(unsigned type) {
  if ((type & 0xF) != MB_YESNO) return IDOK;
  return (type & MB_DEFBUTTON2) ? IDNO : IDYES;
}

}  // namespace

int ConsoleMessageBox(const MessageBoxRequest& r) {
  std::string text = WideToUtf8(r.text);
  std::string shown = "[" + WideToUtf8(r.caption) + "] ";
  for (char c : text)
    if (c != '\r') shown.push_back(c);
  shown += '\n';
  bool question = (r.type & 0xF) == MB_YESNO;
  std::lock_guard lock(ConsoleMutex());
  WriteConsoleText(shown, true);
  if (!question) return IDOK;
  int answer = DefaultAnswer(r.type);
  if (!host::InputIsTerminal()) {
    WriteConsoleText(std::string("  (no terminal: answered ") + (answer == IDYES ? "Yes" : "No") + ")\n", true);
    return answer;
  }
  WriteConsoleText(std::string("  Yes or No? [") + (answer == IDYES ? "Y/n" : "y/N") + "] ", true);
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) return answer;
  if (line[0] == 'y' || line[0] == 'Y') return IDYES;
  if (line[0] == 'n' || line[0] == 'N') return IDNO;
  return answer;
}

int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, unsigned type) {
  MessageBoxRequest request{owner, std::u16string(text), std::u16string(caption), type};
  MessageBoxHandler handler;
  {
    std::lock_guard lock(HandlerMutex());
    handler = Handler();
  }
  return handler ? handler(request) : ConsoleMessageBox(request);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(HandlerMutex());
  Handler() = std::move(handler);
}

void PrepareOutOfMemoryMessage(std::u16string_view caption) {
  // What showing it takes, made now: the locks and the handler's storage.
  (void)ConsoleMutex();
  (void)HandlerMutex();
  (void)Handler();
  std::string line = "[";  // appended piece by piece: GCC 12's -Wrestrict at -O3 on a string sum
  line += WideToUtf8(caption);
  line += "] Out of Memory!\n";
  std::lock_guard lock(OutOfMemoryMutex());
  if (!gOutOfMemoryRequest)
    gOutOfMemoryRequest = new MessageBoxRequest{nullptr, u"Out of Memory!", {}, MB_OK | MB_ICONWARNING};
  gOutOfMemoryRequest->caption = caption;
  if (line.size() >= sizeof gOutOfMemoryLine) line = "Out of Memory!\n";
  std::memcpy(gOutOfMemoryLine, line.c_str(), line.size() + 1);
  gOutOfMemoryReady = true;
}

void ShowOutOfMemoryMessage() noexcept {
  if (!gOutOfMemoryReady) {
    std::fputs("Out of Memory!\n", stderr);
    std::fflush(stderr);
    return;
  }
  std::lock_guard lock(OutOfMemoryMutex());
  try {
    // A handler that keeps its functor within the function object is
    // copied without memory; one that does not is not reached.
    MessageBoxHandler handler;
    {
      std::lock_guard handlerLock(HandlerMutex());
      handler = Handler();
    }
    if (handler) {
      handler(*gOutOfMemoryRequest);
      return;
    }
  } catch (...) {
  }
  std::lock_guard consoleLock(ConsoleMutex());
  std::fputs(gOutOfMemoryLine, stderr);
  std::fflush(stderr);
}

}  // namespace win
