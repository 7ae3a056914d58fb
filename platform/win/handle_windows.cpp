// Kernel object handles are the system's own.
#include "platform/win/handle.h"
#include "platform/base/windows_api.h"

namespace win {

// The system's pseudo-handle for the current process, reinterpreted as this layer's HANDLE type.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(::GetCurrentProcess()); }

BOOL CloseHandle(HANDLE hObject) { return ::CloseHandle(reinterpret_cast<::HANDLE>(hObject)); }

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return ::WaitForSingleObject(reinterpret_cast<::HANDLE>(hHandle), dwMilliseconds);
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  ::DWORD code = 0;
  // Goes through a local, so the caller's pointer may be null; that pointer is written only on
  // success.
  BOOL ok = ::GetExitCodeProcess(reinterpret_cast<::HANDLE>(hProcess), &code);
  if (ok && lpExitCode) *lpExitCode = code;
  return ok;
}

size_t OpenHandleCount() {
  ::DWORD count = 0;
  // Counts the handles of the whole process; the result is zero when the query fails.
  return ::GetProcessHandleCount(::GetCurrentProcess(), &count) ? count : 0;
}

}  // namespace win
