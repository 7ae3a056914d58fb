// The Win32 backend of the dialog framework: every window of the framework
// is shown as a real window of the system, created with the class, styles,
// id and place that the framework gave it from the resource script. The
// real windows' procedures hand the user's input to the framework (clicks,
// edits, selections, closing, moving and sizing, timers), and the
// framework's changes are applied to them; the edits' keys and clipboard
// commands pass the framework's subclass procedures first, so a control
// the application filters refuses what its procedure refuses.
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/text.h"
#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_template.h"
#include "platform/dialog/folder_browser.h"
#include "platform/dialog/window_object.h"
#include "platform/dialog/window_system.h"
#include "platform/base/windows_api.h"

#include <objbase.h>
#include <shlobj.h>

namespace win {
namespace {

using native::Wide;
using native::WideString;

// Class name under which the top-level windows of the framework are registered and created; each
// of them runs DialogProc.
constexpr wchar_t kDialogClass[] = L"QzDialog";
constexpr wchar_t kWindowProperty[] = L"QzWindow";
constexpr wchar_t kOriginalProcProperty[] = L"QzOriginalProc";

// A resource named by its number (MAKEINTRESOURCEW, whose types the
// layer's names would hide here).
const wchar_t* Resource(unsigned id) { return reinterpret_cast<const wchar_t*>(uintptr_t(id)); }

::HWND Native(HWND w) { return w ? static_cast<::HWND>(w->peer) : nullptr; }
// The framework window that a real window stands for, read from the property set when it was made;
// null before that property is set and after WM_NCDESTROY removes it, so messages sent during
// CreateWindowExW see no framework window.
HWND FrameworkWindow(::HWND h) { return static_cast<HWND>(::GetPropW(h, kWindowProperty)); }

// Set while the backend itself changes a real window, so that the
// notifications this causes are not reported back as the user's.
int applying = 0;
// A counter rather than a flag so that nested changes (a creation that sends WM_SETFONT, a
// geometry change that causes WM_SIZE) keep the guard up until the outermost one ends; the scope
// object lowers it again on every exit path.
struct Applying {
  Applying() { ++applying; }
  ~Applying() { --applying; }
};

// The buffer holds one more character for the terminator; a failed read copies 0 and gives an
// empty string.
std::u16string WindowText(::HWND h) {
  int length = ::GetWindowTextLengthW(h);
  std::wstring text(size_t(length) + 1, L'\0');
  int copied = ::GetWindowTextW(h, text.data(), length + 1);
  return native::Text(text.c_str(), size_t(copied > 0 ? copied : 0));
}

// The client rectangle always starts at 0,0, so its right and bottom are the width and height
// added to the corner's screen position.
RECT ClientOnScreen(::HWND h) {
  ::RECT client;
  ::GetClientRect(h, &client);
  ::POINT corner{0, 0};
  ::ClientToScreen(h, &corner);
  return RECT{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
}

// The real window rectangle of a top-level window whose client area the
// framework placed within its own frame.
::RECT TopLevelRect(HWND w) {
  // The framework's rectangle includes the frame it measured itself; its insets are removed to get
  // the client area, and AdjustWindowRectEx then grows that by the system's real frame, so the
  // client area lands where the framework placed it.
  RECT insets = FrameInsets(w->style, w->exStyle);
  ::RECT r{w->rect.left + insets.left, w->rect.top + insets.top, w->rect.right - insets.right,
           w->rect.bottom - insets.bottom};
  ::AdjustWindowRectEx(&r, w->style & ~::DWORD(WS_VISIBLE), FALSE, w->exStyle);
  return r;
}

// Caches one system font per framework font object, keyed by its address, so a font is made once
// and shared by all windows that use it.
class Fonts {
 public:
  ::HFONT Of(const FontObject* font) {
    // No font anywhere up the chain means the system's stock GUI font.
    if (!font) return static_cast<::HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    auto found = fonts_.find(font);
    if (found != fonts_.end()) return found->second;
    ::HDC screen = ::GetDC(nullptr);
    // Points in tenths to pixels: 80 tenths at 96 dots per inch gives MulDiv(80, 96, 720), i.e.
    // 11; the minus sign asks CreateFontW for that character height rather than cell height.
    int height = -::MulDiv(font->pointTenths, ::GetDeviceCaps(screen, LOGPIXELSY), 720);
    ::ReleaseDC(nullptr, screen);
    std::wstring face = WideString(font->face);
    ::HFONT made = ::CreateFontW(height, 0, 0, 0, font->weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    fonts_[font] = made;
    return made;
  }

 private:
  std::map<const FontObject*, ::HFONT> fonts_;
};

Fonts& TheFonts() {
  // Made on first use and never destroyed, so it is still there for windows handled late in the
  // process.
  static Fonts* fonts = new Fonts;
  return *fonts;
}

// The timers of the framework's windows, as thread timers of the system.
struct Timers {
  // Thread timers have no window, so the system's timer id is mapped back to the framework's
  // window and id, and the reverse map finds the system timer to restart or kill.
  std::map<UINT_PTR, std::pair<HWND, UINT_PTR>> byNative;
  std::map<std::pair<HWND, UINT_PTR>, UINT_PTR> byFramework;
};

Timers& TheTimers() {
  static Timers* timers = new Timers;
  return *timers;
}

// A system timer that is no longer in the map, having been killed, is ignored.
void CALLBACK TimerProc(::HWND, ::UINT, UINT_PTR nativeId, ::DWORD) {
  auto found = TheTimers().byNative.find(nativeId);
  if (found != TheTimers().byNative.end()) FireTimer(found->second.first, found->second.second);
}

::LRESULT CALLBACK ControlProc(::HWND h, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  // Read before anything else, so the original procedure can still be called for WM_NCDESTROY
  // after its property is removed below.
  auto original = reinterpret_cast<::WNDPROC>(::GetPropW(h, kOriginalProcProperty));
  HWND w = FrameworkWindow(h);
  if (IsUserInput(message)) {
    // Input is swallowed (0) only when a framework subclass refused it; input that arrives while
    // the backend applies its own change goes straight to the native control.
    if (w && !applying && !DeliverNativeInput(w, message, wParam, lParam)) return 0;
  } else if (message == WM_GETDLGCODE && w) {
    // The dialog manager asks which keys the control keeps from the dialog:
    // the control's own answer, as the framework's subclasses let it be.
    const ::LRESULT native = ::CallWindowProcW(original, h, message, wParam, lParam);
    // The dialog manager may pass no message; otherwise the key is rewritten for the framework
    // window so its subclasses judge it, with the native control's answer standing for the
    // class's.
    const auto* asked = reinterpret_cast<const ::MSG*>(lParam);
    MSG key;
    if (asked) key = {w, UINT(asked->message), WPARAM(asked->wParam), LPARAM(asked->lParam)};
    const LRESULT nativeCode = native;
    return ::LRESULT(QueryDialogCode(w, asked ? &key : nullptr, &nativeCode));
  } else if (message == WM_NCDESTROY) {
    ::RemovePropW(h, kWindowProperty);
    ::RemovePropW(h, kOriginalProcProperty);
    // The framework window no longer has a real one, so later changes to it are skipped.
    if (w) w->peer = nullptr;
  }
  // Everything not refused above goes on to the control's own procedure.
  return ::CallWindowProcW(original, h, message, wParam, lParam);
}

void ReportCommand(::HWND control, ::WORD code) {
  // Commands caused by the backend's own changes, or from a window the framework did not make, are
  // not reported as the user's.
  HWND w = FrameworkWindow(control);
  if (!w || applying) return;
  switch (code) {
    case BN_CLICKED:
      NotifyButtonClicked(w);
      break;
    case EN_CHANGE: {
      ::DWORD start = 0, end = 0;
      ::SendMessageW(control, EM_GETSEL, reinterpret_cast<::WPARAM>(&start), reinterpret_cast<::LPARAM>(&end));
      // The edit's new text and its caret or selection, read back after the change, go to the
      // framework together.
      NotifyEditChanged(w, WindowText(control), start, end);
      break;
    }
    case CBN_SELCHANGE:
      // CB_GETCURSEL gives -1 when nothing is selected, and that value is reported as it is.
      NotifyComboSelection(w, int(::SendMessageW(control, CB_GETCURSEL, 0, 0)));
      break;
    default:
      break;
  }
}

::LRESULT CALLBACK DialogProc(::HWND h, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  HWND w = FrameworkWindow(h);
  switch (message) {
    case WM_COMMAND:
      // A control's notification carries its window in lParam; without one the command comes from
      // the dialog manager, which IsDialogMessageW triggers for Enter and Escape.
      if (lParam) {
        ReportCommand(reinterpret_cast<::HWND>(lParam), HIWORD(wParam));
      } else if (w) {
        // Enter and Escape, as the dialog manager sends them.
        int id = LOWORD(wParam) == IDOK ? DefaultButtonId(w) : int(LOWORD(wParam));
        // IDOK becomes the default push button's id; the command goes to the framework window as a
        // click of that item, so the dialog's message table handles it like a real click.
        SendMessageW(w, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, id)));
      }
      return 0;
    case DM_GETDEFID:
      // Lets IsDialogMessageW know which button Enter should press.
      return w ? ::LRESULT(MAKELONG(DefaultButtonId(w), DC_HASDEFID)) : 0;
    case WM_CLOSE:
      if (w) NotifyCloseRequested(w);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      // Only moves the user makes on a shown window count; hidden windows and the backend's own
      // placement are not reported.
      if (w && !applying && ::IsWindowVisible(h)) NotifyClientMoved(w, ClientOnScreen(h));
      break;
    case WM_GETMINMAXINFO:
      if (w) {
        // The framework's least client size is grown by this window's real frame, since the
        // system's tracking limit is for the whole window.
        SIZE least = MinimumClientSize(w);
        ::RECT r{0, 0, least.cx, least.cy};
        ::AdjustWindowRectEx(&r, ::GetWindowLongW(h, GWL_STYLE), FALSE, ::GetWindowLongW(h, GWL_EXSTYLE));
        auto* info = reinterpret_cast<::MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
      // Static text on the dialog's own face.
      ::SetBkMode(reinterpret_cast<::HDC>(wParam), TRANSPARENT);
      // The brush paints the control's background in the same color as the dialog class's
      // background.
      return reinterpret_cast<::LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_NCDESTROY:
      ::RemovePropW(h, kWindowProperty);
      if (w) w->peer = nullptr;
      break;
    default:
      break;
  }
  // Handled messages return early; the rest, including WM_MOVE, WM_SIZE and WM_NCDESTROY, still
  // get the default handling.
  return ::DefWindowProcW(h, message, wParam, lParam);
}

void RegisterDialogClass() {
  // The static initializer runs the registration once per process, at the first top-level window.
  static bool registered = [] {
    ::WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = DialogProc;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.hCursor = ::LoadCursorW(nullptr, Resource(32512));  // IDC_ARROW
    // System color brushes are given as the color index plus one.
    c.hbrBackground = reinterpret_cast<::HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = kDialogClass;
    return ::RegisterClassExW(&c) != 0;
  }();
  (void)registered;
}

::HICON LoadIconOf(HICON icon, int size) {
  // Icons are loaded by their resource id at the size asked for; a window without an icon gets
  // none.
  if (!icon) return nullptr;
  return static_cast<::HICON>(::LoadImageW(::GetModuleHandleW(nullptr), Resource(icon->id), IMAGE_ICON,
                                           size, size, LR_DEFAULTCOLOR));
}

// The folder browser is the shell's own (SHBrowseForFolderW), run in place
// of the framework's modal loop for its window: the user's choices reach the
// framework, whose browser callback runs as usual, and the framework's
// selection and status text are shown in the shell's window.
bool browsing = false;  // the shell's own change, not to be sent back to it

std::u16string PathOf(::LPCITEMIDLIST item) {
  wchar_t path[MAX_PATH] = L"";
  // Items without a file-system path, such as virtual folders, give an empty path.
  return item && ::SHGetPathFromIDListW(item, path) ? native::Text(path) : std::u16string();
}

void ShowBrowserState(HWND w, ::HWND h, bool selection) {
  if (!w->browser) return;
  if (selection && !w->browser->selection.empty()) {
    std::wstring path = WideString(w->browser->selection);
    ::SendMessageW(h, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<::LPARAM>(path.c_str()));
  }
  std::wstring status = WideString(w->browser->statusText);
  ::SendMessageW(h, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<::LPARAM>(status.c_str()));
}

int CALLBACK BrowseCallback(::HWND h, ::UINT message, ::LPARAM parameter, ::LPARAM data) {
  HWND w = reinterpret_cast<HWND>(data);
  // The framework window may have been destroyed while the shell's window was up.
  if (!IsWindow(w)) return 0;
  if (message == BFFM_INITIALIZED) {
    // The shell's window becomes the peer, so changes the framework makes during the run reach it
    // through Changed.
    w->peer = h;
    ShowBrowserState(w, h, true);
  } else if (message == BFFM_SELCHANGED) {
    // Marks the report as the shell's own, so the framework's change of the selection is not sent
    // back to the shell.
    browsing = true;
    NotifyBrowserSelection(w, PathOf(reinterpret_cast<::LPCITEMIDLIST>(parameter)));
    browsing = false;
  }
  return 0;
}

void RunShellBrowser(HWND w) {
  ::HRESULT com = ::CoInitialize(nullptr);
  std::wstring title = WideString(w->browser->title);
  ::BROWSEINFOW info{};
  // The shell's window is owned by the framework parent's top-level window, if that has a real
  // one.
  info.hwndOwner = w->parent ? Native(TopLevelOf(w->parent)) : nullptr;
  info.lpszTitle = title.c_str();
  info.ulFlags = w->browser->info.ulFlags;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<::LPARAM>(w);
  ::LPITEMIDLIST chosen = ::SHBrowseForFolderW(&info);
  // The callback may have destroyed the framework window during the run, so it is checked again
  // before it is touched.
  if (IsWindow(w)) {
    w->peer = nullptr;
    if (chosen) {
      browsing = true;
      NotifyBrowserSelection(w, PathOf(chosen));
      browsing = false;
    }
    // The outcome reaches the framework as the dialog's OK or Cancel command, whose handlers end
    // its modal run.
    SendMessageW(w, WM_COMMAND, chosen ? IDOK : IDCANCEL, 0);
  }
  if (chosen) ::CoTaskMemFree(chosen);
  // COM is uninitialized only when this call initialized it.
  if (SUCCEEDED(com)) ::CoUninitialize();
}

class Win32Backend final : public DialogBackend {
 public:
  bool IsConsole() const override { return false; }

  SIZE DialogBaseUnits(const FontObject& font) override {
    ::HDC dc = ::GetDC(nullptr);
    ::HGDIOBJ old = ::SelectObject(dc, TheFonts().Of(&font));
    ::TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SIZE extent{};
    ::GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    // Average character width, rounded: if the 52 letters measure 364 pixels, 364 / 26 is 14 and
    // (14 + 1) / 2 gives 7.
    return {(extent.cx / 26 + 1) / 2, metrics.tmHeight};
  }

  int SystemMetric(int index) override { return ::GetSystemMetrics(index); }

  int ComboBoxHeight(const FontObject& font) override {
    ::HWND probe = ::CreateWindowExW(0, L"ComboBox", L"", CBS_DROPDOWNLIST, 0, 0, 100, 200, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
    // Without a probe window, the height is estimated from the font's height plus a margin.
    if (!probe) return DialogBaseUnits(font).cy + 8;
    ::SendMessageW(probe, WM_SETFONT, reinterpret_cast<::WPARAM>(TheFonts().Of(&font)), FALSE);
    ::RECT r;
    ::GetWindowRect(probe, &r);
    ::DestroyWindow(probe);
    // The window rectangle of a closed drop-down list gives its height in that font.
    return r.bottom - r.top;
  }

  void Created(HWND w) override {
    // The shell makes the folder browser's window only when its modal run starts.
    if (w->kind == WindowKind::folderBrowser) return;  // the shell's, made when it runs
    // Creation sends notifications (EN_CHANGE from the initial text, for instance) that must not
    // be reported as the user's.
    Applying guard;
    ::HWND h = w->style & WS_CHILD ? CreateControl(w) : CreateTopLevel(w);
    if (!h) return;
    // The property is set only after creation, so the real window's first messages are handled
    // without a framework window.
    w->peer = h;
    ::SetPropW(h, kWindowProperty, w);
    ::SendMessageW(h, WM_SETFONT, reinterpret_cast<::WPARAM>(TheFonts().Of(FontOf(w))), FALSE);
    // Controls are subclassed after the property exists, so ControlProc finds both the framework
    // window and the original procedure from their first subclassed message.
    if (w->style & WS_CHILD) {
      ::SetPropW(h, kOriginalProcProperty, reinterpret_cast<void*>(::GetWindowLongPtrW(h, GWLP_WNDPROC)));
      ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc));
      ShowItems(w);
    }
  }

  void Destroying(HWND w) override {
    Timers& timers = TheTimers();
    // Every timer of the window is killed, advancing by the iterator that erase returns.
    for (auto it = timers.byFramework.begin(); it != timers.byFramework.end();) {
      if (it->first.first == w) {
        ::KillTimer(nullptr, it->second);
        timers.byNative.erase(it->second);
        it = timers.byFramework.erase(it);
      } else {
        ++it;
      }
    }
    // DestroyWindow runs WM_NCDESTROY, which already clears the peer; the guard keeps the last
    // notifications from being reported.
    if (::HWND h = Native(w)) {
      Applying guard;
      ::DestroyWindow(h);
    }
    w->peer = nullptr;
  }

  void Changed(HWND w, WindowChange change) override {
    ::HWND h = Native(w);
    if (!h) return;
    // Every change applied here would otherwise be reported back as the user's.
    Applying guard;
    switch (change) {
      case WindowChange::text: {
        std::wstring text = WideString(w->text);
        ::SetWindowTextW(h, text.c_str());
        break;
      }
      case WindowChange::enabled:
        ::EnableWindow(h, !(w->style & WS_DISABLED));
        break;
      case WindowChange::visible:
        ShowVisibility(w, h);
        break;
      case WindowChange::geometry:
        ApplyGeometry(w, h);
        break;
      case WindowChange::font:
        ::SendMessageW(h, WM_SETFONT, reinterpret_cast<::WPARAM>(TheFonts().Of(FontOf(w))), TRUE);
        break;
      case WindowChange::icon:
        if (::HICON big = LoadIconOf(w->bigIcon, ::GetSystemMetrics(SM_CXICON)))
          ::SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<::LPARAM>(big));
        // The small icon falls back to the big one's resource, loaded at the small size.
        if (::HICON small = LoadIconOf(w->smallIcon ? w->smallIcon : w->bigIcon, ::GetSystemMetrics(SM_CXSMICON)))
          ::SendMessageW(h, WM_SETICON, ICON_SMALL, reinterpret_cast<::LPARAM>(small));
        break;
      case WindowChange::check:
        ::SendMessageW(h, BM_SETCHECK, w->check, 0);
        break;
      case WindowChange::items:
      case WindowChange::selection:
        ShowItems(w);
        break;
      case WindowChange::editSelection:
        ::SendMessageW(h, EM_SETSEL, w->selectionStart, w->selectionEnd);
        break;
      case WindowChange::browserStatus:
        ShowBrowserState(w, h, false);
        break;
      case WindowChange::browserSelection:
        // A selection the shell itself made is not sent back to it.
        if (!browsing) ShowBrowserState(w, h, true);
        break;
    }
  }

  void Redraw(HWND w, bool now) override {
    if (::HWND h = Native(w)) {
      ::InvalidateRect(h, nullptr, TRUE);
      if (now) ::UpdateWindow(h);
    }
  }

  void TimerChanged(HWND w, UINT_PTR id, UINT period) override {
    Timers& timers = TheTimers();
    auto key = std::make_pair(w, id);
    auto found = timers.byFramework.find(key);
    if (period == 0) {
      if (found != timers.byFramework.end()) {
        ::KillTimer(nullptr, found->second);
        timers.byNative.erase(found->second);
        timers.byFramework.erase(found);
      }
      return;
    }
    // Setting a running timer again restarts it with the new period.
    UINT_PTR nativeId = ::SetTimer(nullptr, found != timers.byFramework.end() ? found->second : 0, period, TimerProc);
    // When SetTimer fails the maps stay as they were, so a running timer keeps its old entry.
    if (nativeId == 0) return;
    timers.byFramework[key] = nativeId;
    timers.byNative[nativeId] = key;
  }

  void RunModalLoop(HWND dialog) override {
    if (dialog->kind == WindowKind::folderBrowser) {
      RunShellBrowser(dialog);
      return;
    }
    // The loop ends when the dialog ends or its window is gone; ModalEnded wakes GetMessageW so
    // the condition is checked again.
    while (IsWindow(dialog) && !dialog->dialog->ended) {
      ::MSG message;
      // WM_QUIT (0) or an error (-1) also ends the run.
      if (::GetMessageW(&message, nullptr, 0, 0) <= 0) break;
      ::HWND h = Native(dialog);
      if (h && ::IsDialogMessageW(h, &message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

  void ModalEnded(HWND dialog) override {
    // Posting to both the window and the thread wakes GetMessageW whichever queue it waits on.
    if (::HWND h = Native(dialog)) ::PostMessageW(h, WM_NULL, 0, 0);
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
  }

  std::u16string ClipboardText() override {
    std::u16string text;
    if (!::OpenClipboard(nullptr)) return text;
    if (::HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
      if (auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
        text = native::Text(chars);
        ::GlobalUnlock(data);
      }
    }
    ::CloseClipboard();
    return text;
  }

  void SetClipboardText(std::u16string_view text) override {
    if (!::OpenClipboard(nullptr)) return;
    ::EmptyClipboard();
    // One more character for the terminator; char16_t and wchar_t are both 16 bits on Windows, so
    // the characters copy one to one.
    if (::HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
      auto* chars = static_cast<wchar_t*>(::GlobalLock(memory));
      std::copy(text.begin(), text.end(), chars);
      chars[text.size()] = L'\0';
      ::GlobalUnlock(memory);
      // On success the system owns the memory; only a refused handle is freed here.
      if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
    }
    ::CloseClipboard();
  }

  // Needs no memory of the program's own, so that "Out of Memory!" can be
  // shown this way too.
  int ShowMessageBox(const MessageBoxRequest& request) override {
    // A box asked for by another thread (the worker) has no owner there.
    ::HWND owner = Native(request.owner ? TopLevelOf(request.owner) : nullptr);
    // A window of another thread cannot own the box, so it goes without an owner.
    if (owner && ::GetWindowThreadProcessId(owner, nullptr) != ::GetCurrentThreadId()) owner = nullptr;
    return ::MessageBoxW(owner, Wide(request.text.c_str()), Wide(request.caption.c_str()), request.type);
  }

 private:
  static const FontObject* FontOf(HWND w) {
    // Walks up from the window through its parents until one has a font, stopping at the first
    // top-level window; null there means the stock GUI font.
    for (HWND at = w; at; at = at->parent) {
      if (at->font) return at->font;
      if (!(at->style & WS_CHILD)) break;
    }
    return nullptr;
  }

  static ::HWND CreateTopLevel(HWND w) {
    RegisterDialogClass();
    ::RECT r = TopLevelRect(w);
    std::wstring title = WideString(w->text);
    ::HWND owner = w->parent ? Native(TopLevelOf(w->parent)) : nullptr;
    // Created hidden; ShowVisibility shows it once the framework asks.
    return ::CreateWindowExW(w->exStyle, kDialogClass, title.c_str(), w->style & ~::DWORD(WS_VISIBLE), r.left, r.top,
                             r.right - r.left, r.bottom - r.top, owner, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  }

  static ::HWND CreateControl(HWND w) {
    ::HWND parent = Native(w->parent);
    if (!parent) return nullptr;
    std::wstring className = WideString(w->className), text = WideString(w->text);
    // For a child, the control's id is passed in the menu parameter.
    int height = w->rect.Height();
    // A drop-down list's window holds its list too.
    if (w->kind == WindowKind::comboBox && w->droppedHeight > height) height = w->droppedHeight;
    return ::CreateWindowExW(w->exStyle, className.c_str(), text.c_str(), w->style, w->rect.left, w->rect.top,
                             w->rect.Width(), height, parent, reinterpret_cast<::HMENU>(intptr_t(w->id)),
                             ::GetModuleHandleW(nullptr), nullptr);
  }

  static void ShowItems(HWND w) {
    if (w->kind != WindowKind::comboBox) return;
    ::HWND h = Native(w);
    ::SendMessageW(h, CB_RESETCONTENT, 0, 0);
    // The list is rebuilt from the framework's items, then the selection is set; a selection of -1
    // leaves none.
    for (const std::u16string& item : w->items) {
      std::wstring text = WideString(item);
      ::SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<::LPARAM>(text.c_str()));
    }
    ::SendMessageW(h, CB_SETCURSEL, ::WPARAM(w->selection), 0);
  }

  static void ShowVisibility(HWND w, ::HWND h) {
    bool visible = w->style & WS_VISIBLE;
    // Only a modal top-level dialog with a parent disables and re-enables its owner's top-level
    // window.
    if (!(w->style & WS_CHILD) && w->dialog && w->dialog->modal && w->parent) {
      // A modal dialog keeps its owner from input while it shows, as
      // DialogBox does.
      if (::HWND owner = Native(TopLevelOf(w->parent))) ::EnableWindow(owner, !visible);
    }
    ::ShowWindow(h, visible ? SW_SHOW : SW_HIDE);
  }

  static void ApplyGeometry(HWND w, ::HWND h) {
    if (w->style & WS_CHILD) {
      int height = w->rect.Height();
      if (w->kind == WindowKind::comboBox && w->droppedHeight > height) height = w->droppedHeight;
      ::SetWindowPos(h, nullptr, w->rect.left, w->rect.top, w->rect.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      ::RECT r = TopLevelRect(w);
      ::SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
};

std::shared_ptr<DialogBackend> CreateWin32Backend(int&, char**) {
  // One backend for the process, made at the first call and never freed; every call returns a copy
  // of the same pointer, and the arguments are not used.
  static std::shared_ptr<DialogBackend>* backend = new std::shared_ptr<DialogBackend>(std::make_shared<Win32Backend>());
  return *backend;
}

}  // namespace

// The factory that ChooseBackend and AfxWinMain take for the window system.
BackendFactory WindowSystemBackend() { return CreateWin32Backend; }

}  // namespace win
