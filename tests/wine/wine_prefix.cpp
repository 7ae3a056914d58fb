#include "tests/wine/wine_prefix.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

namespace qztest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine's debug channels, its window system, its offers to install Mono and
// Gecko and its menu entries on the host's desktop are kept out of every run.
EnvChanges QuietWine(const std::string& prefix, WineArch arch) {
  return {{"WINEPREFIX", prefix},
          {"WINEARCH", arch == WineArch::win64 ? "win64" : "win32"},
          {"WINEDEBUG", "-all"},
          {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
          {"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", std::nullopt}};
}

EnvChanges With(EnvChanges env, const EnvChanges& more) {
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// Waits until the prefix's wineserver has ended, so that everything it
// keeps in memory (the registry above all) is on disk.
void WaitForServer(const EnvChanges& env) {
  RunProcess({.argv = {"wineserver", "-w"}, .env = env, .timeLimit = 60s});
}

// The prefixes that tests copy: made once per architecture and process.
class Templates {
 public:
  const std::string& Get(WineArch arch) {
    std::lock_guard lock(mutex_);
    auto found = made_.find(arch);
    if (found != made_.end()) return found->second;
    std::string path = folder_.Path(arch == WineArch::win64 ? "win64" : "win32");
    EnvChanges env = QuietWine(path, arch);
    ProcessResult boot = RunProcess({.argv = {"wineboot", "-i"}, .env = env, .errToOut = true, .timeLimit = 180s});
    WaitForServer(env);
    if (!boot.Exited(0) || !fs::exists(path + "/drive_c"))
      throw std::runtime_error("wineboot failed (" + boot.Describe() + "): " + boot.out);
    return made_.emplace(arch, path).first->second;
  }

 private:
  std::mutex mutex_;
  TempDir folder_{"qz-wine-templates"};
  std::map<WineArch, std::string> made_;
};

Templates& TheTemplates() {
  static Templates* templates = new Templates;
  return *templates;
}

}  // namespace

std::string WindowsBuild() {
  const char* dir = std::getenv("QZ_WINDOWS_BUILD");
  return dir ? dir : "";
}

std::optional<std::string> WineUnavailable() {
  if (WindowsBuild().empty()) return "QZ_WINDOWS_BUILD does not name the Windows build (tools/build-windows.sh)";
  if (!fs::exists(WindowsBuild() + "/app/QuendaZorvelSetup.exe"))
    return WindowsBuild() + " holds no app/QuendaZorvelSetup.exe";
  for (const char* program : {"wine", "wineboot", "wineserver"})
    if (!FindProgram(program)) return std::string(program) + " is not installed (tools/install-packages.sh windows)";
  return std::nullopt;
}

WinePrefix::WinePrefix(WineArch arch) : folder_("qz-wine"), path_(folder_.Path("prefix")) {
  fs::copy(TheTemplates().Get(arch), path_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  env_ = QuietWine(path_, arch);
}

WinePrefix::~WinePrefix() { RunProcess({.argv = {"wineserver", "-k"}, .env = env_, .timeLimit = 30s}); }

ProcessResult WinePrefix::Run(const std::vector<std::string>& argv, const EnvChanges& env) const {
  std::vector<std::string> command = {"wine"};
  command.insert(command.end(), argv.begin(), argv.end());
  // The server keeps the registry in memory between runs; the tests read it
  // only through `reg`, and the files a program wrote are on disk when it ends.
  return RunProcess({.argv = command, .env = With(env_, env)});
}

Child WinePrefix::Start(const std::vector<std::string>& argv, const EnvChanges& env) const {
  std::vector<std::string> command = {"wine"};
  command.insert(command.end(), argv.begin(), argv.end());
  return Child({.argv = command, .env = With(env_, env)});
}

ProcessResult WinePrefix::QueryRegistry(const std::string& key, const std::string& view) const {
  return Run({"reg", "query", key, view});
}

std::string WinePrefix::Host(const std::string& windowsPath) const {
  std::string path = path_ + "/drive_c";
  for (size_t i = 2; i < windowsPath.size(); ++i) path += windowsPath[i] == '\\' ? '/' : windowsPath[i];
  return path;
}

std::string WinePrefix::UserName() const {
  for (const auto& entry : fs::directory_iterator(path_ + "/drive_c/users"))
    if (entry.path().filename() != "Public") return entry.path().filename().string();
  return {};
}

}  // namespace qztest
