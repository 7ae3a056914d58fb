// The characters that no Windows file name may hold, on every host.
#include "platform/host/machine.h"

namespace win {

bool IsValidNameCharacter(char16_t c) {
  if (c < 0x20) return false;
  switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'|': case u'?': case u'*':
      return false;
    default:
      return true;
  }
}

}  // namespace win
