// Between the files of the host's file system: the pieces of the C
// runtime's temporary names that every host shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win {

inline constexpr unsigned kMaxTemporaryNumber = 0x7FFFFFFF;

// Whether anything of that name exists; each host asks the cheapest way.
bool NameExists(std::u16string_view path);

// TMP without the quotes around it, when it is set.
std::optional<std::u16string> TmpVariable();

std::u16string WithTrailingBackslash(std::u16string dir);

// "tmp" and the number, in a folder that ends in a backslash.
std::u16string NumberedTemporaryName(const std::u16string& folder, unsigned number);

// The private folder of UsePrivateTemporaryFolder, with its trailing
// backslash; nothing before there is one.
std::optional<std::u16string> PrivateTemporaryFolder();

// A folder held open, so that nobody can rename or remove it until it is
// released; -1 when it could not be held.
intptr_t HoldFolder(std::u16string_view path);
void ReleaseFolder(intptr_t hold);

// Removes the file or empty folder when Windows starts next; the emulated
// machine, which never starts again, leaves it.
void RemoveAtNextStart(std::u16string_view path);

}  // namespace win
