// Where the process looks for the DLLs that are loaded by name after it
// has started: those that the shell, COM and the common controls load on
// demand. The installer runs elevated from any folder (a Downloads folder
// often), so nothing beside it or in the current folder may be loaded.
#pragma once

namespace win {

enum class DllSearch {
  unrestricted,          // the program's folder, the current folder, the system's, PATH
  systemFolderOnly,      // SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)
  withoutCurrentFolder,  // SetDllDirectoryW(L""): where the system lacks the call above
};

// Restricts the search to the system folder, with
// SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) looked up in
// kernel32.dll at run time; a Windows without it (7 before KB2533623) at
// least loses the current folder through SetDllDirectoryW(L""). Then it
// loads, by their full path in the system folder, the DLLs that the shell,
// COM and the common controls load by name later (uxtheme.dll,
// dwmapi.dll, ...): a later load by name takes the one loaded, however it
// searches. To be called first, before any window, COM or shell call.
// What it achieved.
DllSearch RestrictDllSearchToSystemFolder();

// The search as the last call above left it.
DllSearch CurrentDllSearch();

}  // namespace win
