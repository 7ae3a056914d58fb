// Version tests and the process token of the running Windows.
#include "platform/win/security.h"
#include "platform/base/windows_api.h"

namespace win {

// Forwards to the system function unchanged, so condition masks built here can be passed to
// VerifyVersionInfoW below.
ULONGLONG VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
  return ::VerSetConditionMask(ConditionMask, TypeMask, Condition);
}

BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* lpVersionInformation, DWORD dwTypeMask, ULONGLONG dwlConditionMask) {
  // The pointer is reinterpreted, not converted, so the build stops here if the layer's structure
  // and the system's differ in size.
  static_assert(sizeof(OSVERSIONINFOEXW) == sizeof(::OSVERSIONINFOEXW));
  return ::VerifyVersionInfoW(reinterpret_cast<::OSVERSIONINFOEXW*>(lpVersionInformation), dwTypeMask,
                              dwlConditionMask);
}

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle) {
  ::HANDLE token = nullptr;
  BOOL ok = ::OpenProcessToken(reinterpret_cast<::HANDLE>(ProcessHandle), DesiredAccess, &token);
  // TokenHandle receives the token only when the call succeeds and null otherwise, whatever the
  // system left in its output.
  if (TokenHandle) *TokenHandle = ok ? reinterpret_cast<HANDLE>(token) : nullptr;
  return ok;
}

BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass, void* TokenInformation,
                         DWORD TokenInformationLength, DWORD* ReturnLength) {
  ::DWORD returned = 0;
  BOOL ok = ::GetTokenInformation(reinterpret_cast<::HANDLE>(TokenHandle),
                                  static_cast<::TOKEN_INFORMATION_CLASS>(TokenInformationClass), TokenInformation,
                                  TokenInformationLength, &returned);
  // The length is copied out even on failure, so a caller that first passes too small a buffer
  // learns the size it needs.
  if (ReturnLength) *ReturnLength = returned;
  return ok;
}

}  // namespace win
