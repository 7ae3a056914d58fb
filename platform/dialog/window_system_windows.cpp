#include "platform/dialog/window_system.h"

namespace win {

// No window system yet: the framework runs its dialogs on the console.
BackendFactory WindowSystemBackend() { return nullptr; }

}  // namespace win
