// The system's own programs (regsvr32.exe, runas.exe), started by their
// full path in the system folder that GetSystemDirectoryW names, with that
// folder as their current folder. Nothing else chooses the program: not
// COMSPEC, PATH or the current folder, and no command processor runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_base.h"

namespace qz {

// The full path of a program of the system folder; nothing when the system
// does not name its folder.
std::optional<std::u16string> SystemProgramPath(std::u16string_view fileName);

// Starts the program with the command line "fileName arguments" (the
// arguments quoted by the caller as the program is to read them) and waits
// until it ends: its exit code, or nothing when it could not be started.
std::optional<win::DWORD> RunSystemProgram(std::u16string_view fileName, std::u16string_view arguments);

}  // namespace qz
