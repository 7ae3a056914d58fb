// The start of the installed product at the end of an installation, with
// ordinary user rights.
#pragma once

#include <string_view>

namespace qz {

enum class ProductLaunch {
  started,
  // Handed to the basic user, through the desktop's shell or runas: the
  // installer, still elevated, is to end at once with exit status 0.
  handedToBasicUser,
};

// Starts the executable with the installation directory as its current
// directory. When UAC is on and the installer runs elevated, the product
// is started as the desktop's own user instead: by the desktop's shell
// where there is one to ask, else by "runas /trustlevel:0x20000" (the basic
// user) of the system folder. Failures are silent.
ProductLaunch LaunchProduct(std::u16string_view executablePath);

}  // namespace qz
