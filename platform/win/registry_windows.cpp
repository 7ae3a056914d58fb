// The registry of the running Windows. Every call is the system's own, with
// the view flags as the caller gives them: WOW64 redirects a 32-bit
// program's keys as it does for any other. A key handle of the layer holds
// the system's handle.
#include <atomic>

#include "platform/host/fault_injection.h"
#include "platform/win/registry.h"
#include "platform/base/windows_api.h"

#include <shlwapi.h>

// The predefined keys are macros that name the system's key type, which
// inside namespace win would mean the layer's: they are taken here.
namespace {
::HKEY SystemClassesRoot() { return HKEY_CLASSES_ROOT; }
::HKEY SystemCurrentUser() { return HKEY_CURRENT_USER; }
::HKEY SystemLocalMachine() { return HKEY_LOCAL_MACHINE; }
}  // namespace

namespace win {

// A key handle of the layer points to one of these, which holds the system key it wraps.
struct RegistryKeyObject {
  ::HKEY system;
};

namespace registry_keys {
// The three predefined keys are static objects. Their addresses serve as the layer's HKEY values,
// so RegCloseKey must recognise them and never delete them.
RegistryKeyObject classesRoot{SystemClassesRoot()};
RegistryKeyObject currentUser{SystemCurrentUser()};
RegistryKeyObject localMachine{SystemLocalMachine()};
}  // namespace registry_keys

namespace {

// Counts the keys adopted and not yet closed, as OpenRegistryKeyCount reports. It is atomic
// because keys can be opened and closed on any thread.
std::atomic<size_t> openKeys{0};

// A predefined key is recognised by its address, not by the system handle it holds.
bool IsPredefined(HKEY key) {
  return key == &registry_keys::classesRoot || key == &registry_keys::currentUser ||
         key == &registry_keys::localMachine;
}

::HKEY System(HKEY key) { return key ? key->system : nullptr; }

// Each key the system opens or creates gets a new heap object and adds one to the count;
// RegCloseKey deletes the object and takes one away.
HKEY Adopt(::HKEY opened) {
  ++openKeys;
  return new RegistryKeyObject{opened};
}

// Each registry call first counts as one faults::Op::registry operation. On an injected fault it
// returns that error and never calls the system.
LSTATUS Injected() {
  FileErrorKind k = faults::Check(faults::Op::registry);
  return k == FileErrorKind::none ? ERROR_SUCCESS : Win32ErrorOf(k);
}

const wchar_t* Wide(LPCWSTR text) { return native::Wide(text); }

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  // The result is cleared before the fault check, so every failure leaves *phkResult null.
  if (phkResult) *phkResult = nullptr;
  if (LSTATUS e = Injected()) return e;
  ::HKEY opened = nullptr;
  LSTATUS rc = ::RegOpenKeyExW(System(hKey), Wide(lpSubKey), ulOptions, samDesired, &opened);
  if (rc == ERROR_SUCCESS && phkResult) *phkResult = Adopt(opened);
  return rc;
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const SECURITY_ATTRIBUTES*, PHKEY phkResult,
                        LPDWORD lpdwDisposition) {
  if (phkResult) *phkResult = nullptr;
  if (LSTATUS e = Injected()) return e;
  ::HKEY opened = nullptr;
  ::DWORD disposition = 0;
  // The security attributes are ignored, and null is passed to the system.
  LSTATUS rc = ::RegCreateKeyExW(System(hKey), Wide(lpSubKey), Reserved, native::Wide(lpClass), dwOptions,
                                 samDesired, nullptr, &opened, &disposition);
  if (rc != ERROR_SUCCESS) return rc;
  // A caller that passes no phkResult has the new key closed at once, so it is neither kept nor
  // counted.
  if (phkResult) *phkResult = Adopt(opened);
  else ::RegCloseKey(opened);
  // The disposition is written only on success.
  if (lpdwDisposition) *lpdwDisposition = disposition;
  return rc;
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
  if (LSTATUS e = Injected()) return e;
  return ::RegSetValueExW(System(hKey), Wide(lpValueName), Reserved, dwType, lpData, cbData);
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  if (LSTATUS e = Injected()) return e;
  ::DWORD type = 0, size = lpcbData ? *lpcbData : 0;
  LSTATUS rc = ::RegQueryValueExW(System(hKey), Wide(lpValueName), reinterpret_cast<::LPDWORD>(lpReserved), &type,
                                  lpData, lpcbData ? &size : nullptr);
  // The type is reported for ERROR_MORE_DATA too, where the value exists but the buffer is too
  // small; *lpcbData is written back whatever the outcome.
  if (lpType && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *lpType = type;
  if (lpcbData) *lpcbData = size;
  return rc;
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                      LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  if (LSTATUS e = Injected()) return e;
  ::DWORD nameSize = lpcchName ? *lpcchName : 0;
  ::DWORD classSize = lpcchClass ? *lpcchClass : 0;
  ::FILETIME written{};
  LSTATUS rc = ::RegEnumKeyExW(System(hKey), dwIndex, native::Wide(lpName), &nameSize, nullptr,
                               native::Wide(lpClass), lpcchClass ? &classSize : nullptr, &written);
  if (lpcchName) *lpcchName = nameSize;
  if (lpcchClass) *lpcchClass = classSize;
  // written starts zeroed and is copied into the layer's FILETIME whatever the result.
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{written.dwLowDateTime, written.dwHighDateTime};
  return rc;
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (LSTATUS e = Injected()) return e;
  return ::RegDeleteKeyW(System(hKey), Wide(lpSubKey));
}

LSTATUS RegCloseKey(HKEY hKey) {
  // Null is rejected. A predefined key reports success without closing its system key or changing
  // the count.
  if (!hKey) return ERROR_INVALID_HANDLE;
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  // The object is deleted and the count lowered even when the system close fails, and that failure
  // is returned.
  LSTATUS rc = ::RegCloseKey(hKey->system);
  delete hKey;
  --openKeys;
  return rc;
}

LSTATUS SHGetValueW(HKEY hkey, LPCWSTR pszSubKey, LPCWSTR pszValue, DWORD* pdwType, void* pvData, DWORD* pcbData) {
  if (LSTATUS e = Injected()) return e;
  ::DWORD type = 0, size = pcbData ? *pcbData : 0;
  LSTATUS rc = ::SHGetValueW(System(hkey), Wide(pszSubKey), Wide(pszValue), &type, pvData, pcbData ? &size : nullptr);
  if (pdwType && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *pdwType = type;
  if (pcbData) *pcbData = size;
  return rc;
}

size_t OpenRegistryKeyCount() { return openKeys; }

}  // namespace win
