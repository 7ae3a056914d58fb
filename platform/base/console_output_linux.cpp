// The console on Linux: standard output and error.
#include <cstdio>

#include "platform/base/console.h"

namespace win {

void WriteConsoleText(std::string_view text, bool toError) {
  std::FILE* out = toError ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

}  // namespace win
