/*
 * Wraps the Windows environment calls: two pass the system's wide strings through native::Wide,
 * and ExpandEnvironmentStrings expands %NAME% references in UTF-16 text.
 */
#include "platform/win/environment.h"
#include "platform/base/windows_api.h"

namespace win {

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  return ::GetEnvironmentVariableW(native::Wide(lpName), native::Wide(lpBuffer), nSize);
}

std::u16string ExpandEnvironmentStrings(std::u16string_view text) {
  std::wstring source = native::WideString(text);
  ::DWORD size = ::ExpandEnvironmentStringsW(source.c_str(), nullptr, 0);
  // The size includes the terminating NUL; when the call fails, the text is returned unexpanded.
  if (size == 0) return std::u16string(text);
  std::wstring expanded(size, L'\0');
  ::DWORD used = ::ExpandEnvironmentStringsW(source.c_str(), expanded.data(), size);
  // A result larger than the buffer means the expansion did not fit, so the text is kept as it is.
  if (used == 0 || used > size) return std::u16string(text);
  // Reads up to the NUL, so the terminator counted in size is dropped.
  return native::Text(expanded.c_str());
}

DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  return ::ExpandEnvironmentStringsW(native::Wide(lpSrc), native::Wide(lpDst), nSize);
}

}  // namespace win
