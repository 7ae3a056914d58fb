// What the build stamps into the program (cmake/write-build-stamp.cmake):
// the product's version and the build's date and time, all from one time
// (SOURCE_DATE_EPOCH, the last commit's), so that two builds of one commit
// give the same program.
#pragma once

#include <string>
#include <string_view>

namespace qz {

// The release's version, "X.Y.Z" or "X.Y.Z.W" (QZ_VERSION, by default the
// build's date as "YYYY.M.D").
std::u16string ProductVersion();

// The build's date and time in US Pacific time, in the compiler's forms
// "Mmm dd yyyy" (the day padded with a blank) and "hh:mm:ss".
std::string_view BuildDateText();
std::string_view BuildTimeText();

}  // namespace qz
