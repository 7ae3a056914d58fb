/*
 * Tests the installer's driver: `OnInstallNow`, which checks the target folder and rights and any
 * open product windows before it starts the worker and the dialog's timer; `OnInstallTimer`, which
 * finishes the run; and the helpers `IsProductWindowTitle`, `StatusLine` and
 * `IsFullyQualifiedPath`. `FakeWindows` stands in for the top-level window system through a map
 * that the fixture owns, and `FakeDialog` records every call the driver makes on the dialog. The
 * `InstallDriver` fixture sets the environment, the window fake, a four-member catalogue and the
 * shared install state. Most tests call `OnInstallNow` and then `RunToCompletion`, which pumps the
 * timer until the dialog closes. `InstallDriverOnX11` repeats the window tests against real
 * windows on an Xvfb display, with real sleeps.
 */
#include "engine/install_driver.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>

#include "base/file_helpers.h"
#include "base/install_path.h"
#include "base/install_state.h"
#include "desktop/registry_entries.h"
#include "engine/install_worker.h"
#include "platform/base/text.h"
#include "platform/dialog/top_level_windows.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "platform/win/journal.h"
#include "platform/win/message_box.h"
#include "platform/win/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_machine.h"
#include "tests/support/test_catalogue.h"
#ifndef _WIN32
#include "tests/support/xvfb_display.h"
#endif

namespace {

using namespace std::chrono_literals;

// Only the exact title, or the title followed by " -", counts as the product's. The match is
// case-sensitive, and a longer word, an " Installer" suffix or a shorter prefix does not count.
TEST(IsProductWindowTitle, Table) {
  struct Case {
    std::u16string title;
    bool product;
  } cases[] = {
      {u"Quenda Zorvel", true},          {u"Quenda Zorvel - test.asc", true}, {u"Quenda Zorvel -", true},
      {u"Quenda Zorvel Installer", false}, {u"Quenda Zorvel x", false},     {u"Quenda Zorvelx", false},
      {u"quenda zorvel", false},         {u"", false},                        {u"Quenda Zorve", false},
  };
  // The title is streamed with each failure, so that a failing row can be told apart from the
  // others.
  for (const Case& c : cases) EXPECT_EQ(qz::IsProductWindowTitle(c.title), c.product) << win::WideToUtf8(c.title);
}

// Both "\n" and "\r\n" are removed from the end, text without a break stays as it is, and an empty
// string stays empty.
TEST(StatusLine, TheStatusTextsLineWithoutItsBreak) {
  EXPECT_EQ(qz::StatusLine(u"Extracting: .\\lib\\a.asy.gz\n"), u"Extracting: .\\lib\\a.asy.gz");
  EXPECT_EQ(qz::StatusLine(u"Merging: .\\lib\\cmp\\standard.cap.gz\r\n"), u"Merging: .\\lib\\cmp\\standard.cap.gz");
  EXPECT_EQ(qz::StatusLine(u"no break"), u"no break");
  EXPECT_EQ(qz::StatusLine(u"\n"), u"");
  EXPECT_EQ(qz::StatusLine(u""), u"");
}

// Windows of other programs: each closes on request or not.
class FakeWindows : public win::TopLevelWindowSystem {
 public:
  // `closes` decides whether a close request clears `open`. `closeRequests` counts every request,
  // whether or not it worked.
  struct Window {
    std::u16string title;
    bool closes;
    bool open = true;
    int closeRequests = 0;
  };
  // Only a pointer is kept: the map belongs to the fixture and must outlive this fake, so tests
  // add windows by writing into `windows_` directly.
  explicit FakeWindows(std::map<win::TopLevelWindow, Window>* windows) : windows_(windows) {}
  // Open windows come back in the map's ascending key order, which stands in for the top-to-bottom
  // order.
  std::vector<win::TopLevelWindow> FromTop() override {
    std::vector<win::TopLevelWindow> ids;
    for (auto& [id, w] : *windows_)
      if (w.open) ids.push_back(id);
    return ids;
  }
  // `at()` throws `std::out_of_range` for an id that is not in the map.
  std::optional<std::u16string> Title(win::TopLevelWindow id) override { return windows_->at(id).title; }
  void RequestClose(win::TopLevelWindow id) override {
    Window& w = windows_->at(id);
    ++w.closeRequests;
    if (w.closes) w.open = false;
  }
  // `count` is checked first, so an unknown id gives false instead of throwing.
  bool Exists(win::TopLevelWindow id) override { return windows_->count(id) && windows_->at(id).open; }

 private:
  std::map<win::TopLevelWindow, Window>* windows_;
};

class FakeDialog : public qz::InstallDialog {
 public:
  void ExchangeData(bool read) override { exchanges.push_back(read); }
  std::u16string DirectoryText() const override { return directory; }
  int SelectedVersion() const override { return version; }
  void EnableControl(int id, bool enable) override { enabled[id] = enable; }
  void SetInstalling(bool on) override { installing = on; }
  void ShowStatusNow(std::u16string_view text) override { statuses.emplace_back(text); }
  void ClearStatusText() override { statuses.emplace_back(u""); }
  void RepaintNow() override {}
  // Every call is recorded. With `timerFails` set it returns 0, which the driver takes as a failed
  // timer, and `TimerThatCannotBeSetIsTriedOften` expects 9999 such attempts.
  uintptr_t SetTimer(uintptr_t id, unsigned ms) override {
    timerPeriods.push_back(ms);
    return timerFails ? 0 : id;
  }
  void KillTimer(uintptr_t id) override { killed.push_back(id); }
  void SetTimerId(uintptr_t id) override { timerId = id; }
  std::optional<bool> AskOverwriteOrUpdate() override {
    ++questions;
    // `operator[]` inserts false for an id never set, so a control the driver never touched counts
    // as disabled here. Both 1007 and 2 must be off at the moment of the question.
    disabledDuringQuestion = !enabled[1007] && !enabled[2];
    return answer;
  }
  void CloseWithOk() override { closed = true; }
  win::HWND Window() const override { return nullptr; }

  // This default lies below the program folders;
  // `ElevatedLaunchGoesThroughTheDesktopsShellAndEndsTheProcess` and the second run of the
  // protection test rely on it.
  std::u16string directory = u"C:\\Program Files\\Ombra\\QuendaZorvel";
  int version = 1;
  std::map<int, bool> enabled;
  bool installing = false, closed = false, timerFails = false, disabledDuringQuestion = false;
  std::vector<bool> exchanges;
  std::vector<std::u16string> statuses;
  std::vector<unsigned> timerPeriods;
  std::vector<uintptr_t> killed;
  uintptr_t timerId = 0;
  int questions = 0;
  // In `ExistingInstallationAsksOrUpdatesSilently`, `nullopt` leads to nothing being started and
  // `true` to an update.
  std::optional<bool> answer = false;
};

class InstallDriver : public qztest::TempMachine {
 protected:
  // The base fixture goes first, so that the environment, registry and windows below act on its
  // emulated machine.
  void SetUp() override {
    TempMachine::SetUp();
    qztest::PutEnv("QZ_MACHINE_ARCH", nullptr);
    // Unelevated, so that the launch starts the product instead of ending
    // the process through runas; the UAC questions are answered Yes.
    qztest::PutEnv("QZ_MACHINE_ELEVATED", "0");
    qz::InitializeRegistryViewFlag();
    win::SetTopLevelWindowSystem(std::make_unique<FakeWindows>(&windows_));
    // The catalogue holds both builds, so version 2 installs `Zorvelx64.exe` and `Zorvelx86.exe`,
    // and version 1 only the x64 one.
    catalogue_.Add(".\\ASCx64.dll", std::string(3000, 'a'));
    catalogue_.Add(".\\lib\\sym\\a.asy", std::string(2000, 's'));
    catalogue_.Add(".\\Zorvelx64.exe", "MZ" + std::string(5000, '6'));
    catalogue_.Add(".\\Zorvelx86.exe", "MZ" + std::string(5000, '8'));
    qz::UseCatalogue(catalogue_.Catalogue());
    // The shared state outlives each test, so its silent flag and done flag are reset here.
    qz::InstallState& state = qz::SharedInstallState();
    state.silentInstall = false;
    state.SetInstallDone(false);
  }
  // Runs in the reverse order of `SetUp`: the window fake and the catalogue are dropped before
  // `windows_` and `catalogue_` are destroyed.
  void TearDown() override {
    win::SetTopLevelWindowSystem(nullptr);
    qz::UseCatalogue({});
    qz::SharedInstallState().silentInstall = false;
    for (const char* v : {"QZ_MACHINE_ARCH", "QZ_MACHINE_ELEVATED"}) qztest::PutEnv(v, nullptr);
    TempMachine::TearDown();
  }
  // The dialog's timer until the worker is done and the sequence has run.
  void RunToCompletion() {
    // The fake echoes the id it is given back through `SetTimerId`, so id 1 shows that
    // `OnInstallNow` set its timer and did not fail.
    ASSERT_EQ(dialog_.timerId, 1u);
    auto deadline = std::chrono::steady_clock::now() + 60s;
    // The timer is polled every 5 ms for up to a minute. Only `CloseWithOk` sets `closed`, so the
    // loop ends when the finishing sequence has run or when time runs out.
    while (!dialog_.closed && std::chrono::steady_clock::now() < deadline) {
      qz::OnInstallTimer(dialog_, dialog_.timerId);
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(dialog_.closed);
  }
  // Any `SetTimer` call means the driver got past all its checks and started the worker.
  bool Started() const { return !dialog_.timerPeriods.empty(); }
  // The texts of the boxes shown, without the two UAC questions.
  std::vector<std::u16string> Boxes() const {
    std::vector<std::u16string> texts;
    // The low four bits of a Win32 message box type give its buttons, so this drops the yes/no
    // questions and keeps the OK boxes.
    for (const auto& m : Messages())
      if ((m.type & 0xF) != win::MB_YESNO) texts.push_back(m.text);
    return texts;
  }
  std::vector<std::u16string> JournalPrograms() const {
    std::vector<std::u16string> programs;
    for (const auto& e : qztest::SystemToolJournal()) programs.push_back(e.program);
    return programs;
  }

  std::map<win::TopLevelWindow, FakeWindows::Window> windows_;
  qztest::TestCatalogue catalogue_;
  FakeDialog dialog_;
};

TEST_F(InstallDriver, FirstInstallationRunsTheWholeSequence) {
  QZ_NEEDS_EMULATED_MACHINE("its end starts the product, through runas where Wine is elevated, and reads the journal");
  dialog_.version = 2;
  qz::OnInstallNow(dialog_);
  // Allows at most one half-second wait, which matches the final wait of
  // `ProductWindowThatStaysStopsTheInstallation` rather than its 21 steps.
  EXPECT_TRUE(Sleeps().empty() || Sleeps() == std::vector<unsigned>{500});  // no window waits
  EXPECT_TRUE(dialog_.installing);
  EXPECT_EQ(dialog_.timerPeriods, (std::vector<unsigned>{200}));
  RunToCompletion();
  EXPECT_FALSE(dialog_.installing);
  EXPECT_EQ(dialog_.killed, (std::vector<uintptr_t>{1}));
  const std::u16string dir = dialog_.directory;
  EXPECT_TRUE(qz::FileExists(dir + u"\\Zorvelx64.exe"));
  EXPECT_TRUE(qz::FileExists(dir + u"\\Zorvelx86.exe"));
  std::string info = GetFile(dir + u"\\uninstall.info");
  EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), 4) << info;  // both builds on AMD64: four links
  EXPECT_EQ(GetFile(dir + u"\\stamp.bin").size(), 8u);
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{u"Quenda Zorvel has been successfully installed"}));
  std::string registry = qztest::ReadHostFile(root_ + "/registry.reg");
  EXPECT_NE(registry.find("Uninstall\\Quenda Zorvel]"), std::string::npos);
  auto journal = qztest::SystemToolJournal();
  // The first tool run is regsvr32 and the last is the launch. Even with both builds installed,
  // the x64 executable is started, in the install folder.
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(journal[0].program, u"regsvr32");
  EXPECT_EQ(journal.back().program, u"start");
  EXPECT_EQ(journal.back().arguments, dir + u"\\Zorvelx64.exe");
  EXPECT_EQ(journal.back().directory, dir);
}

TEST_F(InstallDriver, ElevatedLaunchGoesThroughTheDesktopsShellAndEndsTheProcess) {
  QZ_NEEDS_EMULATED_MACHINE("QZ_MACHINE_ELEVATED and the journal");
  qztest::PutEnv("QZ_MACHINE_ELEVATED", "1");
  // Desktop "none" leads to start and then runas in the system folder. The empty desktop leads to
  // a single start in the install folder.
  for (const char* desktop : {"", "none"}) {
    SCOPED_TRACE(desktop);
    qztest::PutEnv("QZ_MACHINE_DESKTOP", desktop);
    // The journal is removed each round, so that each round reads only its own entries.
    std::remove(win::JournalPath().c_str());
    // The install runs in a death-test child process, because an elevated launch ends the process.
    // Exit code 0 shows that the launch ended it, and `_Exit(3)` would fail the check.
    EXPECT_EXIT(
        {
          qz::OnInstallNow(dialog_);
          RunToCompletion();
          std::_Exit(3);  // not reached: the launch ends the process
        },
        ::testing::ExitedWithCode(0), "");
    // The product started without elevation: by the desktop's shell in its
    // directory, or, with no shell to ask, through runas of the system folder.
    std::vector<std::u16string> programs;
    for (const auto& e : qztest::SystemToolJournal())
      programs.push_back(e.program + u" " + e.elevation + u" " + e.directory);
    const std::u16string dir = u"C:\\Program Files\\Ombra\\QuendaZorvel";
    const std::vector<std::u16string> launch =
        *desktop ? std::vector<std::u16string>{u"start not elevated C:\\windows\\system32",
                                               u"runas elevated C:\\windows\\system32"}
                 : std::vector<std::u16string>{u"start not elevated " + dir};
    ASSERT_GE(programs.size(), launch.size());
    // Only the last `launch.size()` entries are kept; the ones before belong to the installation
    // itself.
    programs.erase(programs.begin(), programs.end() - std::ptrdiff_t(launch.size()));
    EXPECT_EQ(programs, launch);
  }
  qztest::PutEnv("QZ_MACHINE_DESKTOP", nullptr);
}

// UAC off: an elevated installer asks no question about rights and starts
// the product itself, so that the process goes on after the launch.
void TurnUacOff() {
  // `EnableLUA` is set to 0 in the emulated registry. A failed `ASSERT` here returns only from
  // this helper, not from the calling test.
  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegOpenKeyExW(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                               0, win::KEY_SET_VALUE, &key),
            0);
  const win::DWORD off = 0;
  ASSERT_EQ(win::RegSetValueExW(key, u"EnableLUA", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&off),
                                sizeof off),
            0);
  win::RegCloseKey(key);
}

// Elevated with UAC off, nothing is asked. The newly made `C:\QZ` gets a protected DACL (`D:P`),
// which is logged. `C:\QZ\Quenda` gets only inherited entries (`ID`), so it has no log line of its
// own.
TEST_F(InstallDriver, AFreshFolderOutsideTheProgramFoldersGetsTheirProtection) {
  QZ_NEEDS_EMULATED_MACHINE("the security descriptors that the emulated machine records");
  qztest::PutEnv("QZ_MACHINE_ELEVATED", "1");
  TurnUacOff();
  dialog_.directory = u"C:\\QZ\\Quenda";
  qz::OnInstallNow(dialog_);
  RunToCompletion();
  EXPECT_TRUE(qz::FileExists(u"C:\\QZ\\Quenda\\Zorvelx64.exe"));
  // The first folder made gets it; the one below inherits.
  const std::string log = qztest::ReadHostFile(root_ + "/security.log");
  EXPECT_NE(log.find("\nC:\\QZ\tD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("C:\\QZ\\Quenda\t"), std::string::npos) << log;
  EXPECT_EQ(win::GetSecurityDescriptor(u"C:\\QZ\\Quenda"),
            u"D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)");

  // Below the program folders the folder keeps what they pass down.
  dialog_ = FakeDialog{};
  qz::OnInstallNow(dialog_);
  RunToCompletion();
  EXPECT_EQ(qztest::ReadHostFile(root_ + "/security.log").find("Ombra"), std::string::npos);
  for (const win::MessageBoxRequest& m : Messages()) EXPECT_NE(m.type & 0xF, win::MB_YESNO) << win::WideToUtf8(m.text);
}

TEST_F(InstallDriver, AnExistingFolderThatUsersMayChangeIsUsedOnlyWhenTheUserSaysSo) {
  QZ_NEEDS_EMULATED_MACHINE("the security descriptors that the emulated machine records");
  qztest::PutEnv("QZ_MACHINE_ELEVATED", "1");
  TurnUacOff();
  dialog_.directory = u"C:\\Data\\Quenda";
  // These calls return a false value on success; the folders are made before the install so that
  // they already exist with the machine's default rights.
  ASSERT_FALSE(win::CreateDirectory(u"C:\\Data"));
  ASSERT_FALSE(win::CreateDirectory(dialog_.directory));
  // First the user refuses: nothing starts, the folder stays empty, and the question is the only
  // box shown.
  AnswerQuestions(win::IDNO);
  qz::OnInstallNow(dialog_);
  EXPECT_FALSE(Started());
  EXPECT_TRUE(win::ListDirectory(dialog_.directory).empty());
  ASSERT_EQ(Messages().size(), 1u);
  const win::MessageBoxRequest question = Messages()[0];
  EXPECT_EQ(question.text, u"Users without administrator rights may change what is in the folder "
                           u"\"C:\\Data\\Quenda\".\r\nWhat is installed there could be replaced by any of them and "
                           u"then run with administrator rights, by the next update for one.\r\n\r\nInstall there "
                           u"anyway?");
  EXPECT_EQ(question.caption, u"Quenda Zorvel");
  // `MB_DEFBUTTON2` makes No the default button of the warning.
  EXPECT_EQ(question.type, unsigned(win::MB_YESNO | win::MB_ICONWARNING | win::MB_DEFBUTTON2));

  // Once the user agrees, the install goes ahead, and no descriptor is written for any path
  // containing "Data".
  AnswerQuestions(win::IDYES);
  qz::OnInstallNow(dialog_);
  RunToCompletion();
  EXPECT_TRUE(qz::FileExists(dialog_.directory + u"\\Zorvelx64.exe"));
  // The folder keeps the permissions it had.
  EXPECT_EQ(qztest::ReadHostFile(root_ + "/security.log").find("Data"), std::string::npos);
}

TEST_F(InstallDriver, ProductWindowsAreClosedAndOthersLeftAlone) {
  QZ_NEEDS_EMULATED_MACHINE("its end starts the product, through runas where Wine is elevated, and reads the journal");
  // The fake gives window 1 the installer's own title and window 3 a title that is longer than the
  // product name; neither may get a close request. Window 2 closes when asked, so no waiting is
  // needed.
  windows_[1] = {u"Quenda Zorvel Installer", false};
  windows_[2] = {u"Quenda Zorvel - test.asc", true};
  windows_[3] = {u"Quenda Zorvel x", false};
  qz::OnInstallNow(dialog_);
  EXPECT_EQ(windows_[2].closeRequests, 1);
  EXPECT_EQ(windows_[1].closeRequests + windows_[3].closeRequests, 0);
  ASSERT_TRUE(Started());
  RunToCompletion();
}

TEST_F(InstallDriver, ProductWindowThatStaysStopsTheInstallation) {
  windows_[1] = {u"Quenda Zorvel", false};  // ignores the request
  qz::OnInstallNow(dialog_);
  EXPECT_EQ(windows_[1].closeRequests, 1);
  // The base fixture records requested sleeps instead of waiting, which the X11 variant undoes by
  // clearing the sleep hook.
  EXPECT_EQ(Sleeps(), std::vector<unsigned>(22, 500));  // 21 steps, then the final half second
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{
                         u"Please close all other windows named\r\n     \"Quenda Zorvel\" before installing."}));
  EXPECT_FALSE(Started());
}

TEST_F(InstallDriver, UnelevatedUserIsAskedTwice) {
  QZ_NEEDS_EMULATED_MACHINE("QZ_MACHINE_ELEVATED");
  qztest::PutEnv("QZ_MACHINE_ELEVATED", "0");
  // The handler answers Yes to the first `yesAnswers` questions. A No ends the asking, so the
  // count is min(yesAnswers + 1, 2), and only two Yes answers start the install.
  for (int yesAnswers : {0, 1, 2}) {
    SCOPED_TRACE(yesAnswers);
    dialog_ = FakeDialog();
    std::vector<win::MessageBoxRequest> asked;
    win::SetMessageBoxHandler([&](const win::MessageBoxRequest& r) {
      asked.push_back(r);
      return int(asked.size()) <= yesAnswers ? win::IDYES : win::IDNO;
    });
    qz::OnInstallNow(dialog_);
    ASSERT_EQ(asked.size(), size_t(std::min(yesAnswers + 1, 2)));
    EXPECT_EQ(asked[0].caption, u"Quenda Zorvel");
    EXPECT_EQ(asked[0].type, unsigned(win::MB_YESNO | win::MB_ICONWARNING | win::MB_DEFBUTTON2));
    EXPECT_EQ(Started(), yesAnswers == 2);
    if (Started()) RunToCompletion();
  }
}

TEST_F(InstallDriver, DirectoryThatCannotBeCreatedStartsNothing) {
  // A file at `C:\blocked` keeps the folder below it from being created.
  PutFile(u"C:\\blocked", "a file in the way");
  dialog_.directory = u"C:\\blocked\\QuendaZorvel";
  qz::OnInstallNow(dialog_);
  std::vector<win::MessageBoxRequest> boxes;
  for (const auto& m : Messages())
    if ((m.type & 0xF) != win::MB_YESNO) boxes.push_back(m);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Could not create directory \"C:\\blocked\\QuendaZorvel\"\nPlease choose another location");
  EXPECT_EQ(boxes[0].caption, u"Directory Not Found");
  EXPECT_EQ(boxes[0].type, unsigned(win::MB_OK | win::MB_ICONWARNING | win::MB_TOPMOST));
  EXPECT_FALSE(Started());
  EXPECT_FALSE(dialog_.installing);
}

// A directory that is not fully qualified would be made below whatever the
// current directory (or drive) is, and the links and the uninstall entry
// would lead nowhere: it takes the way of a directory that cannot be made,
// silent or not, and nothing is made anywhere.
TEST_F(InstallDriver, ADirectoryThatIsNotFullyQualifiedStartsNothing) {
  (void)win::CreateDirectory(u"C:\\Work");
  // With `C:\Work` as the current directory, a relative path made anyway would land below it,
  // which the checks after the loop look for.
  ASSERT_TRUE(win::SetCurrentDirectory(u"C:\\Work"));
  for (bool silent : {false, true}) {
    for (const char16_t* directory : {u"QZ Relative", u"dir", u".\\dir", u"..\\dir", u"\\dir", u"C:dir", u"C:"}) {
      SCOPED_TRACE(win::WideToUtf8(directory) + (silent ? ", silent" : ""));
      dialog_ = FakeDialog();
      dialog_.directory = directory;
      qz::SharedInstallState().silentInstall = silent;
      // Messages pile up across the loop's rounds, so the count before each call is the baseline.
      const size_t shown = Boxes().size();
      qz::OnInstallNow(dialog_);
      EXPECT_FALSE(Started());
      ASSERT_EQ(Boxes().size(), shown + 1);
      EXPECT_EQ(Boxes().back(),
                u"Could not create directory \"" + std::u16string(directory) + u"\"\nPlease choose another location");
      EXPECT_EQ(Messages().back().caption, u"Directory Not Found");
    }
  }
  qz::SharedInstallState().silentInstall = false;
  // `\dir` and `C:dir` would resolve under the drive root or the current directory; none of these
  // folders may exist.
  for (const char16_t* made : {u"C:\\Work\\QZ Relative", u"C:\\Work\\dir", u"C:\\dir"})
    EXPECT_FALSE(qz::DirectoryExists(made)) << win::WideToUtf8(made);
  // The current directory is restored for the tests that follow.
  win::SetCurrentDirectory(u"C:\\");
}

// Qualified means a drive letter followed by either slash, or a UNC name with a server after the
// two leading separators (the `\\?\` form included). A digit is not a drive letter, and `C:` alone
// or an empty path is not qualified.
TEST(IsFullyQualifiedPath, DriveAndSeparatorOrUncName) {
  struct Case {
    const char16_t* path;
    bool qualified;
  } cases[] = {
      {u"C:\\Program Files\\Q", true}, {u"c:\\", true},       {u"C:/Q", true},    {u"\\\\server\\share\\Q", true},
      {u"//server/share", true},        {u"\\\\?\\C:\\Q", true}, {u"dir", false},    {u".\\dir", false},
      {u"..\\dir", false},              {u"\\dir", false},       {u"/dir", false},   {u"C:dir", false},
      {u"C:", false},                   {u"\\\\", false},        {u"\\\\\\x", false}, {u"1:\\dir", false},
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(qz::IsFullyQualifiedPath(c.path), c.qualified) << win::WideToUtf8(c.path);
}

// Paths reach the messages and uninstall.info as they stand, conversions and all.
TEST_F(InstallDriver, PercentSignsInPathsAreNotReadAsFormats) {
  QZ_NEEDS_EMULATED_MACHINE("its end starts the product, through runas where Wine is elevated, and reads the journal");
  PutFile(u"C:\\blocked", "a file in the way");
  // A file in the way makes creation fail, so the printf-style conversions in the name must reach
  // the box unchanged.
  dialog_.directory = u"C:\\blocked\\50%s %ls %d";
  qz::OnInstallNow(dialog_);
  const std::u16string notCreated =
      u"Could not create directory \"C:\\blocked\\50%s %ls %d\"\nPlease choose another location";
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{notCreated});
  ASSERT_FALSE(Started());

  // Both builds into a folder named with conversions, with the x86 Desktop
  // link blocked by a folder of its name: its text is shown as it is.
  const std::u16string desktop = win::UserProfileDirectory() + u"\\Desktop";
  // A folder at the x86 link's path makes saving that link fail. The box reports it, yet
  // `uninstall.info` still holds that link's line, with the path written verbatim.
  ASSERT_FALSE(win::CreateDirectory(desktop + u"\\Quenda Zorvel(x86).lnk"));
  dialog_ = FakeDialog();
  dialog_.version = 2;
  dialog_.directory = u"C:\\%s%ls\\Q";
  qz::OnInstallNow(dialog_);
  RunToCompletion();
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{notCreated, u"Trouble saving link on desktop.\nYou can still make make a desktop "
                                                  u"shortcut to the Quenda Zorvel executable by hand.",
                                                  u"Quenda Zorvel has been successfully installed"}));
  EXPECT_TRUE(qz::FileExists(u"C:\\%s%ls\\Q\\Zorvelx64.exe"));
  const std::string info = GetFile(u"C:\\%s%ls\\Q\\uninstall.info");
  EXPECT_NE(info.find("Link:" + win::WideToUtf8(desktop) + "\\Quenda Zorvel(x86).lnk\r\n"), std::string::npos) << info;
}

// The directory that was created and checked is the one installed into,
// however long; one too long to create is refused, and nothing is written.
TEST_F(InstallDriver, LongDirectoriesAreInstalledWholeOrRefused) {
  QZ_NEEDS_EMULATED_MACHINE("its end starts the product, through runas where Wine is elevated, and reads the journal");
  // Segments of at most 99 'd' are added until the length is reached exactly. From "C:\long" (7
  // characters) to 1100: ten steps of 100 give 1007, then min(99, 92) = 92 plus the separator
  // gives 1100.
  auto directoryOf = [](size_t length) {
    std::u16string dir = u"C:\\long";
    while (dir.size() < length) dir += u"\\" + std::u16string(std::min<size_t>(99, length - dir.size() - 1), u'd');
    return dir;
  };
  dialog_.directory = directoryOf(1100);
  qz::OnInstallNow(dialog_);
  RunToCompletion();
  // The state keeps the full 1100-character path, and no copy cut to 1023 characters is written.
  EXPECT_EQ(qz::SharedInstallState().targetDirectory, dialog_.directory);
  EXPECT_TRUE(qz::FileExists(dialog_.directory + u"\\Zorvelx64.exe"));
  // A link cannot point that far: the shell refuses the target, as it says.
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Trouble making link on desktop: SetPath() failed."});
  EXPECT_FALSE(qz::FileExists(dialog_.directory.substr(0, 1023) + u"\\Zorvelx64.exe"));

  dialog_ = FakeDialog();
  // At 2100 characters creation is refused, and no part of the tree is left behind, not even its
  // first 1200 characters.
  dialog_.directory = directoryOf(2100);
  qz::OnInstallNow(dialog_);
  EXPECT_FALSE(Started());
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_TRUE(Boxes()[1].starts_with(u"Could not create directory \"C:\\long\\")) << win::WideToUtf8(Boxes()[1]);
  EXPECT_FALSE(qz::DirectoryExists(dialog_.directory.substr(0, 1200)));
}

TEST_F(InstallDriver, ExistingInstallationAsksOrUpdatesSilently) {
  QZ_NEEDS_EMULATED_MACHINE("its end starts the product, through runas where Wine is elevated, and reads the journal");
  // An existing `Zorvelx64.exe` marks the folder as an installation, which leads to the question.
  PutFile(dialog_.directory + u"\\Zorvelx64.exe", "MZ old");
  dialog_.answer = std::nullopt;
  qz::OnInstallNow(dialog_);
  EXPECT_EQ(dialog_.questions, 1);
  // The two controls are disabled while the question is open and enabled again after a cancelled
  // answer.
  EXPECT_TRUE(dialog_.disabledDuringQuestion);
  EXPECT_TRUE(dialog_.enabled[1007] && dialog_.enabled[2]);  // enabled again
  EXPECT_FALSE(Started());

  dialog_.answer = true;
  qz::OnInstallNow(dialog_);
  EXPECT_EQ(qz::SharedInstallState().updateInstall, 1);
  RunToCompletion();
  EXPECT_EQ(Boxes().back(), u"Quenda Zorvel has been successfully updated");

  // Silent: an update without a question, no success message.
  dialog_ = FakeDialog();
  // In silent mode the existing folder is updated without a question and with no success box.
  qz::SharedInstallState().silentInstall = true;
  size_t before = Boxes().size();
  qz::OnInstallNow(dialog_);
  EXPECT_EQ(dialog_.questions, 0);
  EXPECT_EQ(qz::SharedInstallState().updateInstall, 1);
  RunToCompletion();
  EXPECT_EQ(Boxes().size(), before);
}

// With every `SetTimer` failing, the driver tries 9999 times and `timerId` stays 0.
// `RunToCompletion` asserts id 1, so this test waits on the worker's done flag instead.
TEST_F(InstallDriver, TimerThatCannotBeSetIsTriedOften) {
  dialog_.timerFails = true;
  qz::OnInstallNow(dialog_);
  EXPECT_EQ(dialog_.timerPeriods.size(), 9999u);
  EXPECT_EQ(dialog_.timerId, 0u);
  // The worker runs all the same.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!qz::SharedInstallState().InstallDone() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(qz::SharedInstallState().InstallDone());
}

#ifndef _WIN32
// The same driver against real windows of an X display: the windows are
// closed by their own programs, so the driver's waits are real.
class InstallDriverOnX11 : public InstallDriver {
 protected:
  // The Xvfb display is shared by the whole suite and stopped once, after its last test.
  static void TearDownTestSuite() { qztest::XvfbDisplay::Stop(); }
  void SetUp() override {
    InstallDriver::SetUp();
    // `GTEST_SKIP` in `SetUp` skips the body, while `TearDown` still runs.
    if (!qztest::XvfbDisplay::Start()) GTEST_SKIP() << "Xvfb is not installed";
    qztest::XvfbDisplay::Use();
    // Removing the sleep hook makes the driver's half-second waits real.
    win::SetSleepHook(nullptr);
  }
  void TearDown() override {
    // The helper windows started by the test are stopped before `DISPLAY` is cleared and the base
    // fixture tears down.
    display_.StopWindows();
    qztest::PutEnv("DISPLAY", nullptr);
    InstallDriver::TearDown();
  }
  qztest::XvfbDisplay display_;
};

TEST_F(InstallDriverOnX11, AWindowThatClosesLetsTheInstallationGoOn) {
  // `StartWindow` returns 0 when the window could not be started. Its second argument says whether
  // the window closes on request.
  ASSERT_NE(display_.StartWindow("Quenda Zorvel - test.asc", true), 0u);
  win::TopLevelWindow installer = display_.StartWindow("Quenda Zorvel Installer", false);
  win::TopLevelWindow other = display_.StartWindow("Quenda Zorvel x", false);
  qz::OnInstallNow(dialog_);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_TRUE(Started());
  RunToCompletion();
  EXPECT_TRUE(win::IsTopLevelWindow(installer));
  EXPECT_TRUE(win::IsTopLevelWindow(other));
}

TEST_F(InstallDriverOnX11, AWindowThatStaysDelaysAndStopsTheInstallation) {
  ASSERT_NE(display_.StartWindow("Quenda Zorvel", false), 0u);
  auto start = std::chrono::steady_clock::now();
  qz::OnInstallNow(dialog_);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Only a lower bound on time is checked, since a loaded machine can only make the waits longer.
  EXPECT_GE(seconds, 11.0);  // 21 waits of half a second, then one more
  EXPECT_EQ(Boxes(), (std::vector<std::u16string>{
                         u"Please close all other windows named\r\n     \"Quenda Zorvel\" before installing."}));
  EXPECT_FALSE(Started());
}

#endif

}  // namespace
