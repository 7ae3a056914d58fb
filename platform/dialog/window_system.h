// The window system that this build shows its dialogs on, for the
// framework's entry (AfxWinMain): Qt on Linux, the system's own windows on
// Windows. Linked from qz_platform_windowing.
#pragma once

#include "platform/dialog/dialog_framework.h"

namespace win {

BackendFactory WindowSystemBackend();

}  // namespace win
