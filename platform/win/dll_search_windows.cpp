// The DLL search of the running Windows.
#include "platform/win/dll_search.h"

#include <atomic>
#include <string>

#include "platform/base/windows_api.h"

namespace win {
namespace {

std::atomic<DllSearch> gSearch{DllSearch::unrestricted};

// Not in every kernel32.dll the program runs with, so not imported.
using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(::DWORD);

SetDefaultDllDirectoriesCall LookUpSetDefaultDllDirectories() {
  // kernel32.dll is loaded into every process before the program: no search.
  ::HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return nullptr;
  return reinterpret_cast<SetDefaultDllDirectoriesCall>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
}

// DLLs that the shell, COM, the common controls and the security calls
// load by name when they first need them, and that no static import brings:
// the places where a DLL planted beside the program has been taken.
constexpr const wchar_t* kLoadedOnDemand[] = {
    L"uxtheme.dll", L"dwmapi.dll", L"propsys.dll", L"version.dll",  L"cryptbase.dll", L"userenv.dll",
    L"profapi.dll", L"ntmarta.dll", L"sspicli.dll", L"wtsapi32.dll", L"msimg32.dll",
};

// Loaded now by their full path: a later load by name takes the module
// already loaded, whichever way that load searches (a DLL that loads
// another as its own import may search the program's folder all the same).
// A DLL the system lacks is left out.
void LoadOnDemandDllsFromTheSystemFolder() {
  wchar_t folder[MAX_PATH];
  const ::UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  for (const wchar_t* name : kLoadedOnDemand) {
    std::wstring path = std::wstring(folder, length) + L"\\" + name;
    // Its own imports are looked for beside it, in the system folder.
    ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
}

}  // namespace

DllSearch RestrictDllSearchToSystemFolder() {
  if (SetDefaultDllDirectoriesCall restrict = LookUpSetDefaultDllDirectories();
      restrict && restrict(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    gSearch = DllSearch::systemFolderOnly;
  } else if (::SetDllDirectoryW(L"")) {
    gSearch = DllSearch::withoutCurrentFolder;
  }
  LoadOnDemandDllsFromTheSystemFolder();
  return gSearch;
}

DllSearch CurrentDllSearch() { return gSearch; }

}  // namespace win
