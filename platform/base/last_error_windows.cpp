// The thread's last error is the system's own, so that the native calls
// leave it as Windows does.
#include "platform/base/win_base.h"
#include "platform/base/windows_api.h"

namespace win {

DWORD GetLastError() { return ::GetLastError(); }

void SetLastError(DWORD error) { ::SetLastError(error); }

}  // namespace win
