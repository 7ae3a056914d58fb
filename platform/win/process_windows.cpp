// Starting programs on the running Windows: CreateProcessW, the system's own.
// Every start counts as one faults::Op::processStart operation.
#include "platform/host/fault_injection.h"
#include "platform/win/process.h"
#include "platform/base/windows_api.h"

namespace win {
namespace {

using native::Wide;

// Each call counts as one faults::Op::processStart operation, and an injected fault is turned into
// its Win32 error code here.
LONG InjectedFault() { return Win32ErrorOf(faults::Check(faults::Op::processStart)); }

}  // namespace

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                    BOOL bInheritHandles, DWORD dwCreationFlags, void* lpEnvironment, LPCWSTR lpCurrentDirectory,
                    STARTUPINFOW* lpStartupInfo, PROCESS_INFORMATION* lpProcessInformation) {
  // The fault check runs before the argument check, so even a call with null pointers counts as a
  // start and can fail with the injected error.
  if (LONG rc = InjectedFault(); rc != ERROR_SUCCESS) {
    ::SetLastError(::DWORD(rc));
    return FALSE;
  }
  if (!lpStartupInfo || !lpProcessInformation) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ::STARTUPINFOW startup{};
  // cb is set to the system record's own size, and the caller's cb is never read; lpReserved,
  // cbReserved2 and lpReserved2 are not carried over.
  startup.cb = sizeof startup;
  startup.lpDesktop = Wide(lpStartupInfo->lpDesktop);
  startup.lpTitle = Wide(lpStartupInfo->lpTitle);
  startup.dwX = lpStartupInfo->dwX;
  startup.dwY = lpStartupInfo->dwY;
  startup.dwXSize = lpStartupInfo->dwXSize;
  startup.dwYSize = lpStartupInfo->dwYSize;
  startup.dwXCountChars = lpStartupInfo->dwXCountChars;
  startup.dwYCountChars = lpStartupInfo->dwYCountChars;
  startup.dwFillAttribute = lpStartupInfo->dwFillAttribute;
  startup.dwFlags = lpStartupInfo->dwFlags;
  startup.wShowWindow = lpStartupInfo->wShowWindow;
  // The layer's handle values reach the system unchanged, only cast to the system's HANDLE type.
  startup.hStdInput = reinterpret_cast<::HANDLE>(lpStartupInfo->hStdInput);
  startup.hStdOutput = reinterpret_cast<::HANDLE>(lpStartupInfo->hStdOutput);
  startup.hStdError = reinterpret_cast<::HANDLE>(lpStartupInfo->hStdError);
  ::PROCESS_INFORMATION started{};
  // The security attributes are always passed as null. On failure the system's last error stands,
  // and *lpProcessInformation is left untouched.
  if (!::CreateProcessW(Wide(lpApplicationName), Wide(lpCommandLine), nullptr, nullptr, bInheritHandles,
                        dwCreationFlags, lpEnvironment, Wide(lpCurrentDirectory), &startup, &started))
    return FALSE;
  // The handles and ids are written back only on success, cast to the layer's HANDLE; the caller
  // must close both handles.
  lpProcessInformation->hProcess = reinterpret_cast<HANDLE>(started.hProcess);
  lpProcessInformation->hThread = reinterpret_cast<HANDLE>(started.hThread);
  lpProcessInformation->dwProcessId = started.dwProcessId;
  lpProcessInformation->dwThreadId = started.dwThreadId;
  return TRUE;
}

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) { return ::GetSystemDirectoryW(Wide(lpBuffer), uSize); }

DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  return ::GetShortPathNameW(Wide(lpszLongPath), Wide(lpszShortPath), cchBuffer);
}

}  // namespace win
