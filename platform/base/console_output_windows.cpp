// The console of a Windows GUI program. Windows gives such a program no
// console: started from a command line, it finds its standard handles
// set only where the caller redirected them (to a pipe or a file). Each
// stream takes the handle it inherited, else the console of the parent
// process, attached at the first write that needs it; without either its
// text is dropped.
#include <string>

#include "platform/base/console.h"
#include "platform/base/windows_api.h"

namespace win {
namespace {

bool Usable(::HANDLE handle) {
  return handle && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The parent's console screen buffer, or null when the parent has none.
// Tried once; the first text written there starts on a line of its own,
// below the prompt of the shell that started the program. (Wine attaches a
// GUI program to its parent's console itself: attaching again is refused
// as for any process that has a console.)
::HANDLE ParentConsole(bool* fresh) {
  static ::HANDLE console = [] {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED) return ::HANDLE(nullptr);
    ::HANDLE output = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    return output == INVALID_HANDLE_VALUE ? ::HANDLE(nullptr) : output;
  }();
  static bool written = false;
  *fresh = console && !written;
  written = written || console;
  return console;
}

struct Stream {
  ::HANDLE handle = nullptr;
  bool startsLine = false;  // on the parent's console, after its prompt
};

Stream Choose(bool toError) {
  static const ::HANDLE inherited[2] = {::GetStdHandle(STD_OUTPUT_HANDLE), ::GetStdHandle(STD_ERROR_HANDLE)};
  if (::HANDLE own = inherited[toError ? 1 : 0]; Usable(own)) return {own, false};
  Stream parent;
  parent.handle = ParentConsole(&parent.startsLine);
  return parent;
}

void WriteAll(::HANDLE handle, const std::string& bytes) {
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ::DWORD written = 0;
    if (!::WriteFile(handle, next, ::DWORD(left), &written, nullptr) || written == 0) return;
    next += written;
    left -= written;
  }
}

void WriteAllToConsole(::HANDLE handle, const std::string& bytes) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  if (length <= 0) return;
  std::wstring text(size_t(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), length);
  const wchar_t* next = text.data();
  size_t left = text.size();
  while (left > 0) {
    ::DWORD written = 0;
    if (!::WriteConsoleW(handle, next, ::DWORD(left), &written, nullptr) || written == 0) return;
    next += written;
    left -= written;
  }
}

}  // namespace

void WriteConsoleText(std::string_view text, bool toError) {
  const Stream stream = Choose(toError);
  if (!stream.handle) return;
  std::string bytes = stream.startsLine ? "\r\n" : "";
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  ::DWORD mode = 0;
  if (::GetConsoleMode(stream.handle, &mode))
    WriteAllToConsole(stream.handle, bytes);
  else
    WriteAll(stream.handle, bytes);
}

}  // namespace win
