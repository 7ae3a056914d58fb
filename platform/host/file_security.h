// The emulated machine's record of its folders' security descriptors
// (file_security.cpp), for the file layer and the machine's layout.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/file_error.h"

namespace win {

// The descriptor given to a folder made now.
FileError RecordFolderSecurity(std::u16string_view path, std::u16string_view securityDescriptor);
// A folder removed: its own descriptor goes with it.
void ForgetFolderSecurity(std::u16string_view path);
// What a Windows 10 holds for the root, the program and system folders and
// the profiles, unless the machine has a record already.
void SeedMachineSecurity(const std::string& machineRoot, std::u16string_view userProfile,
                         std::u16string_view userSid);

}  // namespace win
