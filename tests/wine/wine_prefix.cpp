#include "tests/wine/wine_prefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

namespace qztest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Root may write any file, so Wine run as root lets programs write files
// marked read-only, as no Windows user can. On a root host every Wine
// program runs as this unprivileged account instead (made by
// tools/install-packages.sh windows), in prefixes that it owns.
constexpr const char* kWineAccount = "qzwine";

struct Account {
  uid_t uid;
  gid_t gid;
};

// The account to run Wine as; nothing when the tests are not root and Wine
// runs as they do.
std::optional<Account> WineAccount() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* entry = ::getpwnam(kWineAccount);
  if (!entry) throw std::runtime_error(std::string("no account ") + kWineAccount);
  return Account{entry->pw_uid, entry->pw_gid};
}

// The command as the Wine account runs it.
std::vector<std::string> AsWineUser(std::vector<std::string> argv) {
  if (std::optional<Account> account = WineAccount()) {
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(account->uid),
                               "--regid=" + std::to_string(account->gid), "--clear-groups", "--"});
  }
  return argv;
}

// A folder made by the tests handed to the Wine account.
void GiveToWineUser(const std::string& folder) {
  if (std::optional<Account> account = WineAccount())
    if (::chown(folder.c_str(), account->uid, account->gid) != 0)
      throw std::runtime_error("cannot hand " + folder + " to " + kWineAccount);
}

ProcessResult RunWine(Command command) {
  command.argv = AsWineUser(std::move(command.argv));
  return RunProcess(command);
}

// Wine's debug channels, its window system, its offers to install Mono and
// Gecko and its menu entries on the host's desktop are kept out of every run.
EnvChanges QuietWine(const std::string& prefix, WineArch arch) {
  return {{"WINEPREFIX", prefix},
          {"HOME", fs::path(prefix).parent_path().string()},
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
  RunWine({.argv = {"wineserver", "-w"}, .env = env, .timeLimit = 60s});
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
    GiveToWineUser(folder_.Path());
    ProcessResult boot = RunWine({.argv = {"wineboot", "-i"}, .env = env, .errToOut = true, .timeLimit = 180s});
    WaitForServer(env);
    if (!boot.Exited(0) || !fs::exists(path + "/drive_c"))
      throw std::runtime_error("wineboot failed (" + boot.Describe() + "): " + boot.out);
    // Wine links the profile's Desktop, Documents, ... to the host user's
    // home; each prefix gets folders of its own instead, so that no test
    // sees or leaves links on the host.
    for (const auto& user : fs::directory_iterator(path + "/drive_c/users"))
      for (const auto& entry : fs::directory_iterator(user.path()))
        if (entry.is_symlink()) {
          fs::remove(entry.path());
          fs::create_directory(entry.path());
          GiveToWineUser(entry.path().string());
        }
    return made_.emplace(arch, path).first->second;
  }

 private:
  std::mutex mutex_;
  TempDir folder_{"qz-wine-templates"};
  std::map<WineArch, std::string> made_;
};

// Removed when the process ends: each template is a whole Wine prefix of
// more than a gigabyte.
Templates& TheTemplates() {
  static Templates templates;
  return templates;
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
  for (const char* program : {"wine", "wineboot", "wineserver", "setpriv"})
    if (!FindProgram(program)) return std::string(program) + " is not installed (tools/install-packages.sh windows)";
  if (::geteuid() == 0 && !::getpwnam(kWineAccount))
    return std::string("the tests run as root and the account ") + kWineAccount +
           " that runs Wine is missing (tools/install-packages.sh windows)";
  const std::string setup = WindowsBuild() + "/app/QuendaZorvelSetup.exe";
  if (!RunProcess({.argv = AsWineUser({"test", "-r", setup})}).Exited(0))
    return std::string("the account ") + kWineAccount + " cannot read " + setup +
           " (every folder above it must let others pass: tools/test.sh sees to it)";
  return std::nullopt;
}

WinePrefix::WinePrefix(WineArch arch) : folder_("qz-wine"), path_(folder_.Path("prefix")) {
  GiveToWineUser(folder_.Path());
  // As root, cp -a keeps the files the Wine account's.
  ProcessResult copy = RunProcess({.argv = {"cp", "-a", TheTemplates().Get(arch), path_}, .errToOut = true});
  if (!copy.Exited(0)) throw std::runtime_error("cannot copy the Wine prefix: " + copy.out);
  env_ = QuietWine(path_, arch);
}

WinePrefix::~WinePrefix() { RunWine({.argv = {"wineserver", "-k"}, .env = env_, .timeLimit = 30s}); }

ProcessResult WinePrefix::Run(const std::vector<std::string>& argv, const EnvChanges& env,
                              std::chrono::milliseconds timeLimit, const std::string& hostFolder) const {
  std::vector<std::string> command = {"wine"};
  command.insert(command.end(), argv.begin(), argv.end());
  // The server keeps the registry in memory between runs; the tests read it
  // only through `reg`, and the files a program wrote are on disk when it ends.
  return RunWine({.argv = command, .env = With(env_, env), .directory = hostFolder, .timeLimit = timeLimit});
}

void WinePrefix::WaitUntilIdle() const { WaitForServer(env_); }

Child WinePrefix::Start(const std::vector<std::string>& argv, const EnvChanges& env,
                        const std::string& hostFolder) const {
  std::vector<std::string> command = {"wine"};
  command.insert(command.end(), argv.begin(), argv.end());
  return Child({.argv = AsWineUser(command), .env = With(env_, env), .directory = hostFolder});
}

ProcessResult WinePrefix::QueryRegistry(const std::string& key, const std::string& view) const {
  return Run({"reg", "query", key, view});
}

std::string WinePrefix::Host(const std::string& windowsPath) const {
  std::string path = path_ + "/drive_c";
  for (size_t i = 2; i < windowsPath.size(); ++i) path += windowsPath[i] == '\\' ? '/' : windowsPath[i];
  return path;
}

void WinePrefix::PutFile(const std::string& windowsPath, const std::string& hostFile) const {
  const fs::path target = Host(windowsPath);
  std::vector<fs::path> made;
  for (fs::path folder = target.parent_path(); !fs::exists(folder); folder = folder.parent_path())
    made.insert(made.begin(), folder);
  for (const fs::path& folder : made) {
    fs::create_directory(folder);
    GiveToWineUser(folder.string());
  }
  fs::copy_file(hostFile, target, fs::copy_options::overwrite_existing);
  GiveToWineUser(target.string());
}

std::string WinePrefix::UserName() const {
  for (const auto& entry : fs::directory_iterator(path_ + "/drive_c/users"))
    if (entry.path().filename() != "Public") return entry.path().filename().string();
  return {};
}

}  // namespace qztest
