// The console: where the dialog framework's console backend, its message
// boxes and any run without windows write their lines. One writer for the
// whole process, shared by every thread that prints.
//
// On Linux it is the process's standard output and error. The Windows
// program is a GUI program, which gets no console of its own: each stream
// goes to the standard handle it inherited (a pipe, a file, a console),
// else to the console of the process that started it (AttachConsole); with
// neither, the text goes nowhere and nothing fails.
#pragma once

#include <mutex>
#include <string_view>

namespace win {

// Held while text is written, so lines of two threads never interleave.
std::mutex& ConsoleMutex();

// Writes one line (a line end is added) to standard output or error.
void ConsoleLine(std::u16string_view text, bool toError = false);

// Writes UTF-8 text as it stands, at once; line feeds become the host's line
// ends. The caller holds ConsoleMutex().
void WriteConsoleText(std::string_view text, bool toError);

}  // namespace win
