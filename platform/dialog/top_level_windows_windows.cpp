// The top-level windows of the Windows desktop, in the system's z-order.
#include "platform/dialog/top_level_windows.h"
#include "platform/base/windows_api.h"

namespace win {
namespace {

::HWND Handle(TopLevelWindow window) { return reinterpret_cast<::HWND>(uintptr_t(window)); }

// Window handles are 32-bit values on every Windows.
TopLevelWindow Id(::HWND window) { return TopLevelWindow(reinterpret_cast<uintptr_t>(window)); }

// Adapts the desktop's own top-level windows to TopLevelWindowSystem by turning each
// TopLevelWindow value back into an HWND and calling the Win32 API with it.
class DesktopWindows final : public TopLevelWindowSystem {
 public:
  std::vector<TopLevelWindow> FromTop() override {
    std::vector<TopLevelWindow> windows;
    // Starts at the topmost top-level window and follows GW_HWNDNEXT until GetWindow returns null,
    // so the first element is the top of the z-order.
    for (::HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) windows.push_back(Id(w));
    return windows;
  }

  // The length is asked first and one more wide character is allocated for the terminator that
  // GetWindowTextW writes. An empty title or a failed copy gives nullopt, and only the copied
  // count is handed to native::Text.
  std::optional<std::u16string> Title(TopLevelWindow window) override {
    int length = ::GetWindowTextLengthW(Handle(window));
    if (length <= 0) return std::nullopt;
    std::wstring title(size_t(length) + 1, L'\0');
    int copied = ::GetWindowTextW(Handle(window), title.data(), length + 1);
    if (copied <= 0) return std::nullopt;
    return native::Text(title.c_str(), size_t(copied));
  }

  // SendMessageW returns once the window's procedure has handled WM_CLOSE; whether the window then
  // closes is up to that procedure.
  void RequestClose(TopLevelWindow window) override { ::SendMessageW(Handle(window), WM_CLOSE, 0, 0); }

  bool Exists(TopLevelWindow window) override { return ::IsWindow(Handle(window)) != 0; }
};

}  // namespace

std::unique_ptr<TopLevelWindowSystem> MakeDisplayWindowSystem() { return std::make_unique<DesktopWindows>(); }

}  // namespace win
