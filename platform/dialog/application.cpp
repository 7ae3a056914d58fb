// The application object and the framework's entry.
#include <cstdlib>
#include <mutex>
#include <new>
#include <string_view>

#include "platform/base/text.h"
#include "platform/dialog/dialog_framework.h"
#include "platform/host/host_process.h"
#include "platform/win/message_box.h"
#include "platform/win/runtime.h"

namespace win {
namespace {

// The single application object, registered by the CWinApp constructor. It is null before one
// exists and after it is destroyed.
CWinApp*& TheApp() {
  static CWinApp* app = nullptr;
  return app;
}

struct Hint {
  std::mutex mutex;
  std::u16string text;
};

// Allocated once and never freed, so threads still reading the hint during shutdown never touch a
// destroyed object.
Hint& TheHint() {
  static Hint* hint = new Hint;
  return *hint;
}

// An unset variable and a set-but-empty one both count as absent.
bool HasEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// One argument as Windows' command-line parser reads it back.
void AppendQuoted(std::u16string& line, std::u16string_view argument) {
  // A plain argument goes in unquoted. An empty one must be quoted, or it would vanish when the
  // line is parsed back.
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos) {
    line += argument;
    return;
  }
  line += u'"';
  // Backslashes matter only right before a quote. A run of n backslashes before a quote becomes
  // 2n+1 backslashes, which escapes the quote, so one backslash then a quote becomes three
  // backslashes and the quote; a run elsewhere stays as it is.
  size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, u'\\');
    backslashes = 0;
    line += c;
  }
  // A run at the end is doubled so it does not escape the closing quote.
  line.append(backslashes * 2, u'\\');
  line += u'"';
}

}  // namespace

CWinApp::CWinApp(const char16_t*) { TheApp() = this; }

CWinApp::~CWinApp() {
  // Clears the registration only if no newer application has replaced it.
  if (TheApp() == this) TheApp() = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return TheApp(); }

int AfxMessageBox(std::u16string_view text, UINT type) {
  HWND owner = nullptr;
  // Only the application's own thread may look at its windows.
  if (CWinApp* app = AfxGetApp(); app && app->IsApplicationThread() && app->m_pMainWnd)
    owner = app->m_pMainWnd->GetSafeHwnd();
  return MessageBox(owner, text, ApplicationTitle(), type);
}

void SetUnattendedHint(std::u16string_view hint) {
  Hint& h = TheHint();
  std::lock_guard lock(h.mutex);
  h.text = hint;
}

std::u16string UnattendedHint() {
  Hint& h = TheHint();
  std::lock_guard lock(h.mutex);
  return h.text;
}

// Rebuilds a Windows-style command-line tail from argv, skipping the program name. The arguments a
// b and c become the quoted "a b", a space, then c.
std::u16string CommandLineTail(int argc, const char* const* argv) {
  std::u16string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += u' ';
    AppendQuoted(tail, Utf8ToWide(argv[i]));
  }
  return tail;
}

std::shared_ptr<DialogBackend> ChooseBackend(int& argc, char** argv, BackendFactory windowSystem) {
  const char* ui = std::getenv("QZ_UI");
  std::string_view choice = ui ? ui : "";
  // A window backend is tried unless QZ_UI is "console", and only when the host has a window
  // system or QZ_UI asks for "qt". A factory that returns null falls through to the console
  // backend.
  if (choice != "console" && (host::WindowSystemAvailable() || choice == "qt") && windowSystem)
    if (std::shared_ptr<DialogBackend> backend = windowSystem(argc, argv)) return backend;
  if (HasEnvironment("QZ_VIRTUAL_TIME")) {
    // Tests of whole runs: timers and pauses pass at once.
    SetSleepHook([](unsigned) {});
    return CreateConsoleBackend({.virtualTime = true});
  }
  return CreateConsoleBackend();
}

void AfxWinMain(int argc, char** argv, BackendFactory windowSystem) {
  std::shared_ptr<DialogBackend> backend = ChooseBackend(argc, argv, windowSystem);
  SetDialogBackend(backend);
  if (!backend->IsConsole())
    SetMessageBoxHandler([b = backend.get()](const MessageBoxRequest& r) { return b->ShowMessageBox(r); });
  PrepareOutOfMemoryMessage(ApplicationTitle());
  int status = 0;
  if (CWinApp* app = AfxGetApp()) {
    try {
      // The host's own command-line tail is used when it has one; re-quoting argv is only the
      // fallback.
      app->m_lpCmdLine = host::SystemCommandLineTail().value_or(CommandLineTail(argc, argv));
      // This framework runs no message loop of its own: every program of it
      // does its work in the start-up hook.
      app->InitInstance();
      status = app->ExitInstance();
    } catch (const std::bad_alloc&) {
      // Running out of memory anywhere in start-up or the program's work ends the process through
      // the prepared out-of-memory message.
      ExitOutOfMemory();
    }
  }
  // Ends the process with ExitInstance's status, or 0 when no application was registered.
  ExitProcess(status);
}

}  // namespace win
