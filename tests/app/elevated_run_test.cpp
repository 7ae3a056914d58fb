// The built installer, elevated on the emulated machine, against what a
// process with only the user's rights can plant: its temporary files, read
// from the fault injector's trace, and the programs it starts, read from the
// machine's journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "platform/win/journal.h"
#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_machine.h"

namespace {

namespace fs = std::filesystem;

const std::u16string kDirectory = u"C:\\Program Files\\Ombra\\QuendaZorvel";
constexpr const char* kDatabases[] = {"bead", "bjt", "cap", "dio", "ind", "jft", "mos", "res"};

std::string U8(std::u16string_view text) { return win::WideToUtf8(text); }

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// One line of the trace: kind, number, path, and an open's mode and sharing.
struct TracedOp {
  std::string kind, path, detail;
};

std::vector<TracedOp> ReadTrace(const std::string& file) {
  std::vector<TracedOp> ops;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    TracedOp op;
    unsigned long n = 0;
    fields >> op.kind >> n;
    std::getline(fields >> std::ws, op.path);
    if (size_t tab = op.path.find('\t'); tab != std::string::npos) {
      op.detail = op.path.substr(tab + 1);
      op.path.resize(tab);
    }
    ops.push_back(std::move(op));
  }
  return ops;
}

class ElevatedRun : public qztest::TempMachine {
 protected:
  // A silent run on the machine in root, the countdown passed at once;
  // elevated, as Windows starts the installer.
  static qztest::ProcessResult Install(const std::string& root, qztest::EnvChanges env = {}) {
    env.insert(env.end(), {{"QZ_SYSTEM_ROOT", root},
                           {"QZ_MACHINE_ELEVATED", std::nullopt},
                           {"DISPLAY", std::nullopt},
                           {"QZ_UI", "console"},
                           {"QZ_VIRTUAL_TIME", "1"}});
    return qztest::RunProcess({.argv = {QZ_SETUP_PATH, "-AcceptedLicense"}, .env = std::move(env), .errToOut = true});
  }

  // The user's own databases over the installed ones, for an update.
  void PutUserDatabases(const std::string& root) {
    qztest::TempDir users("qz-users");
    ASSERT_TRUE(qztest::RunProcess({.argv = {QZDEMOTREE_PATH, "--user-databases", users.Path(), "3"}}).Exited(0));
    const std::string cmp = root + "/drive_c/Program Files/Ombra/QuendaZorvel/lib/cmp/";
    for (const char* kind : kDatabases)
      fs::copy_file(users.Path(std::string("standard.") + kind), cmp + "standard." + kind,
                    fs::copy_options::overwrite_existing);
  }

  std::u16string Temp() const { return win::UserProfileDirectory() + u"\\AppData\\Local\\Temp"; }
};

TEST_F(ElevatedRun, TemporaryFilesAreMadeAloneHeldToTheirLastReadAndRemoved) {
  ASSERT_TRUE(Install(root_).Exited(0));
  PutUserDatabases(root_);
  const std::string trace = root_ + "/trace.txt";
  qztest::ProcessResult update = Install(root_, {{"QZ_FAULT_TRACE", trace}});
  ASSERT_TRUE(update.Exited(0)) << update.Describe() << update.out;
  ASSERT_EQ(update.out.find("Trouble"), std::string::npos) << update.out;

  // The update's own folder: the last that the machine recorded with the
  // descriptor for administrators alone, and removed again.
  const std::string kAdministratorsOnly = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  std::string folder;
  std::map<std::string, std::string> last;
  std::istringstream log(qztest::ReadHostFile(root_ + "/security.log"));
  for (std::string line; std::getline(log, line);) {
    const size_t tab = line.find('\t');
    last[line.substr(0, tab)] = line.substr(tab + 1);
    if (line.substr(tab + 1) == kAdministratorsOnly) folder = line.substr(0, tab);
  }
  ASSERT_TRUE(StartsWith(folder, U8(Temp()) + "\\tmp")) << folder;
  EXPECT_EQ(last[folder], "-");
  EXPECT_FALSE(win::IsDirectory(win::Utf8ToWide(folder)));
  EXPECT_TRUE(win::ListDirectory(Temp()).empty());

  // Every temporary file lies in that folder, is made by an open that
  // creates it and denies writers, is opened again only to read, while that
  // open holds it, and is removed. (The names come back for the next
  // database: each file's life runs from its creation to its removal.)
  const std::vector<TracedOp> ops = ReadTrace(trace);
  std::map<std::string, bool> live;
  int lives = 0;
  for (const TracedOp& op : ops) {
    if (!StartsWith(op.path, U8(Temp()) + "\\") || (op.kind != "open" && op.kind != "remove")) continue;
    if (op.path == folder) continue;  // the folder itself, removed at the end
    SCOPED_TRACE(op.kind + " " + op.path + " " + op.detail);
    EXPECT_TRUE(StartsWith(op.path, folder + "\\"));
    if (op.kind == "remove") {
      EXPECT_TRUE(live[op.path]);
      live[op.path] = false;
    } else if (!live[op.path]) {
      EXPECT_EQ(op.detail, "createNewReadWrite denyWrite");
      live[op.path] = true;
      ++lives;
    } else {
      EXPECT_TRUE(op.detail.empty() || StartsWith(op.detail, "read ")) << op.detail;
    }
  }
  EXPECT_GE(lives, 16);  // two for each database: the shipped one and its decompression
  for (const auto& [path, open] : live) EXPECT_FALSE(open) << path;
}

TEST_F(ElevatedRun, ProgramsPlantedWhereTheUserCanWriteAreNeverStarted) {
  for (const char* architecture : {"AMD64", "x86"}) {
    SCOPED_TRACE(architecture);
    qztest::TempDir machine("qz-machine");
    const std::string c = machine.Path() + "/drive_c/";
    // Beside the installer's current folder (C:\), and where a COMSPEC that
    // the user set for their own processes points: each would be recorded
    // as a start of its own, had it run.
    for (const char* planted : {"regsvr32.exe", "runas.exe", "cmd.exe", "users/Public/evil/regsvr32.exe",
                                "users/Public/evil/cmd.exe"}) {
      fs::create_directories(fs::path(c + planted).parent_path());
      qztest::WriteHostFile(c + planted, "MZ planted");
    }
    const qztest::EnvChanges env = {{"QZ_MACHINE_ARCH", architecture}, {"COMSPEC", "C:\\users\\Public\\evil\\cmd.exe"}};
    ASSERT_TRUE(Install(machine.Path(), env).Exited(0));
    ASSERT_TRUE(Install(machine.Path(), env).Exited(0));  // an update unregisters the installed DLLs first

    std::istringstream journal(qztest::ReadHostFile(machine.Path() + "/journal.log"));
    int runs = 0;
    for (std::string line; std::getline(journal, line); ++runs) {
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
      ASSERT_EQ(fields.size(), 6u) << line;
      EXPECT_EQ(fields[1], "regsvr32") << line;
      EXPECT_EQ(fields[4], "C:\\windows\\system32") << line;
    }
    // Two unregistrations and two registrations a run; on 32-bit Windows the
    // x64 pair fails and the x86 pair follows.
    EXPECT_EQ(runs, std::string(architecture) == "x86" ? 12 : 8);
  }
}

}  // namespace
