// The Windows headers, for the _windows files of the native build only.
//
// Include it after the layer's own headers: the Windows headers define
// macros for many names that the layer declares in namespace win (FALSE,
// MAX_PATH, ERROR_SUCCESS, MB_OK, ...), with the same values, so the layer's
// declarations must be read before them. The generic names that the layer
// defines as functions of its own are undefined here; inside namespace win
// the real calls are named with a leading "::".
#pragma once

#ifndef _WIN32
#error "windows_api.h belongs to the native Windows build"
#endif

#include <windows.h>

#undef CreateDirectory
#undef RemoveDirectory
#undef GetCurrentDirectory
#undef SetCurrentDirectory
#undef GetEnvironmentVariable
#undef ExpandEnvironmentStrings
#undef MessageBox
#undef GetUserName
#undef LoadIcon
#undef CopyFile

#include <string>
#include <string_view>

namespace win::native {

// The layer's text as the wide-character calls take it (wchar_t is 16 bits
// on Windows).
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline std::wstring WideString(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string Text(const wchar_t* text) { return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string(); }
inline std::u16string Text(const wchar_t* text, size_t size) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), size);
}

}  // namespace win::native
