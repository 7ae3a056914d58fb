/*
 * Locates the system folder through GetSystemDirectoryW and runs programs from it by full path,
 * waiting for each to end. Both public functions give nothing when the folder cannot be found.
 */
#include "desktop/system_programs.h"

#include "platform/win/handle.h"
#include "platform/win/process.h"

namespace qz {
namespace {

std::optional<std::u16string> SystemFolder() {
  std::u16string folder(win::MAX_PATH, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const win::UINT length = win::GetSystemDirectoryW(folder.data(), win::UINT(folder.size()));
    if (length == 0) return std::nullopt;
    // A call into a buffer that is too small returns the size needed, terminator included, while a
    // call that fits returns the length without it. For example, a 300-character answer to 260
    // slots makes the second call, into 300 slots, return 299.
    if (length < folder.size()) {
      folder.resize(length);
      return folder;
    }
    folder.assign(length, u'\0');  // too small: length is the size needed
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::u16string> SystemProgramPath(std::u16string_view fileName) {
  std::optional<std::u16string> folder = SystemFolder();
  if (!folder) return std::nullopt;
  if (folder->back() != u'\\') *folder += u'\\';
  return *folder + std::u16string(fileName);
}

std::optional<win::DWORD> RunSystemProgram(std::u16string_view fileName, std::u16string_view arguments) {
  std::optional<std::u16string> folder = SystemFolder();
  std::optional<std::u16string> program = SystemProgramPath(fileName);
  if (!folder || !program) return std::nullopt;
  // The program is given by its path, so the command line's first item
  // (the name the program sees as its own) finds nothing.
  std::u16string commandLine = std::u16string(fileName) + u" " + std::u16string(arguments);
  win::STARTUPINFOW startup;
  startup.cb = sizeof startup;
  win::PROCESS_INFORMATION started;
  if (!win::CreateProcessW(program->c_str(), commandLine.data(), nullptr, nullptr, win::FALSE, 0, nullptr,
                           folder->c_str(), &startup, &started))
    return std::nullopt;
  win::WaitForSingleObject(started.hProcess, win::INFINITE);
  win::DWORD exitCode = 0;
  // Read only after the wait, so the code is the final one; both handles are closed before either
  // result returns.
  const bool known = win::GetExitCodeProcess(started.hProcess, &exitCode);
  win::CloseHandle(started.hThread);
  win::CloseHandle(started.hProcess);
  if (!known) return std::nullopt;
  return exitCode;
}

}  // namespace qz
