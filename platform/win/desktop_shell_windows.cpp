// The desktop's shell of the running Windows, reached through the shell's
// automation objects: the desktop window of IShellWindows, its shell
// browser and view, the view's IShellFolderViewDual and that one's
// IShellDispatch2, whose ShellExecute runs in the shell's own process.
#include "platform/win/desktop_shell.h"

#include <string>

#include "platform/host/fault_injection.h"
#include "platform/base/windows_api.h"

#include <exdisp.h>
#include <oleauto.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace win {
namespace {

using native::WideString;

// One reference, released at the end of its scope.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  // A slot that was never filled stays null, so nothing is released for it.
  ~Ref() {
    if (p_) p_->Release();
  }
  // Hands the slot to a call that fills it; the slot should be empty then, because an earlier
  // pointer would be overwritten without Release.
  T** Out() { return &p_; }
  void** OutVoid() { return reinterpret_cast<void**>(&p_); }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A VARIANT that owns what it holds.
class Variant {
 public:
  // VariantInit sets VT_EMPTY, so VariantClear in the destructor is valid even when no value was
  // set.
  Variant() { ::VariantInit(&v_); }
  explicit Variant(std::u16string_view text) : Variant() {
    std::wstring wide = WideString(text);
    v_.vt = VT_BSTR;
    // SysAllocStringLen can return null when memory runs out; Allocated reports that case.
    v_.bstrVal = ::SysAllocStringLen(wide.data(), UINT(wide.size()));
  }
  explicit Variant(long number) : Variant() {
    v_.vt = VT_I4;
    v_.lVal = number;
  }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { ::VariantClear(&v_); }
  VARIANT* Get() { return &v_; }
  // Returns a bitwise copy that still belongs to this object: the callee gets it by value, and
  // only the destructor clears it.
  VARIANT Value() const { return v_; }
  // False only for a string whose BSTR could not be allocated; numbers and empty variants count as
  // allocated.
  bool Allocated() const { return v_.vt != VT_BSTR || v_.bstrVal != nullptr; }

 private:
  VARIANT v_;
};

// Walks from the shell window list to the desktop's IShellDispatch2, returning false at the first
// link that fails or is null, then asks it to open the program.
bool AskDesktopShell(std::u16string_view program, std::u16string_view directory) {
  Ref<IShellWindows> windows;
  // CLSCTX_LOCAL_SERVER asks for an object served by another process on this machine, so the calls
  // below leave this process.
  if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                windows.OutVoid())))
    return false;
  // The desktop is found by its CSIDL location with no root, and SWC_DESKTOP selects the desktop
  // window itself.
  Variant desktopLocation(long(CSIDL_DESKTOP));
  Variant empty;
  long window = 0;
  Ref<IDispatch> desktop;
  // Only S_OK counts, because FindWindowSW can report success with S_FALSE when no window matches.
  if (windows->FindWindowSW(desktopLocation.Get(), empty.Get(), SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                            desktop.Out()) != S_OK ||
      !desktop)
    return false;
  Ref<IServiceProvider> services;
  if (FAILED(desktop->QueryInterface(IID_IServiceProvider, services.OutVoid()))) return false;
  Ref<IShellBrowser> browser;
  // SID_STopLevelBrowser reaches the desktop's shell browser from its dispatch object.
  if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.OutVoid()))) return false;
  Ref<IShellView> view;
  if (FAILED(browser->QueryActiveShellView(view.Out())) || !view) return false;
  Ref<IDispatch> background;
  // SVGIO_BACKGROUND asks for the view's background object rather than for an item, and that
  // object answers as the folder view's automation object.
  if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.OutVoid()))) return false;
  Ref<IShellFolderViewDual> folderView;
  if (FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.OutVoid()))) return false;
  Ref<IDispatch> application;
  if (FAILED(folderView->get_Application(application.Out())) || !application) return false;
  Ref<IShellDispatch2> shell;
  if (FAILED(application->QueryInterface(IID_IShellDispatch2, shell.OutVoid()))) return false;

  std::wstring file = WideString(program);
  // A raw BSTR, so it is freed by hand below once it has been allocated.
  BSTR fileText = ::SysAllocStringLen(file.data(), UINT(file.size()));
  if (!fileText) return false;
  // Operation "open" with empty arguments and SW_SHOWNORMAL asks for the same start as a double
  // click.
  Variant arguments(std::u16string_view(u"")), folder(directory), operation(std::u16string_view(u"open")),
      show(long(SW_SHOWNORMAL));
  // The && order keeps ShellExecute from running when any string variant failed to allocate.
  bool asked = arguments.Allocated() && folder.Allocated() && operation.Allocated() &&
               SUCCEEDED(shell->ShellExecute(fileText, arguments.Value(), folder.Value(), operation.Value(),
                                             show.Value()));
  ::SysFreeString(fileText);
  return asked;
}

}  // namespace

bool ShellExecuteAsDesktopUser(std::u16string_view program, std::u16string_view directory) {
  // An injected processStart fault makes the request fail before COM is touched.
  if (faults::Check(faults::Op::processStart) != FileErrorKind::none) return false;
  // The calling thread may have COM already, in either model; it keeps it.
  HRESULT initialised = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool asked = AskDesktopShell(program, directory);
  // Only a successful CoInitializeEx (S_OK or S_FALSE) is balanced; a thread already in the other
  // model gets RPC_E_CHANGED_MODE and keeps its COM as it was.
  if (SUCCEEDED(initialised)) ::CoUninitialize();
  return asked;
}

}  // namespace win
