// This process as Windows runs it. Programs are started by the Windows calls
// of platform/win, so the host's own start of programs is not needed here.
#include <io.h>

#include <cstdio>

#include "platform/base/text.h"
#include "platform/host/host_process.h"
#include "platform/base/windows_api.h"

namespace win::host {

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> environment;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return environment;
  for (const wchar_t* p = block; *p;) {
    std::u16string entry = native::Text(p);
    if (entry[0] != u'=') environment.push_back(WideToUtf8(entry));
    p += entry.size() + 1;
  }
  ::FreeEnvironmentStringsW(block);
  return environment;
}

std::optional<std::u16string> SystemCommandLineTail() {
  std::u16string line = native::Text(::GetCommandLineW());
  // The program's name ends at its closing quote, or else at the first blank.
  size_t at = 0;
  if (!line.empty() && line[0] == u'"') {
    at = line.find(u'"', 1);
    at = at == std::u16string::npos ? line.size() : at + 1;
  } else {
    at = line.find_first_of(u" \t");
    if (at == std::u16string::npos) at = line.size();
  }
  at = line.find_first_not_of(u" \t", at);
  return at == std::u16string::npos ? std::u16string() : line.substr(at);
}

bool WindowSystemAvailable() { return true; }

std::string ExecutablePath() {
  wchar_t buffer[32768];
  ::DWORD length = ::GetModuleFileNameW(nullptr, buffer, 32768);
  if (length == 0 || length >= 32768) return {};
  return WideToUtf8(native::Text(buffer, length));
}

bool InputIsTerminal() { return ::_isatty(::_fileno(stdin)) != 0; }

uint32_t ProcessorCount() {
  ::SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

void ExitNow(int status) { ::ExitProcess(::UINT(status)); }

void KillSelf() { ::TerminateProcess(::GetCurrentProcess(), 1); }

}  // namespace win::host
