#include "desktop/preview_handlers.h"

#include <optional>

#include "base/file_helpers.h"
#include "base/install_path.h"
#include "base/install_state.h"
#include "base/native_processor.h"
#include "desktop/system_programs.h"
#include "platform/base/text.h"
#include "platform/win/process.h"

namespace qz {
namespace {

struct DllPair {
  std::u16string_view schematic;
  std::u16string_view symbol;
};
constexpr DllPair kX64Dlls = {u"ASCx64.dll", u"ASYx64.dll"};
constexpr DllPair kX86Dlls = {u"ASCx86.dll", u"ASYx86.dll"};
constexpr std::u16string_view kRegsvr32 = u"regsvr32.exe";

enum class Direction { registering, unregistering };

std::u16string InstalledDll(std::u16string_view name) {
  return JoinInstallPath(SharedInstallState().targetDirectory, name);
}

bool Regsvr32Exists() {
  std::optional<std::u16string> path = SystemProgramPath(kRegsvr32);
  return path && FileExists(*path);
}

// The volumes may keep no short names: then this is the long form.
std::optional<std::u16string> ShortPath(std::u16string_view path) {
  const std::u16string longPath(path);
  std::u16string buffer(win::MAX_PATH, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const win::DWORD length = win::GetShortPathNameW(longPath.c_str(), buffer.data(), win::DWORD(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.assign(length, u'\0');  // too small: length is the size needed
  }
  return std::nullopt;
}

// regsvr32's exit code, or nothing when it could not be started.
std::optional<win::DWORD> RunRegsvr32(Direction direction, std::u16string_view dllPath) {
  const std::u16string argument = Regsvr32Argument(dllPath);
  return RunSystemProgram(kRegsvr32, direction == Direction::unregistering ? u"/s /u " + argument : u"/s " + argument);
}

}  // namespace

std::u16string Regsvr32Argument(std::u16string_view dllPath) {
  std::u16string argument = ShortPath(dllPath).value_or(u"");
  if (argument.find(u' ') != std::u16string::npos) return win::Format(u"\"%ls\"", argument);
  return argument;
}

void RegisterPreviewHandlers() {
  if (!Regsvr32Exists()) {
    RegisterPreviewHandlersByShell();
    return;
  }
  // The x64 pair whatever the processor: on 32-bit Windows it is not
  // installed, the runs fail, and the fallback registers the x86 pair.
  bool registered = true;
  for (std::u16string_view dll : {kX64Dlls.schematic, kX64Dlls.symbol})
    if (RunRegsvr32(Direction::registering, InstalledDll(dll)) != win::DWORD(0)) registered = false;
  if (!registered) RegisterPreviewHandlersByShell();
}

void RegisterPreviewHandlersByShell() {
  const DllPair& pair = IsNative64BitWindows() ? kX64Dlls : kX86Dlls;
  for (std::u16string_view dll : {pair.schematic, pair.symbol}) RunRegsvr32(Direction::registering, InstalledDll(dll));
}

void UnregisterServerDll(std::u16string_view dllPath) { RunRegsvr32(Direction::unregistering, dllPath); }

}  // namespace qz
