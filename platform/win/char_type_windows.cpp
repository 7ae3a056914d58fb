/*
 * Classifies a UTF-16 unit as a space by asking Windows for its CTYPE1 class.
 */
#include "platform/win/char_type.h"
#include "platform/base/windows_api.h"

namespace win {

bool IsSpaceCharacter(char16_t c) {
  wchar_t text = wchar_t(c);
  ::WORD type = 0;
  // A failed query counts as not a space.
  return ::GetStringTypeW(CT_CTYPE1, &text, 1, &type) && (type & C1_SPACE) != 0;
}

}  // namespace win
