// Registration of the product's Explorer preview-handler DLLs with the
// system's regsvr32, started by its full path in the system folder
// (system_programs.h). Every run is silent ("/s") and waited for; no
// failure is shown or reported.
#pragma once

#include <string>
#include <string_view>

namespace qz {

// Registers "ASCx64.dll" and "ASYx64.dll" of the installation directory;
// when regsvr32 is missing or either run fails, falls back to
// RegisterPreviewHandlersByShell.
void RegisterPreviewHandlers();

// The fallback: registers the pair of the native processor (x64 on 64-bit
// Windows, else "ASCx86.dll" and "ASYx86.dll") with the same regsvr32,
// ignoring the results.
void RegisterPreviewHandlersByShell();

// Unregisters the DLL ("regsvr32 /s /u") and returns when that has ended;
// the installation calls it before it overwrites a DLL.
void UnregisterServerDll(std::u16string_view dllPath);

// What regsvr32 gets as its DLL argument: the short form of the path,
// quoted when it has a space; empty when the file does not exist (regsvr32
// then fails).
std::u16string Regsvr32Argument(std::u16string_view dllPath);

}  // namespace qz
