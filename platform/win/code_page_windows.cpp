/*
 * Converts bytes in the calling thread's ANSI code page to UTF-16 with MultiByteToWideChar, for
 * whole strings or for single bytes.
 */
#include "platform/win/code_page.h"
#include "platform/base/windows_api.h"

namespace win {

std::u16string AnsiToWide(std::string_view bytes) {
  if (bytes.empty()) return {};
  // With no output buffer this first call only measures the UTF-16 length needed; zero or less
  // means the bytes cannot be converted, and an empty result follows.
  int size = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(size_t(size), L'\0');
  ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), int(bytes.size()), wide.data(), size);
  return native::Text(wide.c_str(), wide.size());
}

char16_t AnsiCharToWide(unsigned char byte) {
  char c = char(byte);
  wchar_t wide = 0;
  // A byte that does not convert to exactly one unit is returned as its own value, as Latin-1
  // would read it.
  return ::MultiByteToWideChar(CP_THREAD_ACP, 0, &c, 1, &wide, 1) == 1 ? char16_t(wide) : char16_t(byte);
}

}  // namespace win
