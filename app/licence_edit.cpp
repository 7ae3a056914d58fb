#include "app/licence_edit.h"

namespace qz {
namespace {

// The Ctrl+C character (and, for key messages, the Ctrl+Break key).
constexpr win::WPARAM kCopyCharacter = 3;
// The Ctrl+A character: select all.
constexpr win::WPARAM kSelectAllCharacter = 1;

win::WNDPROC PreviousProcedure(win::HWND window) {
  return reinterpret_cast<win::WNDPROC>(win::GetPropW(window, kOldProcedureProperty));
}

// Page Up and Down, End, Home and the arrows: they move the caret (with
// Shift the selection) and scroll, and change no text.
bool IsReadingKey(win::WPARAM key) { return key >= win::VK_PRIOR && key <= win::VK_DOWN; }

}  // namespace

win::LRESULT LicenceEditProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  win::WNDPROC previous = PreviousProcedure(window);
  switch (message) {
    case win::WM_CUT:
    case win::WM_PASTE:
      return 0;
    case win::WM_GETDLGCODE: {
      // A multi-line edit keeps every key from the dialog, and would keep a
      // keyboard user in the agreement: Tab, Shift+Tab, Escape and Enter act
      // on the dialog as they do from any other control.
      win::LRESULT code = previous ? win::CallWindowProcW(previous, window, message, wParam, lParam)
                                   : win::DefWindowProcW(window, message, wParam, lParam);
      return code & ~(win::DLGC_WANTALLKEYS | win::DLGC_WANTTAB);
    }
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
      if (wParam != kCopyCharacter && !IsReadingKey(wParam)) return 0;
      break;
    case win::WM_CHAR:
      // The whole value is compared: characters such as U+0103 share the
      // low byte of Ctrl+C and would otherwise be typed into the text.
      if (wParam != kCopyCharacter && wParam != kSelectAllCharacter) return 0;
      break;
    case win::WM_DESTROY:
      win::RemovePropW(window, kOldProcedureProperty);
      if (previous) win::SetWindowLongPtrW(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(previous));
      break;
    default:
      break;
  }
  if (!previous) return win::DefWindowProcW(window, message, wParam, lParam);
  return win::CallWindowProcW(previous, window, message, wParam, lParam);
}

void SubclassLicenceEdit(win::HWND edit) {
  if (!win::IsWindow(edit)) return;
  auto current = reinterpret_cast<void*>(win::GetWindowLongPtrW(edit, win::GWLP_WNDPROC));
  win::SetPropW(edit, kOldProcedureProperty, current);
  win::SetWindowLongPtrW(edit, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&LicenceEditProc));
}

}  // namespace qz
