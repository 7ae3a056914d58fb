/*
 * Passes shell folder lookups to the system, always with a null owner window and the layer's token
 * handle reinterpreted.
 */
#include "platform/win/shell_folders.h"
#include "platform/base/windows_api.h"

#include <shlobj.h>

namespace win {

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) {
  return ::SHGetFolderPathW(nullptr, csidl, reinterpret_cast<::HANDLE>(hToken), dwFlags, native::Wide(pszPath));
}

}  // namespace win
