/*
 * Selects the Qt dialog backend as the window system's backend factory.
 */
#include "platform/dialog/window_system.h"
#include "platform/qt/dialog_qt.h"

namespace win {

BackendFactory WindowSystemBackend() { return CreateQtBackend; }

}  // namespace win
