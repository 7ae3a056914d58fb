/*
 * Converts a line of UTF-16 text to UTF-8, adds a line feed, and writes it under one process-wide
 * mutex so threads never interleave.
 */
#include "platform/base/console.h"

#include "platform/base/text.h"

namespace win {

std::mutex& ConsoleMutex() {
  static std::mutex* m = new std::mutex;  // used by threads until _exit
  return *m;
}

void ConsoleLine(std::u16string_view text, bool toError) {
  std::string line = WideToUtf8(text);
  line += '\n';
  std::lock_guard lock(ConsoleMutex());
  WriteConsoleText(line, toError);
}

}  // namespace win
