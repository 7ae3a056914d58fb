// qzdialogdriver STEP...: drives another program's dialogs from outside, as
// a user would, through the system's own window calls. A Windows program of
// the test suite. Each step works on the window that the last "wait" found:
//
//   wait:TITLE          waits for a visible, enabled top-level window of that title
//   watch:ID:MS         prints each new text of control ID ("text=...") for MS
//                       milliseconds, or until the window is gone
//   click:ID            clicks button ID (BM_CLICK)
//   text:ID:TEXT        sets the text of control ID (WM_SETTEXT)
//   keys:ID:TEXT        types TEXT into control ID, a WM_CHAR a character
//   focus:ID            gives control ID the focus as a click into it does
//   press:KEYS          presses keys on the keyboard as a user does, to the
//                       window with the focus: names separated by blanks,
//                       with modifiers joined by "+" ("tab", "shift+tab",
//                       "esc", "enter", "shift+end", "ctrl+c", "delete", "x")
//   focused             prints the id of the control that has the focus
//                       ("focus=ID", 0 for none)
//   sel:ID              prints the selection of edit ID ("sel=START,END")
//   select:ID:INDEX     selects item INDEX of combo box ID, as a user's pick
//   box:ID              waits for a message box and clicks its button ID
//   owner               waits for a message box and prints the title of the
//                       window that owns it and whether that window takes
//                       input: "owner=TITLE enabled=1|0" ("owner= enabled=-"
//                       for a box without an owner)
//   gone:TITLE          waits until no window of that title is left
//   windows             prints each visible top-level window of the desktop
//                       as "window=CLASS|TITLE"
//   rects               prints the window's client area ("client=X,Y,W,H", X and
//                       Y on the screen), the scroll bar height ("gap=N") and
//                       each control's place in the client ("ID=L,T,R,B")
//   resize:W:H          gives the window a client area of W x H
//   least               prints the smallest window size that the window allows
//                       a user to drag it to (WM_GETMINMAXINFO): "least=W,H",
//                       and its size now: "size=W,H"
//
// Every wait ends after 60 s: the program then says which step failed and
// exits with status 1.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWaitLimit = 60000;
constexpr DWORD kPoll = 20;

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// A window's title as the system keeps it.
std::wstring TextOf(HWND window) {
  wchar_t buffer[4096];
  int n = GetWindowTextW(window, buffer, 4096);
  return std::wstring(buffer, size_t(n > 0 ? n : 0));
}

// A control's text as the control itself gives it (WM_GETTEXT): the system
// keeps no copy of an edit's text for other processes to read.
std::wstring ControlText(HWND control) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"";
  std::wstring text(size_t(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           5000, &copied))
    return L"";
  text.resize(size_t(copied));
  return text;
}

// The virtual key of a key's name; 0 for none.
WORD VirtualKey(const std::string& name) {
  static const struct {
    const char* name;
    WORD key;
  } keys[] = {{"tab", VK_TAB},     {"esc", VK_ESCAPE},  {"enter", VK_RETURN}, {"shift", VK_SHIFT},
              {"ctrl", VK_CONTROL}, {"alt", VK_MENU},   {"home", VK_HOME},    {"end", VK_END},
              {"left", VK_LEFT},   {"right", VK_RIGHT}, {"up", VK_UP},        {"down", VK_DOWN},
              {"pgup", VK_PRIOR},  {"pgdn", VK_NEXT},   {"delete", VK_DELETE}, {"back", VK_BACK},
              {"insert", VK_INSERT}};
  for (const auto& k : keys)
    if (name == k.name) return k.key;
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return WORD(std::toupper(static_cast<unsigned char>(name[0])));
  return 0;
}

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// Each chord ("shift+tab") pressed and released in turn, through the
// system's input queue to the foreground window's focus.
bool PressKeys(HWND window, const std::string& chords) {
  SetForegroundWindow(window);
  Sleep(100);
  size_t start = 0;
  while (start < chords.size()) {
    size_t end = chords.find(' ', start);
    if (end == std::string::npos) end = chords.size();
    std::vector<WORD> chord;
    for (size_t at = start; at < end;) {
      size_t plus = chords.find('+', at);
      if (plus == std::string::npos || plus > end) plus = end;
      WORD key = VirtualKey(chords.substr(at, plus - at));
      if (!key) return false;
      chord.push_back(key);
      at = plus + 1;
    }
    std::vector<INPUT> inputs;
    for (WORD key : chord) inputs.push_back(KeyInput(key, false));
    for (auto it = chord.rbegin(); it != chord.rend(); ++it) inputs.push_back(KeyInput(*it, true));
    if (SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size()) return false;
    Sleep(150);  // for the dialog to act on the chord before the next
    start = end + 1;
  }
  return true;
}

struct Search {
  std::wstring title;
  std::wstring className;
  HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t className[256];
  GetClassNameW(window, className, 256);
  if (!search->className.empty() && search->className != className) return TRUE;
  if (!search->title.empty() && TextOf(window) != search->title) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
  wchar_t className[256];
  if (IsWindowVisible(window) && GetClassNameW(window, className, 256))
    std::printf("window=%s|%s\n", Utf8(className).c_str(), Utf8(TextOf(window)).c_str());
  return TRUE;
}

HWND FindTopLevel(const std::wstring& title, const std::wstring& className = L"") {
  Search search{title, className};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

template <class Test>
bool WaitFor(Test test) {
  for (DWORD waited = 0; waited < kWaitLimit; waited += kPoll) {
    if (test()) return true;
    Sleep(kPoll);
  }
  return false;
}

std::wstring Wide(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size);
  return out;
}

// "verb:a:b" split at its first two colons (a text may hold more).
std::vector<std::string> Fields(const std::string& step) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (int i = 0; i < 2; ++i) {
    size_t colon = step.find(':', start);
    if (colon == std::string::npos) break;
    fields.push_back(step.substr(start, colon - start));
    start = colon + 1;
  }
  fields.push_back(step.substr(start));
  return fields;
}

bool RunStep(const std::string& step, HWND& current) {
  std::vector<std::string> f = Fields(step);
  const std::string& verb = f[0];
  if (verb == "wait" && f.size() == 2) {
    std::wstring title = Wide(f[1]);
    return WaitFor([&] {
      current = FindTopLevel(title);
      return current && IsWindowEnabled(current);
    });
  }
  if (verb == "gone" && f.size() == 2) {
    std::wstring title = Wide(f[1]);
    return WaitFor([&] { return FindTopLevel(title) == nullptr; });
  }
  if (verb == "windows") {
    EnumWindows(PrintWindow, 0);
    std::fflush(stdout);
    return true;
  }
  if (verb == "box" && f.size() == 2) {
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindTopLevel(L"", L"#32770")) != nullptr; })) return false;
    HWND button = GetDlgItem(box, std::atoi(f[1].c_str()));
    return button && PostMessageW(button, BM_CLICK, 0, 0);
  }
  if (verb == "owner" && f.size() == 1) {
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = FindTopLevel(L"", L"#32770")) != nullptr; })) return false;
    HWND owner = GetWindow(box, GW_OWNER);
    std::printf("owner=%s enabled=%s\n", owner ? Utf8(TextOf(owner)).c_str() : "",
                owner ? (IsWindowEnabled(owner) ? "1" : "0") : "-");
    std::fflush(stdout);
    return true;
  }
  if (!current || !IsWindow(current)) return false;
  if (verb == "press" && f.size() == 2) return PressKeys(current, f[1]);
  if (verb == "focused" && f.size() == 1) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(current, nullptr), &info)) return false;
    std::printf("focus=%d\n", info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0);
    std::fflush(stdout);
    return true;
  }
  if (verb == "rects") {
    RECT client;
    GetClientRect(current, &client);
    POINT origin{0, 0};
    ClientToScreen(current, &origin);
    std::printf("client=%ld,%ld,%ld,%ld\ngap=%d\n", origin.x, origin.y, client.right, client.bottom,
                GetSystemMetrics(SM_CYHSCROLL));
    for (HWND child = GetWindow(current, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT r;
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, current, reinterpret_cast<POINT*>(&r), 2);
      std::printf("%d=%ld,%ld,%ld,%ld\n", GetDlgCtrlID(child), r.left, r.top, r.right, r.bottom);
    }
    std::fflush(stdout);
    return true;
  }
  if (verb == "least") {
    MINMAXINFO info{};
    SendMessageW(current, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    RECT r;
    GetWindowRect(current, &r);
    std::printf("least=%ld,%ld\nsize=%ld,%ld\n", info.ptMinTrackSize.x, info.ptMinTrackSize.y, r.right - r.left,
                r.bottom - r.top);
    std::fflush(stdout);
    return true;
  }
  if (verb == "resize" && f.size() == 3) {
    RECT r{0, 0, std::atoi(f[1].c_str()), std::atoi(f[2].c_str())};
    AdjustWindowRectEx(&r, DWORD(GetWindowLongW(current, GWL_STYLE)), FALSE, DWORD(GetWindowLongW(current, GWL_EXSTYLE)));
    if (!SetWindowPos(current, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER)) return false;
    Sleep(200);  // the dialog lays its controls out on WM_SIZE
    return true;
  }
  HWND control = f.size() > 1 ? GetDlgItem(current, std::atoi(f[1].c_str())) : nullptr;
  if (!control) return false;
  if (verb == "click" && f.size() == 2) return PostMessageW(control, BM_CLICK, 0, 0);
  if (verb == "focus" && f.size() == 2) {
    bool posted = PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2)) &&
                  PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    Sleep(200);
    return posted;
  }
  if (verb == "sel" && f.size() == 2) {
    DWORD start = 0, end = 0;
    DWORD_PTR packed = 0;
    if (!SendMessageTimeoutW(control, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &packed)) return false;
    start = LOWORD(packed);
    end = HIWORD(packed);
    std::printf("sel=%lu,%lu\n", start, end);
    std::fflush(stdout);
    return true;
  }
  if (verb == "text" && f.size() == 3) {
    std::wstring text = Wide(f[2]);
    return SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (verb == "keys" && f.size() == 3) {
    for (wchar_t c : Wide(f[2]))
      if (!PostMessageW(control, WM_CHAR, c, 1)) return false;
    return true;
  }
  if (verb == "select" && f.size() == 3) {
    int index = std::atoi(f[2].c_str());
    if (SendMessageW(control, CB_SETCURSEL, WPARAM(index), 0) != index) return false;
    SendMessageW(current, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
    return true;
  }
  if (verb == "watch" && f.size() == 3) {
    std::wstring last = L"\x1";
    for (DWORD waited = 0, limit = DWORD(std::atol(f[2].c_str())); waited < limit && IsWindow(control);
         waited += kPoll) {
      std::wstring text = ControlText(control);
      if (text != last) std::printf("text=%s\n", Utf8(text).c_str());
      last = text;
      std::fflush(stdout);
      Sleep(kPoll);
    }
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qzdialogdriver STEP...\n");
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);
  HWND current = nullptr;
  for (int i = 1; i < argc; ++i)
    if (!RunStep(argv[i], current)) {
      std::fprintf(stderr, "qzdialogdriver: step %d (%s) failed\n", i, argv[i]);
      return 1;
    }
  return 0;
}
