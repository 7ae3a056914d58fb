#include "desktop/product_launch.h"

#include <string>

#include "base/install_state.h"
#include "desktop/privileges.h"
#include "desktop/system_programs.h"
#include "platform/base/text.h"
#include "platform/win/desktop_shell.h"
#include "platform/win/process.h"

namespace qz {
namespace {

void LaunchAsBasicUser(std::u16string_view executablePath) {
  // The shell of the desktop runs with the rights the user has without
  // elevation; runas's basic user is the fallback where no shell answers.
  if (win::ShellExecuteAsDesktopUser(executablePath, SharedInstallState().targetDirectory)) return;
  RunSystemProgram(u"runas.exe", win::Format(u"/trustlevel:0x20000 \"%ls\"", executablePath));
}

void StartProcess(std::u16string_view executablePath) {
  const std::u16string program(executablePath);
  // CreateProcessW may write to the command line, so it gets its own copy.
  std::u16string commandLine = win::Format(u"\"%ls\"", executablePath);
  const std::u16string directory = SharedInstallState().targetDirectory;
  win::STARTUPINFOW startup;
  startup.cb = sizeof startup;
  win::PROCESS_INFORMATION process;
  // The program by its path: the command line's first item finds nothing.
  if (!win::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, win::FALSE, 0, nullptr,
                           directory.c_str(), &startup, &process))
    return;
  win::CloseHandle(process.hThread);
  win::CloseHandle(process.hProcess);
}

}  // namespace

ProductLaunch LaunchProduct(std::u16string_view executablePath) {
  if (IsUacEnabled() && IsProcessElevated() == 1) {
    LaunchAsBasicUser(executablePath);
    return ProductLaunch::handedToBasicUser;
  }
  StartProcess(executablePath);
  return ProductLaunch::started;
}

}  // namespace qz
