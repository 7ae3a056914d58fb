// Starting a program as the desktop's own user: the shell that runs the
// desktop (Explorer) is asked to start it, so that it runs with that shell's
// rights rather than the caller's. This is how an elevated program starts
// another one without elevation.
//
// On the emulated machine the desktop's shell is there unless
// QZ_MACHINE_DESKTOP is "none" (a session without one); what it starts runs
// without elevation (QZ_MACHINE_ELEVATED=0), and a Windows program is
// recorded in the journal as any start is.
#pragma once

#include <string_view>

namespace win {

// Asks the desktop's shell to open the program with the folder as its
// current folder: IShellDispatch2::ShellExecute of the desktop's folder
// view, which IShellWindows finds. False when there is no desktop shell to
// ask or it refused the request; what the program does then is the shell's
// affair, as with a double click.
bool ShellExecuteAsDesktopUser(std::u16string_view program, std::u16string_view directory);

}  // namespace win
