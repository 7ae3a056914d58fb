// COM and the shell link object of the running Windows. The layer's
// IShellLinkW and IPersistFile name only the methods the product calls, so
// the system's object is wrapped in an object of the layer's interfaces
// that passes each call on.
#include <atomic>

#include "platform/win/com.h"
#include "platform/win/shell_link.h"
#include "platform/base/windows_api.h"

#include <objbase.h>
#include <shlobj.h>

namespace win {
namespace {

using native::Wide;

// Set through SetShellLinkClassRegistered; when false, CoCreateInstance reports the class as not
// registered. It is atomic, so it may be set and read from different threads.
std::atomic<bool> shellLinkRegistered{true};

// Holds one reference to the system link and one to its IPersistFile, both released in the
// destructor. It starts with one reference, owned by its creator.
class SystemShellLink final : public IShellLinkW, public IPersistFile {
 public:
  SystemShellLink(::IShellLinkW* link, ::IPersistFile* file) : link_(link), file_(file) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IUnknown is answered with the IShellLinkW base, so both interfaces give one IUnknown
    // pointer; each success adds a reference.
    if (riid == IID_IUnknown || riid == IID_IShellLinkW)
      *ppv = static_cast<IShellLinkW*>(this);
    else if (riid == IID_IPersistFile || riid == IID_IPersist)
      *ppv = static_cast<IPersistFile*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The count is read before delete, so the returned value never touches freed memory.
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetPath(LPWSTR pszFile, int cch, WIN32_FIND_DATAW*, DWORD fFlags) override {
    // The find-data argument is dropped and null is passed, so callers never receive
    // WIN32_FIND_DATAW.
    return link_->GetPath(Wide(pszFile), cch, nullptr, fFlags);
  }
  HRESULT GetDescription(LPWSTR pszName, int cch) override { return link_->GetDescription(Wide(pszName), cch); }
  HRESULT SetDescription(LPCWSTR pszName) override { return link_->SetDescription(Wide(pszName)); }
  HRESULT GetWorkingDirectory(LPWSTR pszDir, int cch) override {
    return link_->GetWorkingDirectory(Wide(pszDir), cch);
  }
  HRESULT SetWorkingDirectory(LPCWSTR pszDir) override { return link_->SetWorkingDirectory(Wide(pszDir)); }
  HRESULT GetArguments(LPWSTR pszArgs, int cch) override { return link_->GetArguments(Wide(pszArgs), cch); }
  HRESULT SetArguments(LPCWSTR pszArgs) override { return link_->SetArguments(Wide(pszArgs)); }
  HRESULT SetPath(LPCWSTR pszFile) override { return link_->SetPath(Wide(pszFile)); }

  HRESULT GetClassID(CLSID* pClassID) override {
    ::CLSID id;
    HRESULT hr = file_->GetClassID(&id);
    // The layer's CLSID is a separate type, so it is rebuilt field by field, with Data4 zeroed and
    // then copied byte by byte; this happens only on success with a non-null output.
    if (SUCCEEDED(hr) && pClassID) *pClassID = CLSID{id.Data1, id.Data2, id.Data3, {}};
    if (SUCCEEDED(hr) && pClassID)
      for (int i = 0; i < 8; ++i) pClassID->Data4[i] = id.Data4[i];
    return hr;
  }
  HRESULT IsDirty() override { return file_->IsDirty(); }
  HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) override { return file_->Load(Wide(pszFileName), dwMode); }
  HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) override { return file_->Save(Wide(pszFileName), fRemember); }
  HRESULT SaveCompleted(LPCOLESTR pszFileName) override { return file_->SaveCompleted(Wide(pszFileName)); }
  HRESULT GetCurFile(LPOLESTR* ppszFileName) override {
    ::LPOLESTR name = nullptr;
    HRESULT hr = file_->GetCurFile(&name);
    // The caller takes ownership of the system's task memory; when the caller passes null, the
    // name is freed here.
    if (ppszFileName) *ppszFileName = reinterpret_cast<LPOLESTR>(name);
    else ::CoTaskMemFree(name);
    return hr;
  }

 private:
  // Private, so destruction goes only through Release.
  ~SystemShellLink() {
    file_->Release();
    link_->Release();
  }

  ::IShellLinkW* link_;
  ::IPersistFile* file_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

HRESULT CoInitialize(void* pvReserved) { return ::CoInitialize(pvReserved); }

void CoUninitialize() { ::CoUninitialize(); }

HRESULT CreateShellLinkObject(REFIID riid, void** ppv) {
  ::IShellLinkW* link = nullptr;
  HRESULT hr = ::CoCreateInstance(::CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, ::IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link));
  if (FAILED(hr)) return hr;
  ::IPersistFile* file = nullptr;
  // When the system object offers no IPersistFile, its link reference is released before the
  // failure is returned.
  hr = link->QueryInterface(::IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (FAILED(hr)) {
    link->Release();
    return hr;
  }
  auto* object = new SystemShellLink(link, file);
  // QueryInterface adds the caller's reference and Release drops the creation reference. On
  // success the caller holds the only reference; on failure the object is deleted.
  hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

// Only in-process, unaggregated CLSID_ShellLink is served. *ppv is cleared first, so every failure
// leaves it null.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  if (!(rclsid == CLSID_ShellLink) || !(dwClsContext & CLSCTX_INPROC_SERVER) || !shellLinkRegistered)
    return REGDB_E_CLASSNOTREG;
  return CreateShellLinkObject(riid, ppv);
}

// This forwards to the system allocator, so names returned by GetCurFile can be freed with
// win::CoTaskMemFree.
void* CoTaskMemAlloc(size_t cb) { return ::CoTaskMemAlloc(cb); }

void CoTaskMemFree(void* pv) { ::CoTaskMemFree(pv); }

void SetShellLinkClassRegistered(bool registered) { shellLinkRegistered = registered; }

}  // namespace win
