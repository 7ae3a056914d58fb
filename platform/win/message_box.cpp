#include "platform/win/message_box.h"

#include <cstdio>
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

}  // namespace win
