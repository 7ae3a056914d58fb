// Window objects: creation and destruction, messages and window procedures,
// properties, texts, enabling and visibility.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "platform/base/text.h"
#include "platform/dialog/dialog_backend.h"
#include "platform/dialog/dialog_framework.h"
#include "platform/dialog/folder_browser.h"
#include "platform/dialog/window_internal.h"

namespace win {
namespace {

// Holds every live window object, so a handle can be checked before it is dereferenced. topLevels
// lists the non-child windows and is searched for owned windows when a window is destroyed.
struct Registry {
  std::unordered_set<HWND> windows;
  std::vector<HWND> topLevels;  // the most recently created first
};

// The registry is created on first use and its pointer is never released.
Registry& Windows() {
  static Registry* r = new Registry;
  return *r;
}

// An HWND is the WindowObject pointer itself, so Object only filters: it passes a handle through
// unless IsWindow rejects it, which includes a window whose destruction has begun.
WindowObject* Object(HWND window) { return IsWindow(window) ? window : nullptr; }

}  // namespace

namespace detail {

// Names are compared ASCII case-insensitively, so "Button" finds "button". The result points into
// a static table, or is null for an unknown class.
const WindowClass* FindWindowClass(std::u16string_view name) {
  struct Named {
    std::u16string_view name;
    WindowClass cls;
  };
  static const Named classes[] = {
      {u"button", {WindowKind::button, ButtonProc}},          {u"edit", {WindowKind::edit, EditProc}},
      {u"static", {WindowKind::staticText, StaticProc}},      {u"combobox", {WindowKind::comboBox, ComboBoxProc}},
      {u"scrollbar", {WindowKind::scrollBar, ScrollBarProc}},
  };
  for (const Named& n : classes)
    if (EqualsNoCaseAscii(n.name, name)) return &n.cls;
  return nullptr;
}

// Builds and registers a window object without sending it any message. classProc keeps the class
// procedure even after a subclass replaces proc. prepare runs before the window is registered and
// before the backend's Created sees it. A child is appended to its parent's children, so parent
// must be a live window; a top-level window goes to the front of topLevels.
HWND NewWindow(WindowKind kind, std::u16string_view className, std::u16string_view text, DWORD style, DWORD exStyle,
               RECT rect, HWND parent, int id, WNDPROC procedure, const std::function<void(WindowObject&)>& prepare) {
  auto* w = new WindowObject;
  w->kind = kind;
  w->className = className;
  w->text = text;
  w->style = style;
  w->exStyle = exStyle;
  w->id = id;
  w->parent = parent;
  w->rect = rect;
  w->proc = procedure;
  w->classProc = procedure;
  if (prepare) prepare(*w);
  Registry& r = Windows();
  r.windows.insert(w);
  if (style & WS_CHILD)
    parent->children.push_back(w);
  else
    r.topLevels.insert(r.topLevels.begin(), w);
  ActiveBackend().Created(w);
  return w;
}

// Identical text returns early, so no change reaches the backend. For an edit, new text resets the
// selection to 0..0 and drops the undo state.
void StoreText(HWND window, std::u16string_view text) {
  if (window->text == text) return;
  window->text = text;
  if (window->kind == WindowKind::edit) {
    window->selectionStart = window->selectionEnd = 0;
    window->hasUndo = false;
  }
  ActiveBackend().Changed(window, WindowChange::text);
}

// For example, id 1001 with EN_CHANGE gives wParam 0x030003E9, and the control's handle goes in
// lParam. Top-level windows and controls whose parent is gone notify no one.
void NotifyParent(HWND control, WORD code) {
  HWND parent = control->parent;
  if (!(control->style & WS_CHILD) || !IsWindow(parent)) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(control->id), code), reinterpret_cast<LPARAM>(control));
}

}  // namespace detail

// Climbs parent links while the window is a live child. It returns the first non-child, or the
// handle where the chain breaks, which may be null or dead.
HWND TopLevelOf(HWND window) {
  while (IsWindow(window) && (window->style & WS_CHILD)) window = window->parent;
  return window;
}

// A window still in the registry but already marked destroying counts as gone, so messages sent to
// it after that point are dropped.
BOOL IsWindow(HWND window) {
  if (!window) return FALSE;
  const Registry& r = Windows();
  return r.windows.count(window) != 0 && !window->destroying;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = Object(window);
  if (!w || !w->proc) return 0;
  return w->proc(window, message, wParam, lParam);
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!procedure) return 0;
  return procedure(window, message, wParam, lParam);
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = Object(window);
  if (!w) return 0;
  switch (message) {
    case WM_SETTEXT:
      // lParam is a null-terminated char16_t string; a null lParam stores the empty text.
      detail::StoreText(w, lParam ? std::u16string_view(reinterpret_cast<const char16_t*>(lParam)) : u"");
      return TRUE;
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      // wParam is the buffer size in characters, terminator included. At most wParam-1 characters
      // are copied and their count is returned: text "Hello" with wParam 4 copies "Hel" and
      // returns 3.
      if (!buffer || wParam == 0) return 0;
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::copy_n(w->text.data(), n, buffer);
      buffer[n] = u'\0';
      return LRESULT(n);
    }
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      ActiveBackend().Changed(w, WindowChange::font);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    case WM_GETDLGCODE:
      // nativeDialogCode is set only while QueryDialogCode's send runs; at any other time the
      // default answer is 0.
      return w->nativeDialogCode ? *w->nativeDialogCode : 0;
    case WM_SETICON: {
      HICON icon = reinterpret_cast<HICON>(lParam);
      // ICON_BIG selects the big slot and any other wParam the small one. The previous icon of
      // that slot is returned.
      HICON& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
      HICON previous = slot;
      slot = icon;
      ActiveBackend().Changed(w, WindowChange::icon);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_CLOSE:
      // By default a close destroys the window; a procedure that handles WM_CLOSE itself can keep
      // it.
      DestroyWindow(w);
      return 0;
    default:
      return 0;
  }
}

// An unknown index gives 0, the same as a dead handle.
LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  WindowObject* w = Object(window);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return LONG_PTR(w->style);
    case GWL_EXSTYLE:
      return LONG_PTR(w->exStyle);
    case GWLP_USERDATA:
      return w->userData;
    default:
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  WindowObject* w = Object(window);
  if (!w) return 0;
  // The old value is read before it is replaced, so a caller can keep the previous WNDPROC when
  // subclassing. An unknown index returns 0 and changes nothing.
  LONG_PTR previous = GetWindowLongPtrW(window, index);
  switch (index) {
    case GWLP_WNDPROC:
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_ID:
      w->id = int(value);
      break;
    case GWL_STYLE:
      w->style = DWORD(value);
      // A new style may flip WS_DISABLED and WS_VISIBLE at once, so the backend hears of both.
      // Unlike ShowWindow, no WM_SHOWWINDOW is sent.
      ActiveBackend().Changed(w, WindowChange::enabled);
      ActiveBackend().Changed(w, WindowChange::visible);
      break;
    case GWL_EXSTYLE:
      w->exStyle = DWORD(value);
      break;
    case GWLP_USERDATA:
      w->userData = value;
      break;
    default:
      return 0;
  }
  return previous;
}

// A name that is already set, compared ASCII case-insensitively, has its data replaced in place;
// any other name is appended. The data pointer is stored as given.
BOOL SetPropW(HWND window, std::u16string_view name, void* data) {
  WindowObject* w = Object(window);
  if (!w) return FALSE;
  for (auto& [key, value] : w->properties) {
    if (EqualsNoCaseAscii(key, name)) {
      value = data;
      return TRUE;
    }
  }
  w->properties.emplace_back(std::u16string(name), data);
  return TRUE;
}

void* GetPropW(HWND window, std::u16string_view name) {
  // Properties stay readable while WM_DESTROY runs, as subclasses need them then.
  if (!window || !Windows().windows.count(window)) return nullptr;
  for (const auto& [key, value] : window->properties)
    if (EqualsNoCaseAscii(key, name)) return value;
  return nullptr;
}

void* RemovePropW(HWND window, std::u16string_view name) {
  // Checks the registry directly rather than IsWindow, so properties can also be removed while
  // WM_DESTROY runs.
  if (!window || !Windows().windows.count(window)) return nullptr;
  auto& props = window->properties;
  for (auto it = props.begin(); it != props.end(); ++it) {
    if (EqualsNoCaseAscii(it->first, name)) {
      void* data = it->second;
      props.erase(it);
      return data;
    }
  }
  return nullptr;
}

HWND CreateWindowExW(DWORD exStyle, std::u16string_view className, std::u16string_view text, DWORD style, int x, int y,
                     int width, int height, HWND parent, int id) {
  const detail::WindowClass* cls = detail::FindWindowClass(className);
  if (!cls) return nullptr;
  // A child needs a live parent; an unknown class also gives null.
  if ((style & WS_CHILD) && !IsWindow(parent)) return nullptr;
  RECT rect{x, y, x + width, y + height};
  if (cls->kind == WindowKind::comboBox) {
    // The template's height is that of the opened list; the window keeps
    // the closed height, which the font decides.
    HFONT font = parent ? reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr;
    FontObject fallback;
    rect.bottom = rect.top + ActiveBackend().ComboBoxHeight(font ? *font : fallback);
  }
  HWND w = detail::NewWindow(cls->kind, className, text, style, exStyle, rect, parent, id, cls->procedure);
  // droppedHeight takes the requested height before WM_CREATE is sent.
  if (cls->kind == WindowKind::comboBox) w->droppedHeight = height;
  // WM_CREATE follows registration and the backend's Created, so the procedure can already use the
  // handle. Its result is ignored.
  SendMessageW(w, WM_CREATE, 0, 0);
  return w;
}

// WM_DESTROY reaches the window while it is still live, then its children and owned windows are
// destroyed, all before the object is marked destroying. The lists are copied because each nested
// DestroyWindow edits them.
BOOL DestroyWindow(HWND window) {
  WindowObject* w = Object(window);
  if (!w) return FALSE;
  SendMessageW(w, WM_DESTROY, 0, 0);
  std::vector<HWND> children = w->children;
  for (HWND child : children) DestroyWindow(child);
  // Top-level windows that this one owns go with it.
  std::vector<HWND> owned;
  for (HWND top : Windows().topLevels)
    if (top->parent == w) owned.push_back(top);
  for (HWND o : owned) DestroyWindow(o);
  // A WM_DESTROY handler or a nested teardown may already have destroyed this window; then nothing
  // more is done to it.
  if (!IsWindow(w)) return TRUE;
  w->destroying = true;
  detail::KillWindowTimers(w);
  ActiveBackend().Destroying(w);
  if (w->permanent) w->permanent->m_hWnd = nullptr;
  Registry& r = Windows();
  if (w->style & WS_CHILD) {
    // A registry check rather than IsWindow, because a parent that is being destroyed still owns
    // its children list.
    if (Windows().windows.count(w->parent)) {
      auto& siblings = w->parent->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
  } else {
    r.topLevels.erase(std::remove(r.topLevels.begin(), r.topLevels.end(), w), r.topLevels.end());
  }
  r.windows.erase(w);
  delete w;
  return TRUE;
}

HWND GetParent(HWND window) {
  WindowObject* w = Object(window);
  return w ? w->parent : nullptr;
}

// Only direct children are searched, and the first match wins when ids repeat.
HWND GetDlgItem(HWND dialog, int id) {
  WindowObject* w = Object(dialog);
  if (!w) return nullptr;
  for (HWND child : w->children)
    if (child->id == id) return child;
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  WindowObject* w = Object(window);
  return w ? w->id : 0;
}

BOOL SetWindowTextW(HWND window, std::u16string_view text) {
  if (!IsWindow(window)) return FALSE;
  // The copy gives WM_SETTEXT a null-terminated string, which a string_view does not guarantee.
  std::u16string copy(text);
  return BOOL(SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())));
}

std::u16string GetWindowTextW(HWND window) {
  if (!IsWindow(window)) return {};
  size_t length = size_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::u16string text(length + 1, u'\0');
  size_t copied = size_t(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  // Trimming to the smaller of copied and length keeps the zero padding out when a procedure
  // reports fewer characters.
  text.resize(std::min(copied, length));
  return text;
}

BOOL SetDlgItemTextW(HWND dialog, int id, std::u16string_view text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

std::u16string GetDlgItemTextW(HWND dialog, int id) { return GetWindowTextW(GetDlgItem(dialog, id)); }

BOOL EnableWindow(HWND window, BOOL enable) {
  WindowObject* w = Object(window);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable)
    w->style &= ~DWORD(WS_DISABLED);
  else
    w->style |= WS_DISABLED;
  // The backend hears only of a real change; the return value is the old disabled state.
  if (wasDisabled != !enable) ActiveBackend().Changed(w, WindowChange::enabled);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  WindowObject* w = Object(window);
  return w && !(w->style & WS_DISABLED);
}

BOOL ShowWindow(HWND window, int command) {
  WindowObject* w = Object(window);
  if (!w) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  // Any command other than SW_HIDE shows the window. When nothing changes, neither WM_SHOWWINDOW
  // nor a backend notice follows.
  if (show == bool(wasVisible)) return wasVisible;
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~DWORD(WS_VISIBLE);
  SendMessageW(w, WM_SHOWWINDOW, show, 0);
  ActiveBackend().Changed(w, WindowChange::visible);
  return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
  // Each window up the chain of children must carry WS_VISIBLE; the first top-level window ends
  // the walk with TRUE. A dead parent gives FALSE.
  for (WindowObject* w = Object(window); w; w = (w->style & WS_CHILD) ? Object(w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
  }
  return FALSE;
}

// Every child with an id in firstId..lastId gets BM_SETCHECK, checked only where the id equals
// checkId, so a checkId outside the range unchecks them all.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  WindowObject* w = Object(dialog);
  if (!w) return FALSE;
  for (HWND child : w->children) {
    if (child->id < firstId || child->id > lastId) continue;
    SendMessageW(child, BM_SETCHECK, child->id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  return item ? UINT(SendMessageW(item, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

// Returns whether nativeDefault was set during the send. If the control was destroyed meanwhile,
// it returns false without touching the freed object.
bool DeliverNativeInput(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = Object(control);
  if (!w) return false;
  w->nativeInput = true;
  w->nativeDefault = false;
  SendMessageW(control, message, wParam, lParam);
  if (!IsWindow(control)) return false;
  bool reached = w->nativeDefault;
  w->nativeInput = false;
  w->nativeDefault = false;
  return reached;
}

LRESULT QueryDialogCode(HWND control, const MSG* message, const LRESULT* nativeCode) {
  WindowObject* w = Object(control);
  if (!w) return 0;
  // The pointer is valid only for this call and is cleared afterwards unless the control is gone.
  w->nativeDialogCode = nativeCode;
  LRESULT code = SendMessageW(control, WM_GETDLGCODE, message ? message->wParam : 0, reinterpret_cast<LPARAM>(message));
  if (IsWindow(control)) w->nativeDialogCode = nullptr;
  return code;
}

// Selection bounds are clamped to the new text: 10,10 on "abc" become 3,3. EN_CHANGE goes out only
// when the text differs, and no backend change is reported.
void NotifyEditChanged(HWND edit, std::u16string_view text, size_t selectionStart, size_t selectionEnd) {
  WindowObject* w = Object(edit);
  if (!w) return;
  bool changed = w->text != text;
  w->text = text;
  w->selectionStart = std::min(selectionStart, w->text.size());
  w->selectionEnd = std::min(selectionEnd, w->text.size());
  if (changed) detail::NotifyParent(edit, EN_CHANGE);
}

// An index outside the items is ignored; the same index again still sends CBN_SELCHANGE.
void NotifyComboSelection(HWND combo, int index) {
  WindowObject* w = Object(combo);
  if (!w || index < 0 || size_t(index) >= w->items.size()) return;
  w->selection = index;
  detail::NotifyParent(combo, CBN_SELCHANGE);
}

// Goes through BM_CLICK so that the button's own procedure performs the click.
void NotifyButtonClicked(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

// A disabled window ignores the request.
void NotifyCloseRequested(HWND window) {
  if (IsWindow(window) && IsWindowEnabled(window)) SendMessageW(window, WM_CLOSE, 0, 0);
}

// The first child button of type BS_DEFPUSHBUTTON gives its id; without one, or for a dead dialog,
// IDOK.
int DefaultButtonId(HWND dialog) {
  WindowObject* w = Object(dialog);
  if (!w) return IDOK;
  for (HWND child : w->children)
    if (child->kind == WindowKind::button && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return child->id;
  return IDOK;
}

HFONT CreatePointFont(int pointTenths, std::u16string_view face) {
  // An empty face or a non-positive size gives null; the weight stays at 400. The caller frees the
  // font with DeleteObject.
  if (face.empty() || pointTenths <= 0) return nullptr;
  auto* font = new FontObject;
  font->face = face;
  font->pointTenths = pointTenths;
  return font;
}

BOOL DeleteObject(HFONT font) {
  delete font;
  // Returns FALSE for a null font.
  return font != nullptr;
}

}  // namespace win
