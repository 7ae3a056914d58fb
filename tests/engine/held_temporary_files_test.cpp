// The temporary files of an update, watched by another process of the same
// machine that tries to change every file it sees in the temporary folder:
// a member above the in-memory bound goes through a temporary file, and so
// does every shipped database on its way into the user's. Each is held from
// its creation to its last read, so the watcher is refused and nothing it
// writes reaches the installation.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "engine/database_sync.h"
#include "engine/install_worker.h"
#include "engine/member_inflate.h"
#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "tests/engine/user_databases.h"
#include "tests/support/subprocess.h"
#include "tests/support/temp_machine.h"
#include "tests/support/test_catalogue.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kInjected = "\r\n.model INJECTED NPN(V=6)\r\n";

struct Tally {
  std::set<std::u16string> seen;
  int refused = 0;  // sharing violations
  int changed = 0;  // attempts that went through
};

// Every way a process with the user's rights could change the file.
void Attack(const std::u16string& path, Tally& tally) {
  auto count = [&](win::FileErrorKind kind) {
    if (kind == win::FileErrorKind::sharingViolation) ++tally.refused;
  };
  if (win::File writer = win::File::Open(path, win::OpenMode::readWrite)) {
    writer.Seek(writer.Size().value_or(0));
    writer.Write(kInjected, std::char_traits<char>::length(kInjected));
    ++tally.changed;
  } else {
    count(writer.Error().kind);
  }
  if (win::File truncating = win::File::Open(path, win::OpenMode::write)) {
    truncating.Write(kInjected, std::char_traits<char>::length(kInjected));
    ++tally.changed;
  } else {
    count(truncating.Error().kind);
  }
  if (win::FileError renamed = win::RenameFile(path, path + u".watched", false)) count(renamed.kind);
  else ++tally.changed;
  if (win::FileError removed = win::RemoveFile(path)) count(removed.kind);
  else ++tally.changed;
}

// The watcher: a copy of the test process on the same machine, until the
// stop file appears (or, should the test end without it, its machine goes
// or a minute passes); it reports what it saw and did, and marks the
// progress file once it has been refused.
int Watch(const std::string& machine, const std::string& stopFile, const std::string& progressFile,
          const qztest::ChildReport& report) {
  const std::u16string temp = win::TemporaryDirectory();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  Tally tally;
  while (qztest::ReadHostFile(stopFile).empty() && std::filesystem::exists(machine) &&
         std::chrono::steady_clock::now() < deadline) {
    std::vector<std::u16string> files;
    for (const std::u16string& name : win::ListDirectory(temp)) {
      const std::u16string path = temp + name;
      if (win::IsDirectory(path))
        for (const std::u16string& inner : win::ListDirectory(path)) files.push_back(path + u"\\" + inner);
      else
        files.push_back(path);
    }
    const int refusedBefore = tally.refused;
    for (const std::u16string& path : files) {
      tally.seen.insert(path);
      Attack(path, tally);
    }
    if (tally.refused > 0 && refusedBefore == 0) qztest::WriteHostFile(progressFile, "refused");
  }
  std::ostringstream out;
  out << tally.seen.size() << ' ' << tally.refused << ' ' << tally.changed;
  report.Send(out.str());
  return 0;
}

class HeldTemporaryFiles : public qztest::TempMachine {};

TEST_F(HeldTemporaryFiles, AWatcherOfTheTemporaryFolderChangesNothingThatIsInstalled) {
  qztest::TestCatalogue catalogue;
  // Above the bound of members decompressed in memory: through a temporary file.
  std::string large(qz::kMaxInflatedMember + 4096, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = char('a' + (i * 7 + i / 4096) % 26);
  catalogue.Add(".\\Zorvelx64.exe", "MZ" + large);
  for (const qztest::UserDatabase& db : qztest::UserDatabases())
    catalogue.Add(".\\lib\\cmp\\" + db.name, db.make(true));
  const std::u16string cmp = u"C:\\Q\\lib\\cmp\\";
  for (const qztest::UserDatabase& db : qztest::UserDatabases())
    PutFile(cmp + win::Utf8ToWide(db.name), db.make(false));

  const std::string stopFile = root_ + "/stop-watching";
  const std::string progressFile = root_ + "/watcher-refused";
  qztest::Child watcher =
      qztest::Child::Fork([&](const qztest::ChildReport& r) { return Watch(root_, stopFile, progressFile, r); });
  qz::InstallState state;
  state.targetDirectory = u"C:\\Q";
  state.executableChoice = 1;
  state.updateInstall = 1;
  // Several updates, so that the watcher meets the files at many moments,
  // and more until it has met one at all (a loaded machine may not run it
  // beside the first few).
  for (int run = 0; run < 4 || (qztest::ReadHostFile(progressFile).empty() && run < 200); ++run) {
    for (const qztest::UserDatabase& db : qztest::UserDatabases())
      PutFile(cmp + win::Utf8ToWide(db.name), db.make(false));
    qz::RunInstallWorker(catalogue.Catalogue(), state, {.unregisterDll = {}, .syncDatabase = qz::SyncDatabaseEntry});
    ASSERT_TRUE(state.InstallDone());
    EXPECT_EQ(GetFile(u"C:\\Q\\Zorvelx64.exe"), "MZ" + large);
    for (const qztest::UserDatabase& db : qztest::UserDatabases()) {
      SCOPED_TRACE(db.name);
      EXPECT_EQ(qztest::Entries(db.name, cmp + win::Utf8ToWide(db.name)),
                (std::vector<std::string>{"NEWPART=3", "USER=9", "shared=2"}));
      EXPECT_EQ(GetFile(cmp + win::Utf8ToWide(db.name)).find("INJECTED"), std::string::npos);
    }
  }
  EXPECT_TRUE(MessageTexts().empty());
  qztest::WriteHostFile(stopFile, "stop");
  qztest::ProcessResult watched = watcher.Wait();
  ASSERT_TRUE(watched.Exited(0)) << watched.Describe() << watched.err;
  std::istringstream tally(watched.report);
  size_t seen = 0;
  int refused = 0, changed = 0;
  tally >> seen >> refused >> changed;
  std::cout << "watcher: " << seen << " files seen, " << refused << " attempts refused, " << changed
            << " after their last read\n";
  // A watcher that saw nothing would prove nothing.
  EXPECT_GT(seen, 0u) << watched.report;
  EXPECT_GT(refused, 0) << watched.report;
}

}  // namespace
