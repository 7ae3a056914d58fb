// Paths inside the installation directory.
#pragma once

#include <string>
#include <string_view>

namespace qz {

// Joins the installation directory and a catalogue path:
// "C:\d" + ".\x" gives "C:\d\x"; an empty directory keeps the path.
std::u16string JoinInstallPath(std::u16string_view directory, std::u16string_view relativePath);

// Whether the path names the same place whatever the process's current
// directory and drive: a drive letter, a colon and a separator ("C:\dir"),
// or a UNC name ("\\server\share"). "dir", ".\dir", "C:dir" and "\dir"
// (the current drive's) are not.
bool IsFullyQualifiedPath(std::u16string_view path);

}  // namespace qz
