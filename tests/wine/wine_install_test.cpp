// The Windows build of the installer on Windows as Wine implements it: a
// silent installation and an update in a fresh 64-bit and a 32-bit prefix,
// checked from the host side of the prefix; and the same installation on
// the emulated machine, which must give the same result.
//
// Needs the Windows build (QZ_WINDOWS_BUILD, made by tools/build-windows.sh)
// and Wine; without them the tests say why and are skipped, and under CI
// they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/dialog_layout.h"
#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_machine.h"
#include "tests/wine/wine_prefix.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qztest::ProcessResult;
using qztest::WineArch;
using qztest::WinePrefix;

const std::string kDirectory = "C:\\Program Files\\Ombra\\QuendaZorvel";
const char* const kDatabaseKinds[] = {"bjt", "mos", "jft", "dio", "cap", "ind", "bead", "res"};

std::string SetupExe() { return qztest::WindowsBuild() + "/app/QuendaZorvelSetup.exe"; }
std::string LinkReaderExe() { return qztest::WindowsBuild() + "/tests/windows/qzlinkread.exe"; }
std::string TestProgram(const std::string& name) { return qztest::WindowsBuild() + "/tests/windows/" + name; }
std::string WindowsPackedTree() { return qztest::WindowsBuild() + "/demo-product"; }

// A host path as a Windows program names it (Wine's drive Z: is the host's /).
std::string OnDriveZ(const std::string& hostPath) {
  std::string path = "Z:" + fs::absolute(hostPath).string();
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// The version that the Windows build stamped into its installer.
std::string WindowsBuildVersion() {
  const std::string stamp = qztest::ReadHostFile(qztest::WindowsBuild() + "/build-stamp/qz_build_stamp.h");
  const std::string key = "#define QZ_VERSION_TEXT \"";
  const size_t at = stamp.find(key);
  if (at == std::string::npos) return "(no version in the build's stamp)";
  return stamp.substr(at + key.size(), stamp.find('"', at + key.size()) - at - key.size());
}

// Today's date as the Uninstall entry's "InstallDate" holds it (Wine's local
// time is the host's).
std::string Today() {
  const std::time_t now = std::time(nullptr);
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", std::localtime(&now));
  return date;
}

// Every regular file below a host folder, by its path relative to it.
std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
  return files;
}

bool IsReadOnly(const std::string& hostPath) {
  return (fs::status(hostPath).permissions() & fs::perms::owner_write) == fs::perms::none;
}

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The records of a database, one line each, as qzdb prints them.
std::vector<std::string> Records(const std::string& hostPath, const std::string& kind) {
  return Lines(qztest::RunProcess({.argv = {QZDB_PATH, "dump", "--kind", kind, hostPath}}).out);
}

// A registry value's type and data from what `reg query` prints for its
// key: "    Name    REG_SZ    data".
std::string RegistryValue(const std::string& query, const std::string& name) {
  for (const std::string& line : Lines(query)) {
    std::istringstream fields(line);
    std::string first, type;
    if (fields >> first >> type && first == name) {
      std::string data;
      std::getline(fields, data);
      return type + " " + data.substr(std::min(data.size(), data.find_first_not_of(' ')));
    }
  }
  return "(missing)";
}

// What identifies a record of a dump: the model's name, or maker and part number.
std::string Key(const std::string& record, const std::string& kind) {
  const int fields = kind == "bjt" || kind == "mos" || kind == "jft" || kind == "dio" ? 1 : 2;
  size_t end = 0;
  for (int i = 0; i < fields && end != std::string::npos; ++i) end = record.find('\t', end + (i ? 1 : 0));
  return record.substr(0, end);
}

// The user's records that no shipped record replaces: those an update keeps.
std::vector<std::string> OwnRecords(const std::vector<std::string>& user, const std::vector<std::string>& shipped,
                                    const std::string& kind) {
  std::set<std::string> shippedKeys;
  for (const std::string& r : shipped) shippedKeys.insert(Key(r, kind));
  std::vector<std::string> own;
  for (const std::string& r : user)
    if (!shippedKeys.count(Key(r, kind))) own.push_back(r);
  return own;
}

// Installs silently with the console backend, the countdown passed at once.
// What the installation started (the product, through the command
// processor) ends with Wine's session before the next run.
ProcessResult InstallSilently(const WinePrefix& prefix) {
  ProcessResult run = prefix.Run({SetupExe(), "-AcceptedLicense"}, {{"QZ_UI", "console"}, {"QZ_VIRTUAL_TIME", "1"}});
  prefix.WaitUntilIdle();
  return run;
}

// The fields of links as the system's own shell link object reads them.
std::string ReadLinks(const WinePrefix& prefix, const std::vector<std::string>& links) {
  std::vector<std::string> argv = {LinkReaderExe()};
  argv.insert(argv.end(), links.begin(), links.end());
  ProcessResult read = prefix.Run(argv);
  EXPECT_TRUE(read.Exited(0)) << read.Describe() << "\n" << read.err;
  return read.out;
}

class WineInstall : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_WINE(); }

  // The installed tree against the packed one: every file byte for byte,
  // with its read-only mark, and the files of the other architecture absent.
  void ExpectInstalledTree(const WinePrefix& prefix, const std::set<std::string>& leftOut,
                           const std::string& tree = WindowsPackedTree(), const std::string& directory = kDirectory) {
    const std::string installed = prefix.Host(directory);
    std::set<std::string> expected = {"uninstall.info", "stamp.bin"};
    for (const std::string& file : FilesBelow(tree)) {
      if (leftOut.count(file)) continue;
      expected.insert(file);
      const std::string packed = tree + "/" + file;
      EXPECT_EQ(qztest::ReadHostFile(installed + "/" + file), qztest::ReadHostFile(packed)) << file;
      EXPECT_EQ(IsReadOnly(installed + "/" + file), IsReadOnly(packed)) << file;
    }
    EXPECT_EQ(FilesBelow(installed), expected);
  }

  // The two links, read by the system and by lnkinfo, and uninstall.info.
  void ExpectLinks(const WinePrefix& prefix, const std::string& program) {
    const std::string profile = "C:\\users\\" + prefix.UserName();
    const std::string startMenu = profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Quenda Zorvel.lnk";
    const std::string desktop = profile + "\\Desktop\\Quenda Zorvel.lnk";
    const std::string fields = "target=" + kDirectory + "\\" + program + "\nworking directory=" + kDirectory +
                               "\ndescription=Vossdyne's Quenda Zorvel\narguments=\nshow command=1\n";
    EXPECT_EQ(ReadLinks(prefix, {startMenu, desktop}), fields + fields);
    if (qztest::FindProgram("lnkinfo")) {
      std::string info = qztest::RunProcess({.argv = {"lnkinfo", prefix.Host(desktop)}, .errToOut = true}).out;
      EXPECT_NE(info.find("Local path\t\t\t: " + kDirectory + "\\" + program), std::string::npos) << info;
      EXPECT_NE(info.find("Working directory\t\t: " + kDirectory), std::string::npos) << info;
    }
    EXPECT_EQ(qztest::ReadHostFile(prefix.Host(kDirectory + "\\uninstall.info")),
              "Link:" + startMenu + "\r\nLink:" + desktop + "\r\n");
  }

  void ExpectStamp(const WinePrefix& prefix, double before) {
    std::string stamp = qztest::ReadHostFile(prefix.Host(kDirectory + "\\stamp.bin"));
    ASSERT_EQ(stamp.size(), 8u);
    double stamped;
    std::memcpy(&stamped, stamp.data(), 8);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, double(std::time(nullptr)) + 1);
  }

  // The entry's values after an installation of the packed tree without the
  // files left out; version: the installer's.
  void ExpectUninstallEntry(const WinePrefix& prefix, const std::string& view, const std::string& program,
                            const std::set<std::string>& leftOut, const std::string& version = WindowsBuildVersion()) {
    ProcessResult entry = prefix.QueryRegistry(
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenda Zorvel", view);
    ASSERT_TRUE(entry.Exited(0)) << entry.out << entry.err;
    EXPECT_EQ(RegistryValue(entry.out, "DisplayName"), "REG_SZ Quenda Zorvel");
    EXPECT_EQ(RegistryValue(entry.out, "UninstallString"),
              "REG_SZ \"" + kDirectory + "\\" + program + "\" -uninstall");
    EXPECT_EQ(RegistryValue(entry.out, "Publisher"), "REG_SZ Tessaly Corporation");
    uint64_t bytes = 0;
    for (const std::string& file : FilesBelow(WindowsPackedTree()))
      if (!leftOut.count(file)) bytes += fs::file_size(WindowsPackedTree() + "/" + file);
    std::ostringstream kib;
    kib << "REG_DWORD 0x" << std::hex << (bytes + 1023) / 1024;
    EXPECT_EQ(RegistryValue(entry.out, "DisplayVersion"), "REG_SZ " + version);
    EXPECT_EQ(RegistryValue(entry.out, "DisplayIcon"), "REG_SZ " + kDirectory + "\\" + program);
    EXPECT_EQ(RegistryValue(entry.out, "InstallLocation"), "REG_SZ " + kDirectory);
    EXPECT_EQ(RegistryValue(entry.out, "EstimatedSize"), kib.str());
    EXPECT_EQ(RegistryValue(entry.out, "InstallDate"), "REG_SZ " + Today());
    EXPECT_EQ(RegistryValue(entry.out, "NoModify"), "REG_DWORD 0x1");
    EXPECT_EQ(RegistryValue(entry.out, "NoRepair"), "REG_DWORD 0x1");
  }

  // The version resource as the system reads it: name=value lines.
  static std::map<std::string, std::string> VersionResource(const WinePrefix& prefix, const std::string& program) {
    ProcessResult read = prefix.Run({TestProgram("qzversionread.exe"), OnDriveZ(program)});
    EXPECT_TRUE(read.Exited(0)) << read.Describe() << "\n" << read.err;
    std::map<std::string, std::string> fields;
    for (const std::string& line : Lines(read.out))
      if (size_t equals = line.find('='); equals != std::string::npos)
        fields[line.substr(0, equals)] = line.substr(equals + 1);
    return fields;
  }

  // The release's version and the product's names in the version resource.
  static void ExpectVersionResource(const std::map<std::string, std::string>& fields, const std::string& version) {
    const std::string numbers = version + (std::count(version.begin(), version.end(), '.') == 2 ? ".0" : "");
    const std::map<std::string, std::string> expected = {
        {"fixed file version", numbers},
        {"fixed product version", numbers},
        {"file type", "1"},
        {"file system", "0x40004"},
        {"translation", "040904b0"},
        {"CompanyName", "Tessaly Corporation"},
        {"FileDescription", "Quenda Zorvel Installer"},
        {"FileVersion", version},
        {"InternalName", "QuendaZorvelSetup"},
        {"OriginalFilename", "QuendaZorvelSetup.exe"},
        {"ProductName", "Quenda Zorvel"},
        {"ProductVersion", version},
    };
    for (const auto& [name, value] : expected) {
      auto found = fields.find(name);
      EXPECT_TRUE(found != fields.end() && found->second == value)
          << name << ": " << (found == fields.end() ? "(missing)" : found->second) << ", not " << value;
    }
    ASSERT_TRUE(fields.count("LegalCopyright"));
    EXPECT_EQ(fields.at("LegalCopyright").rfind("Copyright (C) ", 0), 0u) << fields.at("LegalCopyright");
    EXPECT_NE(fields.at("LegalCopyright").find(" Tessaly Corporation"), std::string::npos);
  }

  // File-type registrations of the product and its earlier releases, which
  // an installation clears, and one of another program, which it keeps.
  void PlantFileTypes(const WinePrefix& prefix) {
    for (const std::vector<std::string>& key : std::vector<std::vector<std::string>>{
             {"HKCR\\.asc", "Quenda.Schematic"},
             {"HKCR\\Quenda.Schematic\\shell\\open\\command", "Zorvelx64.exe \"%1\""},
             {"HKCR\\.raw", ""},
             {"HKCR\\ASC.Document\\DefaultIcon", "C:\\Old\\Zorvelx86.exe,0"},
             {"HKCR\\.txt", "txtfile"}}) {
      ProcessResult added = prefix.Run({"reg", "add", key[0], "/ve", "/d", key[1], "/f"});
      ASSERT_TRUE(added.Exited(0)) << key[0] << ": " << added.out << added.err;
    }
  }

  void ExpectFileTypesCleared(const WinePrefix& prefix) {
    for (const char* gone : {"HKCR\\.asc", "HKCR\\Quenda.Schematic", "HKCR\\.raw", "HKCR\\ASC.Document"})
      EXPECT_FALSE(prefix.QueryRegistry(gone, "/reg:64").Exited(0)) << gone;
    EXPECT_TRUE(prefix.QueryRegistry("HKCR\\.txt", "/reg:64").Exited(0));
  }

  // Puts a user's own entries into all eight installed databases, runs the
  // update (by default the installer again, silently, which updates an
  // installation it finds) and checks that they survived beside the shipped
  // ones, with each database's backup holding the user's file, and nothing
  // else came in.
  void ExpectUpdateKeepsUserEntries(const WinePrefix& prefix,
                                    const std::function<ProcessResult()>& update = {}) {
    const std::string cmp = prefix.Host(kDirectory + "\\lib\\cmp") + "/";
    qztest::TempDir users("qz-wine-users");
    ProcessResult made = qztest::RunProcess({.argv = {QZDEMOTREE_PATH, "--user-databases", users.Path(), "3"}});
    ASSERT_TRUE(made.Exited(0)) << made.Describe() << made.err;
    std::map<std::string, std::string> userFiles;
    std::map<std::string, std::vector<std::string>> own;
    for (const char* kind : kDatabaseKinds) {
      const std::string file = std::string("standard.") + kind;
      own[kind] = OwnRecords(Records(users.Path(file), kind), Records(cmp + file, kind), kind);
      ASSERT_FALSE(own[kind].empty()) << kind;
      fs::copy_file(users.Path(file), cmp + file, fs::copy_options::overwrite_existing);
      userFiles[kind] = qztest::ReadHostFile(cmp + file);
    }
    ProcessResult updated = update ? update() : InstallSilently(prefix);
    ASSERT_TRUE(updated.Exited(0)) << updated.Describe() << "\n" << updated.out << updated.err;
    for (const char* kind : kDatabaseKinds) {
      SCOPED_TRACE(kind);
      const std::string file = std::string("standard.") + kind;
      EXPECT_EQ(qztest::ReadHostFile(cmp + file + ".bak"), userFiles[kind]);
      std::vector<std::string> merged = Records(cmp + file, kind);
      for (const std::string& record : own[kind])
        EXPECT_NE(std::find(merged.begin(), merged.end(), record), merged.end()) << record;
      EXPECT_EQ(qztest::ReadHostFile(cmp + file).find("INJECTED"), std::string::npos);
    }
  }
};

TEST_F(WineInstall, SilentInstallationAndUpdateOn64BitWindows) {
  WinePrefix prefix(WineArch::win64);
  PlantFileTypes(prefix);
  const double before = double(std::time(nullptr));
  ProcessResult first = InstallSilently(prefix);
  ASSERT_TRUE(first.Exited(0)) << first.Describe() << "\n" << first.out << first.err;
  EXPECT_NE(first.out.find("Installed "), std::string::npos) << first.out;

  ExpectInstalledTree(prefix, {"Zorvelx86.exe", "ASCx86.dll", "ASYx86.dll"});
  ExpectLinks(prefix, "Zorvelx64.exe");
  EXPECT_FALSE(fs::exists(prefix.Host("C:\\users\\" + prefix.UserName() + "\\Desktop\\Quenda Zorvel(x86).lnk")));
  ExpectStamp(prefix, before);
  ExpectUninstallEntry(prefix, "/reg:64", "Zorvelx64.exe", {"Zorvelx86.exe", "ASCx86.dll", "ASYx86.dll"});
  // A 32-bit program's entry lands in the 64-bit view, where the list of
  // installed programs is read, not below WOW6432Node.
  EXPECT_FALSE(prefix.QueryRegistry("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenda Zorvel",
                                    "/reg:32")
                   .Exited(0));
  ExpectFileTypesCleared(prefix);

  ExpectUpdateKeepsUserEntries(prefix);
}

TEST_F(WineInstall, SilentInstallationAndUpdateOn32BitWindows) {
  WinePrefix prefix(WineArch::win32);
  ProcessResult first = InstallSilently(prefix);
  ASSERT_TRUE(first.Exited(0)) << first.Describe() << "\n" << first.out << first.err;

  ExpectInstalledTree(prefix, {"Zorvelx64.exe", "ASCx64.dll", "ASYx64.dll"});
  ExpectLinks(prefix, "Zorvelx86.exe");
  ExpectUninstallEntry(prefix, "/reg:32", "Zorvelx86.exe", {"Zorvelx64.exe", "ASCx64.dll", "ASYx64.dll"});
  ExpectUpdateKeepsUserEntries(prefix);
}

// Started as a double click on the desktop starts it (through the shell,
// with no console and no standard handles), a silent run on the console
// backend writes nowhere and still installs, with exit status 0.
TEST_F(WineInstall, ASilentRunWithoutConsoleOrHandlesInstallsAndWritesNothing) {
  WinePrefix prefix(WineArch::win64);
  ProcessResult run = prefix.Run({"start", "/wait", "/unix", SetupExe(), "-AcceptedLicense"},
                                 {{"QZ_UI", "console"}, {"QZ_VIRTUAL_TIME", "1"}});
  prefix.WaitUntilIdle();
  ASSERT_TRUE(run.Exited(0)) << run.Describe() << "\n" << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  ExpectInstalledTree(prefix, {"Zorvelx86.exe", "ASCx86.dll", "ASYx86.dll"});
}

// What the release carries to the list of installed programs and to the
// file's properties.
class WineRelease : public WineInstall {};

TEST_F(WineRelease, TheVersionResourceNamesTheReleaseAndTheProduct) {
  WinePrefix prefix(WineArch::win64);
  ExpectVersionResource(VersionResource(prefix, SetupExe()), WindowsBuildVersion());
}

// The release that the test command builds and signs with a certificate of
// its own (tools/check-release.sh, QZ_SIGNED_SETUP): the same version, and
// a silent installation as the unsigned installer's.
TEST_F(WineRelease, TheSignedReleaseInstalls) {
  const char* signedSetup = std::getenv("QZ_SIGNED_SETUP");
  if (!signedSetup) {
    if (std::getenv("CI")) FAIL() << "QZ_SIGNED_SETUP names no signed release (tools/check-release.sh)";
    GTEST_SKIP() << "QZ_SIGNED_SETUP names no signed release (tools/check-release.sh)";
  }
  WinePrefix prefix(WineArch::win64);
  ExpectVersionResource(VersionResource(prefix, signedSetup), WindowsBuildVersion());
  ProcessResult run = prefix.Run({signedSetup, "-AcceptedLicense"}, {{"QZ_UI", "console"}, {"QZ_VIRTUAL_TIME", "1"}});
  prefix.WaitUntilIdle();
  ASSERT_TRUE(run.Exited(0)) << run.Describe() << "\n" << run.out << run.err;
  EXPECT_NE(run.out.find("Installed "), std::string::npos) << run.out;
  const std::set<std::string> x86Only = {"Zorvelx86.exe", "ASCx86.dll", "ASYx86.dll"};
  ExpectInstalledTree(prefix, x86Only);
  ExpectLinks(prefix, "Zorvelx64.exe");
  ExpectUninstallEntry(prefix, "/reg:64", "Zorvelx64.exe", x86Only);
}

// The real dialogs on an X display of the test's own, driven from outside
// by qzdialogdriver through the system's window calls.
class WineDialogs : public WineInstall {
 protected:
  static void SetUpTestSuite() {
    if (!qztest::FindProgram("Xvfb")) return;
    display_ = ":" + std::to_string(300 + ::getpid() % 300);
    server_ = std::make_unique<qztest::Child>(qztest::Command{
        .argv = {"Xvfb", display_, "-nolisten", "tcp", "-screen", "0", "1024x768x24"}, .timeLimit = 900s});
    const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
    for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(50ms);
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    WineInstall::SetUp();
    if (IsSkipped() || HasFailure()) return;
    if (!server_) {
      if (std::getenv("CI")) FAIL() << "the display tests need Xvfb (tools/install-packages.sh)";
      GTEST_SKIP() << "the display tests need Xvfb (tools/install-packages.sh)";
    }
  }

  static qztest::EnvChanges OnDisplay() { return {{"DISPLAY", display_}, {"QZ_UI", std::nullopt}}; }

  static ProcessResult Drive(const WinePrefix& prefix, std::vector<std::string> steps) {
    steps.insert(steps.begin(), qztest::WindowsBuild() + "/tests/windows/qzdialogdriver.exe");
    return prefix.Run(steps, OnDisplay());
  }

  static std::string display_;
  static std::unique_ptr<qztest::Child> server_;
};

std::string WineDialogs::display_;
std::unique_ptr<qztest::Child> WineDialogs::server_;

const std::string kMainDialog = "wait:Quenda Zorvel Installer";

TEST_F(WineDialogs, TheSilentCountdownShowsInTheTitleLineThenInstalls) {
  WinePrefix prefix(WineArch::win64);
  // Wine draws the frames itself, as no window manager runs on the display.
  ASSERT_TRUE(prefix.Run({"reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"})
                  .Exited(0));
  qztest::Child setup = prefix.Start({SetupExe(), "-AcceptedLicense"}, OnDisplay());
  // QZ_WINDOWS_SCREENSHOT=FILE.png: the dialog during its countdown, for the README.
  std::optional<qztest::Child> shot;
  if (const char* file = std::getenv("QZ_WINDOWS_SCREENSHOT"))
    shot.emplace(qztest::Command{
        .argv = {"bash", "-c", std::string("sleep 4 && import -window root -crop 640x480+0+0 ") + file},
        .env = {{"DISPLAY", display_}}});
  ProcessResult watched = Drive(prefix, {kMainDialog, "watch:1008:15000"});
  ASSERT_TRUE(watched.Exited(0)) << watched.Describe() << "\n" << watched.err;
  if (shot) shot->Wait();
  ProcessResult finished = setup.Wait();
  ASSERT_TRUE(finished.Exited(0)) << finished.Describe() << "\n" << finished.out << finished.err;

  std::vector<std::string> seconds;
  for (const std::string& line : Lines(watched.out)) {
    size_t in = line.find(" in ");
    if (in != std::string::npos) seconds.push_back(line.substr(in + 4));
  }
  EXPECT_EQ(seconds, (std::vector<std::string>{"5 seconds.", "4 seconds.", "3 seconds.", "2 seconds.", "1 seconds."}))
      << watched.out;
  ExpectInstalledTree(prefix, {"Zorvelx86.exe", "ASCx86.dll", "ASYx86.dll"});
  ExpectLinks(prefix, "Zorvelx64.exe");
}

TEST_F(WineDialogs, AnUpdateOfBothBuildsClickedThroughKeepsTheUsersEntries) {
  WinePrefix prefix(WineArch::win64);
  ProcessResult first = InstallSilently(prefix);
  ASSERT_TRUE(first.Exited(0)) << first.Describe() << "\n" << first.out << first.err;
  ExpectUpdateKeepsUserEntries(prefix, [&] {
    qztest::Child setup = prefix.Start({SetupExe()}, OnDisplay());
    // Accept, both builds, the shell's folder browser opened on the
    // directory and left with OK, the directory typed, Install Now; Update;
    // the status line for a while; the success message, owned by the
    // dialog, which takes no input meanwhile; OK. Typing into the agreement
    // changes nothing.
    ProcessResult driven = Drive(prefix, {kMainDialog, "keys:1000:qzkeys", "watch:1000:300", "click:1003",
                                          "select:1010:2", "click:1002",
                                          "wait:Browse for Folder", "click:1", kMainDialog, "text:1001:" + kDirectory,
                                          "click:1007", "wait:Overwrite or Update?", "click:1011", "click:1",
                                          kMainDialog, "watch:1006:2000", "owner", "box:1",
                                          "gone:Quenda Zorvel Installer"});
    EXPECT_TRUE(driven.Exited(0)) << driven.Describe() << "\n" << driven.err;
    EXPECT_NE(driven.out.find("END-USER LICENCE AGREEMENT"), std::string::npos) << driven.out;
    EXPECT_EQ(driven.out.find("qzkeys"), std::string::npos);
    EXPECT_NE(driven.out.find("owner=Quenda Zorvel Installer enabled=0\n"), std::string::npos) << driven.out;
    // The status line holds the status text's line, without the line break
    // that a single-line static would draw as a character of its own.
    EXPECT_NE(driven.out.find("text=Extracting: "), std::string::npos) << driven.out;
    EXPECT_EQ(driven.out.find(".gz\n\n"), std::string::npos) << driven.out;
    return setup.Wait();
  });
  const std::string profile = prefix.Host("C:\\users\\" + prefix.UserName());
  for (const char* link : {"/Desktop/Quenda Zorvel.lnk", "/Desktop/Quenda Zorvel(x86).lnk",
                                  "/AppData/Roaming/Microsoft/Windows/Start Menu/Quenda Zorvel.lnk",
                                  "/AppData/Roaming/Microsoft/Windows/Start Menu/Quenda Zorvel(x86).lnk"})
    EXPECT_TRUE(fs::exists(profile + link)) << link;
  EXPECT_TRUE(fs::exists(prefix.Host(kDirectory + "\\Zorvelx86.exe")));
}

// The agreement as a keyboard user meets it: Tab and Shift+Tab leave it as
// they leave any other control, the caret keys select in it, no key changes
// it, Enter presses the default button and Escape cancels the dialog.
TEST_F(WineDialogs, TheKeyboardLeavesTheAgreementReadsItAndNeverChangesIt) {
  WinePrefix prefix(WineArch::win64);
  qztest::Child setup = prefix.Start({SetupExe()}, OnDisplay());
  ProcessResult driven = Drive(
      prefix, {kMainDialog, "focus:1000", "focused", "press:tab", "focused", "press:shift+tab", "focused",
               "press:shift+tab", "focused", "focus:1000", "watch:1000:100", "press:ctrl+home shift+down shift+end",
               "sel:1000", "press:x delete back shift+insert ctrl+x ctrl+v ctrl+z", "watch:1000:100",
               // Enter with Install Now the default button: the directory
               // cannot be made below a file, and the driver says so.
               "click:1003", "text:1001:C:\\windows\\win.ini\\sub", "focus:1000", "press:enter",
               "wait:Directory Not Found", "box:1", kMainDialog, "focus:1000", "press:esc", "gone:Quenda Zorvel Installer"});
  ASSERT_TRUE(driven.Exited(0)) << driven.Describe() << "\n" << driven.out << driven.err;
  std::vector<std::string> focus;
  std::string selection;
  for (const std::string& line : Lines(driven.out)) {
    if (line.starts_with("focus=")) focus.push_back(line.substr(6));
    if (line.starts_with("sel=")) selection = line.substr(4);
  }
  // Accept follows the agreement while the directory and Browse are
  // disabled; Cancel comes before it.
  EXPECT_EQ(focus, (std::vector<std::string>{"1000", "1003", "1000", "2"}));
  ASSERT_NE(selection.find(','), std::string::npos) << "no selection printed";
  EXPECT_NE(selection.substr(0, selection.find(',')), selection.substr(selection.find(',') + 1)) << "a selection";
  // The agreement as watched before the keys (up to the selection's line)
  // and after them (to the end).
  const size_t before = driven.out.find("text="), selected = driven.out.find("\nsel=");
  const size_t after = driven.out.find("text=", selected);
  ASSERT_NE(after, std::string::npos);
  EXPECT_NE(driven.out.find("END-USER LICENCE AGREEMENT"), std::string::npos);
  EXPECT_EQ(driven.out.substr(after), driven.out.substr(before, selected + 1 - before));
  ProcessResult ended = setup.Wait();
  EXPECT_TRUE(ended.Exited(0)) << ended.Describe() << "\n" << ended.out << ended.err;
}

TEST_F(WineDialogs, CancelWhileInstallingAnsweredYesEndsWithStatusZeroAndKeepsTheFiles) {
  WinePrefix prefix(WineArch::win64);
  qztest::Child setup = prefix.Start({SetupExe()}, OnDisplay());
  // The first entries are the preview DLLs, each after a pause of 500 ms:
  // Cancel comes while they are written.
  ProcessResult driven = Drive(prefix, {kMainDialog, "click:1003", "click:1007", "click:2",
                                        "wait:Quenda Zorvel Installation", "click:1"});
  ASSERT_TRUE(driven.Exited(0)) << driven.Describe() << "\n" << driven.err;
  ProcessResult ended = setup.Wait();
  EXPECT_TRUE(ended.Exited(0)) << ended.Describe() << "\n" << ended.out << ended.err;
  EXPECT_TRUE(fs::exists(prefix.Host(kDirectory + "\\ASCx64.dll")));
  EXPECT_FALSE(fs::exists(prefix.Host(kDirectory + "\\uninstall.info")));
}

// The console windows among the top-level windows that a "windows" step
// of qzdialogdriver printed: their titles name the programs.
std::vector<std::string> ConsoleWindows(const std::string& out) {
  std::vector<std::string> titles;
  for (const std::string& line : Lines(out)) {
    const size_t bar = line.find('|');
    if (line.rfind("window=", 0) == 0 && bar != std::string::npos &&
        line.substr(0, bar).find("Console") != std::string::npos)
      titles.push_back(line.substr(bar + 1));
  }
  return titles;
}

// Started as a double click starts it (through the shell), the installer
// shows its dialog and no console window; a console program started the
// same way beside it gets one, which shows that the test would see it.
TEST_F(WineDialogs, StartedFromTheDesktopItShowsItsDialogAndNoConsoleWindow) {
  WinePrefix prefix(WineArch::win64);
  qztest::Child setup = prefix.Start({"start", "/wait", "/unix", SetupExe()}, OnDisplay());
  qztest::Child control = prefix.Start(
      {"start", "/unix", TestProgram("qzdialogdriver.exe"), kMainDialog, "gone:Quenda Zorvel Installer"}, OnDisplay());
  std::vector<std::string> consoles;
  for (int attempt = 0; attempt < 40 && consoles.empty(); ++attempt) {
    if (attempt) std::this_thread::sleep_for(250ms);
    ProcessResult listed = Drive(prefix, {kMainDialog, "windows"});
    ASSERT_TRUE(listed.Exited(0)) << listed.Describe() << "\n" << listed.err;
    consoles = ConsoleWindows(listed.out);
  }
  ASSERT_EQ(consoles.size(), 1u) << "the console program's window, and none of the installer's";
  EXPECT_NE(consoles[0].find("qzdialogdriver.exe"), std::string::npos) << consoles[0];
  ASSERT_TRUE(Drive(prefix, {kMainDialog, "click:2"}).Exited(0));
  ProcessResult ended = setup.Wait();
  EXPECT_TRUE(ended.Exited(0)) << ended.Describe() << "\n" << ended.out << ended.err;
  control.Wait();
  prefix.WaitUntilIdle();
}

// Run from a command line in a console window, without standard handles,
// a silent run's lines reach that console (qzconsolerun reads them back).
TEST_F(WineDialogs, RunFromACommandLineItsLinesReachTheConsole) {
  WinePrefix prefix(WineArch::win64);
  const std::string text = "C:\\console.txt";
  ProcessResult run = prefix.Run(
      {"start", "/wait", "/unix", TestProgram("qzconsolerun.exe"), text, OnDriveZ(SetupExe()), "-AcceptedLicense"},
      {{"DISPLAY", display_}, {"QZ_UI", "console"}, {"QZ_VIRTUAL_TIME", "1"}});
  prefix.WaitUntilIdle();
  ASSERT_TRUE(run.Exited(0)) << run.Describe() << "\n" << run.out << run.err;
  const std::string console = qztest::ReadHostFile(prefix.Host(text));
  EXPECT_NE(console.find("[Quenda Zorvel Installer]"), std::string::npos) << console;
  EXPECT_NE(console.find(" in 1 seconds."), std::string::npos) << console;
  EXPECT_NE(console.find("Installed "), std::string::npos) << console;
  EXPECT_TRUE(fs::exists(prefix.Host(kDirectory + "\\Zorvelx64.exe")));
}

// The places a "rects" step of qzdialogdriver printed: the client area as
// id 0 (left and top on the screen, right and bottom its width and height),
// and each control's place in it.
std::map<int, win::RECT> Places(const std::string& out, int* gap) {
  std::map<int, win::RECT> places;
  for (const std::string& line : Lines(out)) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string name = line.substr(0, equals);
    std::vector<long> n;
    std::istringstream numbers(line.substr(equals + 1));
    for (std::string field; std::getline(numbers, field, ',');) n.push_back(std::stol(field));
    if (name == "gap" && n.size() == 1) *gap = int(n[0]);
    if (n.size() != 4) continue;
    places[name == "client" ? 0 : std::stoi(name)] =
        win::RECT{win::LONG(n[0]), win::LONG(n[1]), win::LONG(n[2]), win::LONG(n[3])};
  }
  return places;
}

TEST_F(WineDialogs, TheMainDialogGrowsAsItsLayoutPlansAndNeverBelowItsFirstSize) {
  WinePrefix prefix(WineArch::win64);
  qztest::Child setup = prefix.Start({SetupExe()}, OnDisplay());
  int gap = 0;
  ProcessResult first = Drive(prefix, {kMainDialog, "rects", "least"});
  ASSERT_TRUE(first.Exited(0)) << first.Describe() << "\n" << first.err;
  const std::map<int, win::RECT> before = Places(first.out, &gap);
  const size_t sizeLine = first.out.find("size=");
  ASSERT_NE(sizeLine, std::string::npos) << first.out;
  const std::string firstSize = Lines(first.out.substr(sizeLine + 5))[0];
  ASSERT_TRUE(before.count(0)) << first.out;
  const win::RECT client = before.at(0);

  // The framework's own plan for the grown client, from the first places.
  const int width = client.right + 101, height = client.bottom + 77;
  std::array<std::optional<win::RECT>, qz::kLayoutSlots> current;
  for (int slot = 0; slot < qz::kLayoutSlots; ++slot)
    if (before.count(qz::kLayoutControlIds[slot])) current[slot] = before.at(qz::kLayoutControlIds[slot]);
  qz::LayoutMargins margins;
  const int bottomIds[] = {1006, 1007, 1001, 1010, 2, 1000};
  for (size_t i = 0; i < margins.bottom.size(); ++i) margins.bottom[i] = client.bottom - before.at(bottomIds[i]).bottom;
  margins.licenceRight = client.right - before.at(1000).right;
  const qz::LayoutPlan plan = qz::PlanLayout(current, width, height, margins, gap);
  ASSERT_TRUE(plan.complete);

  ProcessResult grown = Drive(prefix, {kMainDialog, "resize:" + std::to_string(width) + ":" + std::to_string(height), "rects"});
  ASSERT_TRUE(grown.Exited(0)) << grown.Describe() << "\n" << grown.err;
  const std::map<int, win::RECT> after = Places(grown.out, &gap);
  for (const auto& [slot, place] : plan.moves) {
    const int id = qz::kLayoutControlIds[slot];
    SCOPED_TRACE(id);
    ASSERT_TRUE(after.count(id));
    EXPECT_EQ(after.at(id).left, place.left);
    EXPECT_EQ(after.at(id).top, place.top);
    EXPECT_EQ(after.at(id).right, place.right);
    EXPECT_EQ(after.at(id).bottom, place.bottom);
  }

  // A user cannot drag it smaller than it first was.
  ProcessResult limits = Drive(prefix, {kMainDialog, "least"});
  const std::vector<std::string> limitLines = Lines(limits.out);
  ASSERT_EQ(limitLines.size(), 2u) << limits.out << limits.err;
  EXPECT_EQ(limitLines[0].substr(6), firstSize) << limits.out;

  ASSERT_TRUE(Drive(prefix, {kMainDialog, "click:2"}).Exited(0));
  ProcessResult ended = setup.Wait();
  EXPECT_TRUE(ended.Exited(0)) << ended.Describe() << "\n" << ended.out << ended.err;
}

// The same silent installation and update on the emulated machine and
// under Wine: every difference is a fault of one of the two.
class EmulationAgainstWine : public WineInstall {
 protected:
  // The emulated machine's installer, on a machine in `root` whose user has
  // the Wine prefix's user's name.
  static ProcessResult InstallOnEmulatedMachine(const std::string& root, const std::string& user) {
    return qztest::RunProcess({.argv = {QZ_SETUP_PATH, "-AcceptedLicense"},
                               .env = {{"QZ_SYSTEM_ROOT", root},
                                       {"USER", user},
                                       {"QZ_UI", "console"},
                                       {"QZ_VIRTUAL_TIME", "1"},
                                       {"QZ_MACHINE_ARCH", std::nullopt},
                                       {"QZ_MACHINE_ELEVATED", std::nullopt},
                                       {"DISPLAY", std::nullopt}}});
  }

  // Both installed trees, file by file: the same names, bytes and marks.
  static void ExpectSameTree(const std::string& emulated, const std::string& wine) {
    const std::set<std::string> files = FilesBelow(emulated);
    EXPECT_EQ(FilesBelow(wine), files);
    for (const std::string& file : files) {
      if (file == "stamp.bin") continue;  // the time of each run
      EXPECT_EQ(qztest::ReadHostFile(wine + "/" + file), qztest::ReadHostFile(emulated + "/" + file)) << file;
      EXPECT_EQ(IsReadOnly(wine + "/" + file), IsReadOnly(emulated + "/" + file)) << file;
    }
  }

  // The Uninstall entry's values as the emulated registry file holds them,
  // in the form `reg query` prints.
  static std::map<std::string, std::string> EmulatedUninstallValues(const std::string& root) {
    std::map<std::string, std::string> values;
    const std::string text = qztest::ReadHostFile(root + "/registry.reg");
    const std::string header =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenda Zorvel]";
    size_t at = text.find(header);
    if (at == std::string::npos) return values;
    std::vector<std::string> lines = Lines(text.substr(at + header.size()));
    for (size_t i = 1; i < lines.size() && !lines[i].empty(); ++i) {
      // "Name"="data" with \\ and \" escaped, or "Name"=dword:0000002a
      const std::string& line = lines[i];
      const size_t close = line.find("\"=");
      const std::string name = line.substr(1, close - 1), value = line.substr(close + 2);
      if (value.rfind("dword:", 0) == 0) {
        std::ostringstream number;
        number << "REG_DWORD 0x" << std::hex << std::stoul(value.substr(6), nullptr, 16);
        values[name] = number.str();
        continue;
      }
      std::string data;
      for (size_t k = 1; k + 1 < value.size(); ++k) {
        if (value[k] == '\\') ++k;
        data += value[k];
      }
      values[name] = "REG_SZ " + data;
    }
    return values;
  }

  static std::map<std::string, std::string> WineUninstallValues(const WinePrefix& prefix,
                                                                const std::map<std::string, std::string>& names) {
    std::map<std::string, std::string> values;
    ProcessResult entry = prefix.QueryRegistry(
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenda Zorvel", "/reg:64");
    for (const auto& [name, data] : names) values[name] = RegistryValue(entry.out, name);
    return values;
  }
};

TEST_F(EmulationAgainstWine, TheSameInstallationAndUpdate) {
  // Both installers carry the same demo product.
  ASSERT_EQ(FilesBelow(QZ_PACKED_TREE), FilesBelow(WindowsPackedTree()));
  for (const std::string& file : FilesBelow(QZ_PACKED_TREE))
    ASSERT_EQ(qztest::ReadHostFile(QZ_PACKED_TREE "/" + file), qztest::ReadHostFile(WindowsPackedTree() + "/" + file))
        << file;

  qztest::TempDir machine("qz-machine");
  // Wine's programs read the emulated machine's links.
  fs::permissions(machine.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  WinePrefix prefix(WineArch::win64);
  ProcessResult emulatedRun = InstallOnEmulatedMachine(machine.Path(), prefix.UserName());
  ASSERT_TRUE(emulatedRun.Exited(0)) << emulatedRun.Describe() << "\n" << emulatedRun.out << emulatedRun.err;
  ProcessResult wineRun = InstallSilently(prefix);
  ASSERT_TRUE(wineRun.Exited(0)) << wineRun.Describe() << "\n" << wineRun.out << wineRun.err;

  const std::string emulated = machine.Path() + "/drive_c/Program Files/Ombra/QuendaZorvel";
  const std::string wine = prefix.Host(kDirectory);
  ExpectSameTree(emulated, wine);

  // Every value of the Uninstall entry, the version and today's date among
  // them (both installers come from one commit).
  const std::map<std::string, std::string> emulatedValues = EmulatedUninstallValues(machine.Path());
  EXPECT_EQ(emulatedValues.size(), 10u);
  EXPECT_EQ(WineUninstallValues(prefix, emulatedValues), emulatedValues);

  // The emulated machine's links, read by the same system object as Wine's.
  std::vector<std::string> emulatedLinks, wineLinks;
  for (const std::string& line : Lines(qztest::ReadHostFile(emulated + "/uninstall.info"))) {
    ASSERT_EQ(line.rfind("Link:C:\\users\\", 0), 0u) << line;
    std::string relative = line.substr(std::strlen("Link:C:\\"));
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::string host = machine.Path() + "/drive_c/" + relative;
    std::replace(host.begin(), host.end(), '/', '\\');
    emulatedLinks.push_back("Z:" + host);
  }
  for (const std::string& line : Lines(qztest::ReadHostFile(wine + "/uninstall.info")))
    wineLinks.push_back(line.substr(std::strlen("Link:")));
  ASSERT_EQ(emulatedLinks.size(), 2u);
  EXPECT_EQ(ReadLinks(prefix, emulatedLinks), ReadLinks(prefix, wineLinks));

  // The update, over the same user databases on both sides.
  qztest::TempDir users("qz-wine-users");
  ProcessResult made = qztest::RunProcess({.argv = {QZDEMOTREE_PATH, "--user-databases", users.Path(), "3"}});
  ASSERT_TRUE(made.Exited(0)) << made.Describe() << made.err;
  for (const char* kind : kDatabaseKinds)
    for (const std::string& tree : {emulated, wine})
      fs::copy_file(users.Path(std::string("standard.") + kind), tree + "/lib/cmp/standard." + kind,
                    fs::copy_options::overwrite_existing);
  emulatedRun = InstallOnEmulatedMachine(machine.Path(), prefix.UserName());
  ASSERT_TRUE(emulatedRun.Exited(0)) << emulatedRun.Describe() << "\n" << emulatedRun.out << emulatedRun.err;
  wineRun = InstallSilently(prefix);
  ASSERT_TRUE(wineRun.Exited(0)) << wineRun.Describe() << "\n" << wineRun.out << wineRun.err;
  ExpectSameTree(emulated, wine);
}

// ---- An ordinary user against the elevated installer ----------------------
//
// The installer runs from the user's Downloads folder, which is also its
// current folder, as the Wine account (elevated: Wine elevates every
// program), and everything the user can plant is there: programs named as
// the system's (the helper qzplanted, which notes who ran it), batch files
// of those names, DLLs of the names that programs load by name (marker DLLs,
// preferred by Wine over its own), a COMSPEC of the user's own in
// HKCU\Environment pointing at more of them. The payload's main executables
// are above the size decompressed in memory (QuendaZorvelSetupLarge), so
// that they go through a temporary file, and they are qzplanted as well, so
// that the product's start can be seen.

const std::string kMarkers = "C:\\users\\Public\\qzmarkers";
const std::string kEvil = "C:\\users\\Public\\evil";
const char* const kMarkerDlls[] = {"uxtheme", "version", "dwmapi", "propsys", "cryptbase", "userenv"};

std::string WindowsTool(const std::string& name) { return qztest::WindowsBuild() + "/tests/windows/" + name; }
std::string LargeSetupExe() { return WindowsTool("QuendaZorvelSetupLarge.exe"); }
std::string LargeTree() { return WindowsTool("large-product"); }

// Wine prefers DLLs of these names beside a program over its own.
qztest::EnvChanges NativeMarkerDlls() {
  return {{"WINEDLLOVERRIDES",
           "mscoree,mshtml=;winemenubuilder.exe=d;uxtheme,version,dwmapi,propsys,cryptbase,userenv=n,b"}};
}

// UTF-16 text as the helpers write it, narrowed (their paths are ASCII).
std::string Narrow(const std::string& utf16) {
  std::string out;
  for (size_t i = 0; i + 1 < utf16.size(); i += 2) out += utf16[i];
  return out;
}

std::string Downloads(const WinePrefix& prefix) { return "C:\\users\\" + prefix.UserName() + "\\Downloads"; }

// A small text file put into the prefix as the user's.
void PutText(const WinePrefix& prefix, const std::string& windowsPath, const std::string& text) {
  qztest::TempDir folder("qz-wine-text");
  qztest::WriteHostFile(folder.Path("text"), text);
  prefix.PutFile(windowsPath, folder.Path("text"));
}

// Everything of the user's that must play no part, in the installer's
// folder and where a COMSPEC of the user's points.
void PlantAttacks(const WinePrefix& prefix) {
  const std::string downloads = Downloads(prefix);
  prefix.PutFile(downloads + "\\QuendaZorvelSetupLarge.exe", LargeSetupExe());
  for (const std::string& folder : {downloads, kEvil})
    for (const char* program : {"runas.exe", "regsvr32.exe", "cmd.exe"})
      prefix.PutFile(folder + "\\" + program, WindowsTool("qzplanted.exe"));
  for (const char* batch : {"runas.bat", "regsvr32.bat"})
    PutText(prefix, downloads + "\\" + batch, "echo %0 %* >> " + kMarkers + "\\ran.txt\r\n");
  for (const char* dll : kMarkerDlls)
    prefix.PutFile(downloads + "\\" + dll + ".dll", WindowsTool(std::string("markers/") + dll + ".dll"));
  ProcessResult set = prefix.Run({"reg", "add", "HKCU\\Environment", "/v", "COMSPEC", "/d", kEvil + "\\cmd.exe", "/f"});
  ASSERT_TRUE(set.Exited(0)) << set.out << set.err;
}

// What the planted files saw: the marker DLLs that were loaded and the
// programs that ran (with who started them).
std::set<std::string> Markers(const WinePrefix& prefix) {
  std::set<std::string> found;
  const std::string folder = prefix.Host(kMarkers);
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
  return found;
}

// The same without what Wine itself loads before the program's first
// instruction: Wine's own user32 imports version.dll, and Wine resolves its
// builtin DLLs' imports through the program's folder (and ignores the
// DependentLoadFlags that would say otherwise). Windows resolves the imports
// of its KnownDLLs, user32 among them, from the system folder.
std::set<std::string> MarkersAfterStart(const WinePrefix& prefix) {
  std::set<std::string> found = Markers(prefix);
  found.erase("version.dll.loaded");
  return found;
}
std::string Ran(const WinePrefix& prefix) {
  return Narrow(qztest::ReadHostFile(prefix.Host(kMarkers + "\\ran.txt")));
}
// Every marker file with what it holds, for a failure's message.
std::string MarkerContents(const WinePrefix& prefix) {
  std::string text;
  for (const std::string& name : Markers(prefix))
    text += name + ": " + Narrow(qztest::ReadHostFile(prefix.Host(kMarkers + "\\" + name))) + "\n";
  return text;
}

// A silent run of the installer from Downloads. Unless told that other
// programs are still running, it waits until the prefix is idle.
ProcessResult InstallFromDownloads(const WinePrefix& prefix, bool waitUntilIdle = true) {
  qztest::EnvChanges env = NativeMarkerDlls();
  env.insert(env.end(), {{"QZ_UI", "console"}, {"QZ_VIRTUAL_TIME", "1"}});
  ProcessResult run = prefix.Run({Downloads(prefix) + "\\QuendaZorvelSetupLarge.exe", "-AcceptedLicense"}, env,
                                 qztest::kChildTimeLimit, prefix.Host(Downloads(prefix)));
  if (waitUntilIdle) prefix.WaitUntilIdle();
  return run;
}

// The user's TMP, as the installer sees it.
std::string Tmp(const WinePrefix& prefix) {
  std::vector<std::string> lines = Lines(prefix.Run({"cmd", "/c", "echo", "%TMP%"}).out);
  return lines.empty() ? std::string() : lines[0];
}

class WineAttacks : public WineInstall {};

TEST_F(WineAttacks, NothingAnOrdinaryUserPlantsOrChangesReachesTheInstallationOn64BitWindows) {
  WinePrefix prefix(WineArch::win64);
  // The marker DLLs beside a program that loads them by name, with nothing
  // restricting where the system looks, are loaded: the test sees a load.
  const std::string control = "C:\\users\\Public\\control";
  prefix.PutFile(control + "\\qzloadcontrol.exe", WindowsTool("qzloadcontrol.exe"));
  for (const char* dll : kMarkerDlls)
    prefix.PutFile(control + "\\" + dll + ".dll", WindowsTool(std::string("markers/") + dll + ".dll"));
  ProcessResult loaded = prefix.Run({control + "\\qzloadcontrol.exe"}, NativeMarkerDlls());
  ASSERT_TRUE(loaded.Exited(0)) << loaded.Describe() << loaded.out << loaded.err;
  std::set<std::string> expected;
  for (const char* dll : kMarkerDlls) expected.insert(std::string(dll) + ".dll.loaded");
  ASSERT_EQ(Markers(prefix), expected) << loaded.out;
  fs::remove_all(prefix.Host(kMarkers));

  PlantAttacks(prefix);
  ProcessResult first = InstallFromDownloads(prefix);
  ASSERT_TRUE(first.Exited(0)) << first.Describe() << "\n" << first.out << first.err;
  ExpectInstalledTree(prefix, {"Zorvelx86.exe", "ASCx86.dll", "ASYx86.dll"}, LargeTree());
  EXPECT_EQ(MarkersAfterStart(prefix), std::set<std::string>{}) << MarkerContents(prefix);

  // The update, with a program of the user's that tries to change every
  // file it sees in TMP and below while the installer works there.
  const std::string tmp = Tmp(prefix);
  ASSERT_FALSE(tmp.empty());
  const std::string stop = "C:\\users\\Public\\qzstop";
  std::string watched;
  ExpectUpdateKeepsUserEntries(prefix, [&] {
    prefix.PutFile(Downloads(prefix) + "\\qzwatch.exe", WindowsTool("qzwatch.exe"));
    qztest::Child watcher = prefix.Start({Downloads(prefix) + "\\qzwatch.exe", tmp, stop});
    std::this_thread::sleep_for(500ms);  // the watcher runs before the installer starts
    ProcessResult update = InstallFromDownloads(prefix, false);
    qztest::WriteHostFile(prefix.Host(stop), "stop");
    ProcessResult watch = watcher.Wait();
    prefix.WaitUntilIdle();
    EXPECT_TRUE(watch.Exited(0)) << watch.Describe() << watch.err;
    watched = watch.out;
    return update;
  });
  EXPECT_EQ(qztest::ReadHostFile(prefix.Host(kDirectory + "\\Zorvelx64.exe")),
            qztest::ReadHostFile(LargeTree() + "/Zorvelx64.exe"));
  // The watcher saw the installer's temporary files and was refused: one
  // that saw nothing would prove nothing.
  unsigned seen = 0, refused = 0, changed = 0, hidden = 0;
  ASSERT_EQ(std::sscanf(watched.c_str(), "seen=%u refused=%u changed=%u hidden=%u", &seen, &refused, &changed, &hidden),
            4)
      << watched;
  EXPECT_GT(seen, 0u) << watched;
  EXPECT_GT(refused, 0u) << watched;
  EXPECT_EQ(MarkersAfterStart(prefix), std::set<std::string>{}) << MarkerContents(prefix);
}

TEST_F(WineAttacks, NeitherThePlantedProgramsNorComspecRunOn32BitWindows) {
  WinePrefix prefix(WineArch::win32);
  PlantAttacks(prefix);
  // The first installation registers through the fallback (the x64 pair is
  // missing), the second unregisters the installed pair first.
  for (int run = 0; run < 2; ++run) {
    ProcessResult installed = InstallFromDownloads(prefix);
    ASSERT_TRUE(installed.Exited(0)) << installed.Describe() << "\n" << installed.out << installed.err;
    if (run == 0) ExpectInstalledTree(prefix, {"Zorvelx64.exe", "ASCx64.dll", "ASYx64.dll"}, LargeTree());
  }
  EXPECT_EQ(MarkersAfterStart(prefix), std::set<std::string>{}) << MarkerContents(prefix);
}

// Elevated under UAC the product is started by the desktop's shell as its
// user, not by a runas of the user's; a new folder outside the program
// folders gets their protection.
TEST_F(WineDialogs, TheDesktopsShellStartsTheProductAndAFreshFolderIsProtected) {
  WinePrefix prefix(WineArch::win64);
  ASSERT_TRUE(prefix.Run({"reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"})
                  .Exited(0));
  for (const char* view : {"/reg:32", "/reg:64"})
    ASSERT_TRUE(prefix.Run({"reg", "add", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "/v",
                            "EnableLUA", "/t", "REG_DWORD", "/d", "1", "/f", view})
                    .Exited(0));
  PlantAttacks(prefix);
  const std::string folder = "C:\\QZ";
  qztest::EnvChanges env = NativeMarkerDlls();
  const qztest::EnvChanges display = OnDisplay();
  env.insert(env.end(), display.begin(), display.end());
  qztest::Child setup =
      prefix.Start({Downloads(prefix) + "\\QuendaZorvelSetupLarge.exe"}, env, prefix.Host(Downloads(prefix)));
  ProcessResult driven = Drive(prefix, {kMainDialog, "click:1003", "text:1001:" + folder, "click:1007", "box:1",
                                        "gone:Quenda Zorvel Installer"});
  EXPECT_TRUE(driven.Exited(0)) << driven.Describe() << "\n" << driven.err;
  ProcessResult ended = setup.Wait();
  EXPECT_TRUE(ended.Exited(0)) << ended.Describe() << "\n" << ended.out << ended.err;
  ExpectInstalledTree(prefix, {"Zorvelx86.exe", "ASCx86.dll", "ASYx86.dll"}, LargeTree(), folder);

  // The shell starts the product on its own time.
  for (int i = 0; i < 100 && Ran(prefix).empty(); ++i) std::this_thread::sleep_for(100ms);
  prefix.WaitUntilIdle();
  const std::vector<std::string> ran = Lines(Ran(prefix));
  ASSERT_EQ(ran.size(), 1u) << Ran(prefix);
  EXPECT_EQ(ran[0].rfind(folder + "\\Zorvelx64.exe\texplorer.exe\t", 0), 0u) << ran[0];
  std::set<std::string> seen = MarkersAfterStart(prefix);
  seen.erase("ran.txt");
  EXPECT_EQ(seen, std::set<std::string>{}) << MarkerContents(prefix);

  // The folder's DACL as the system reads it back, against a folder made
  // with the protection of the program folders and one made without.
  auto read = [&](const std::vector<std::string>& argv) {
    ProcessResult r = prefix.Run(argv);
    EXPECT_TRUE(r.Exited(0)) << r.Describe() << r.out << r.err;
    return r.out;
  };
  const std::string qzdacl = WindowsTool("qzdacl.exe");
  const std::string installed = read({qzdacl, "read", folder});
  EXPECT_EQ(installed, read({qzdacl, "make", "C:\\protected", "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"}));
  ASSERT_TRUE(prefix.Run({"cmd", "/c", "mkdir", "C:\\plain"}).Exited(0));
  EXPECT_NE(installed, read({qzdacl, "read", "C:\\plain"}));
}

}  // namespace
