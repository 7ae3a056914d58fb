// Who may change the folders that the installer, running as administrator,
// writes and reads: the installation folder and the folder of its
// temporary files. What users without administrator rights can change
// there, they could make an elevated installer (or a later update) read,
// load or run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz {

// The protection of the program-files folders: SYSTEM and Administrators
// may do anything, Users read and run; nothing inherited from the parent.
inline constexpr std::u16string_view kProgramFilesSecurity =
    u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// SYSTEM and Administrators only, for the installer's own temporary files.
inline constexpr std::u16string_view kAdministratorsOnlySecurity = u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// The security descriptor for an installation folder that the installer
// creates: kProgramFilesSecurity when the process is elevated and the
// folder lies outside both program-files folders; empty (what the parent
// passes down) below them, and for an installer without administrator
// rights, which could not write into a folder so protected.
std::u16string NewInstallationFolderSecurity(std::u16string_view folder);

// Whether users without administrator rights may change what is in an
// existing folder: its DACL lets anyone but SYSTEM, Administrators and
// the system's installer write, make, delete or re-permit something in it
// or below it, or such a user owns it, or it has no DACL at all. The
// installing user counts among them unless UAC is off and the installer
// runs as an administrator, when every program of that user does. A
// descriptor that cannot be read counts as such a folder too.
bool OrdinaryUsersMayWrite(std::u16string_view folder);

// What the installer says, before it writes anything, of an existing
// folder that OrdinaryUsersMayWrite: the dialog asks it as a question
// (Yes goes on), a run without a dialog would log it.
std::u16string UserWritableFolderWarning(std::u16string_view folder);

// When the installer runs elevated, its temporary files get a folder of
// their own that only SYSTEM and Administrators may open
// (win::UsePrivateTemporaryFolder); the folder, or nothing.
std::optional<std::u16string> UsePrivateTemporaryFolderWhenElevated();

}  // namespace qz
