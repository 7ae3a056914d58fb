#include "engine/database_sync.h"

#include <gtest/gtest.h>

#include <functional>

#include "archive/database_doc.h"
#include "archive/database_file.h"
#include "base/file_helpers.h"
#include "engine/database_kinds.h"
#include "engine/install_worker.h"
#include "platform/base/text.h"
#include "platform/host/fault_injection.h"
#include "platform/host/file_system.h"
#include "platform/host/local_time.h"
#include "platform/host/machine.h"
#include "tests/engine/user_databases.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_machine.h"
#include "tests/support/test_catalogue.h"

namespace {

using qztest::Capacitors;
using qztest::ModelLibrary;
using qztest::Resistors;
using Database = qztest::UserDatabase;

const std::vector<Database>& Databases() { return qztest::UserDatabases(); }

using qztest::Entries;

class UpdateInstallation : public qztest::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    for (const Database& db : Databases()) catalogue_.Add(".\\lib\\cmp\\" + db.name, db.make(true));
    catalogue_.Add(".\\lib\\sym\\after.asy", std::string(1200, 'y'));
    state_.targetDirectory = u"C:\\Q";
    state_.executableChoice = 1;
  }
  std::u16string Installed(const std::string& name) const { return u"C:\\Q\\lib\\cmp\\" + win::Utf8ToWide(name); }
  void InstallUserDatabases() {
    for (const Database& db : Databases()) PutFile(Installed(db.name), db.make(false));
  }
  void Run(int update) {
    state_.updateInstall = update;
    qz::RunInstallWorker(catalogue_.Catalogue(), state_, {.unregisterDll = {}, .syncDatabase = qz::SyncDatabaseEntry});
    ASSERT_TRUE(state_.InstallDone());
  }
  std::vector<std::u16string> TemporaryFiles() const {
    std::vector<std::u16string> left;
    for (const std::u16string& n : win::ListDirectory(win::TemporaryDirectory()))
      if (n.starts_with(u"tmp")) left.push_back(n);
    return left;
  }

  qztest::TestCatalogue catalogue_;
  qz::InstallState state_;
};

TEST_F(UpdateInstallation, OverwriteReplacesEveryDatabase) {
  InstallUserDatabases();
  Run(0);
  for (const Database& db : Databases()) {
    SCOPED_TRACE(db.name);
    EXPECT_EQ(GetFile(Installed(db.name)), db.make(true));
    EXPECT_FALSE(HostExists(Installed(db.name) + u".bak"));
  }
}

TEST_F(UpdateInstallation, UpdateKeepsUserEntriesAndBacksUp) {
  InstallUserDatabases();
  Run(1);
  for (const Database& db : Databases()) {
    SCOPED_TRACE(db.name);
    auto merged = Entries(db.name, Installed(db.name));
    // The shipped "shared" replaces the user's "SHARED", whatever the letter case.
    EXPECT_EQ(merged, (std::vector<std::string>{"NEWPART=3", "USER=9", "shared=2"}));
    EXPECT_EQ(GetFile(Installed(db.name) + u".bak"), db.make(false));
  }
  EXPECT_TRUE(TemporaryFiles().empty());
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(state_.StatusText(), u"Extracting: .\\lib\\sym\\after.asy.gz\n");
}

// The merges' temporary files follow the extraction's rule: a TMP that
// names no folder sends them to the root of the current drive.
TEST_F(UpdateInstallation, TmpNamingAMissingFolderUsesTheDriveRoot) {
  InstallUserDatabases();
  qztest::PutEnv("TMP", "C:\\no such folder");
  Run(1);
  for (const Database& db : Databases()) {
    SCOPED_TRACE(db.name);
    EXPECT_EQ(Entries(db.name, Installed(db.name)), (std::vector<std::string>{"NEWPART=3", "USER=9", "shared=2"}));
  }
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(win::TemporaryDirectory(), u"C:\\");
  EXPECT_TRUE(TemporaryFiles().empty());
}

// The walk works every merge out ahead from the files as they were when it
// began; a database the user changes before its turn is merged as it is
// then, and its backup holds it as it is then.
TEST_F(UpdateInstallation, DatabaseChangedDuringTheWalkIsMergedAsItIsAtItsTurn) {
  InstallUserDatabases();
  std::vector<std::string> prepared;
  auto changeThenSync = [&](qz::InstallState& state, const qz::PayloadEntry& entry, std::u16string_view relativePath,
                            std::u16string_view destination, const qz::PreparedMerge* ahead) {
    if (ahead) prepared.push_back(win::WideToUtf8(relativePath));
    const std::string name = win::WideToUtf8(relativePath.substr(relativePath.rfind(u'\\') + 1));
    PutFile(destination, qztest::UserDatabaseNamed(name).make(true));  // now the user's copy of the shipped one
    return qz::SyncDatabaseEntry(state, entry, relativePath, destination, ahead);
  };
  state_.updateInstall = 1;
  qz::RunInstallWorker(catalogue_.Catalogue(), state_, {.unregisterDll = {}, .syncDatabase = changeThenSync});
  ASSERT_TRUE(state_.InstallDone());
  EXPECT_EQ(prepared.size(), Databases().size());
  for (const Database& db : Databases()) {
    SCOPED_TRACE(db.name);
    EXPECT_EQ(Entries(db.name, Installed(db.name)), (std::vector<std::string>{"NEWPART=3", "shared=2"}));
    EXPECT_EQ(GetFile(Installed(db.name) + u".bak"), db.make(true));
  }
  EXPECT_TRUE(MessageTexts().empty());
}

// A merge worked out ahead is taken only for the very bytes (and, for a
// model library, the header year) it was worked out from: a stale one,
// whose output is marked here, leaves the merge to work it out.
TEST_F(UpdateInstallation, MergePreparedAheadIsTakenOnlyForItsOwnInputs) {
  const std::u16string shipped = u"C:\\shipped", output = u"C:\\Q\\merged";
  const int thisYear = win::GetLocalTime().wYear;
  struct Case {
    const char* name;
    bool otherInstalled, otherShipped, otherYear;
  } cases[] = {
      {"the same inputs", false, false, false},
      {"other installed bytes", true, false, false},
      {"other shipped bytes", false, true, false},
      {"another year", false, false, true},
  };
  for (const Database& db : Databases()) {
    const qz::DatabaseKind& kind = *qz::FindDatabaseKind(u".\\lib\\cmp\\" + win::Utf8ToWide(db.name));
    const std::string user = db.make(false), ship = db.make(true);
    PutFile(Installed(db.name), user);
    PutFile(shipped, ship);
    ASSERT_TRUE(kind.merge(output, shipped, Installed(db.name)));
    const std::string expected = GetFile(output);
    for (const Case& c : cases) {
      SCOPED_TRACE(db.name + ", " + c.name);
      std::optional<qz::PreparedMerge> prepared =
          kind.prepare(c.otherInstalled ? ship : user, c.otherShipped ? user : ship);
      ASSERT_TRUE(prepared);
      if (c.otherYear) {
        if (prepared->year == 0) continue;  // an archive's bytes hold no year
        prepared->year = thisYear + 1;
      }
      if (c.otherInstalled || c.otherShipped || c.otherYear)
        prepared->output = "stale";
      else
        EXPECT_EQ(prepared->output, expected);
      PutFile(output, "");
      ASSERT_TRUE(kind.mergePrepared(output, shipped, Installed(db.name), &*prepared));
      EXPECT_EQ(GetFile(output), expected);
    }
  }
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(UpdateInstallation, MissingDatabaseIsWrittenWithoutMerging) {
  InstallUserDatabases();
  ASSERT_FALSE(win::RemoveFile(Installed("standard.res")));
  Run(1);
  EXPECT_EQ(GetFile(Installed("standard.res")), Resistors(true));
  EXPECT_FALSE(HostExists(Installed("standard.res") + u".bak"));
  EXPECT_TRUE(HostExists(Installed("standard.cap") + u".bak"));
}

TEST_F(UpdateInstallation, EmptyCapacitorDatabaseIsReplacedSilently) {
  InstallUserDatabases();
  PutFile(Installed("standard.cap"), "");
  Run(1);
  EXPECT_EQ(GetFile(Installed("standard.cap")), Capacitors(true));
  EXPECT_FALSE(HostExists(Installed("standard.cap") + u".bak"));
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(UpdateInstallation, FailedModelMergeIsReportedAndOverwritten) {
  InstallUserDatabases();
  std::vector<std::u16string> statusAtMessage, messages;
  win::SetMessageBoxHandler([&](const win::MessageBoxRequest& r) {
    statusAtMessage.push_back(state_.StatusText());
    messages.push_back(r.text);
    return win::IDOK;
  });
  // The renames that put merged files in place: standard.bead sorts first,
  // so the second is the BJT library's.
  win::faults::FailNth(win::faults::Op::rename, 2, win::FileErrorKind::diskFull);
  Run(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], u"Trouble merging BJT databases.\n    ...overwriting");
  EXPECT_EQ(statusAtMessage[0], u"Merging: .\\lib\\cmp\\standard.bjt.gz\n");
  EXPECT_EQ(GetFile(Installed("standard.bjt")), ModelLibrary("NPN", true));
  EXPECT_EQ(GetFile(Installed("standard.bjt") + u".bak"), ModelLibrary("NPN", false));
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(UpdateInstallation, ShippedDatabaseThatCannotBeWrittenOutEndsTheProcess) {
  InstallUserDatabases();
  // The walk first reads the eight installed databases, to work their merges out ahead.
  const uint64_t kOpensAhead = Databases().size();
  struct Case {
    const char* name;
    win::faults::Op op;
    uint64_t nth, times;
    std::string message;
  } cases[] = {
      // The temporary file is opened once, when it is made, and held: the
      // gzip reader's open is the next one.
      {"create", win::faults::Op::open, kOpensAhead + 1, 1, "Trouble creating temporary file.\nOut of disk space"},
      {"write", win::faults::Op::write, 1, 1, "Trouble writing file \".*\\\\tmp.+\""},
      {"gunzip", win::faults::Op::open, kOpensAhead + 2, 1,
       "Trouble un-gziping tmpfile: .*\\\\tmp.+\nCould not open uncompression input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::SetMessageBoxHandler(nullptr);
    EXPECT_EXIT(
        {
          win::faults::FailNth(c.op, c.nth, win::FileErrorKind::diskFull, c.times);
          Run(1);
        },
        ::testing::ExitedWithCode(0), c.message);
    EXPECT_TRUE(TemporaryFiles().empty());
  }
}

}  // namespace
