// The main installer dialog on both backends: its start, the enable rules
// in each state, Accept and Decline, the silent countdown, Cancel, Browse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <set>
#include <thread>

#include "app/licence_edit.h"
#include "app/secondary_dialogs.h"
#include "platform/base/text.h"
#include "platform/dialog/folder_browser.h"
#include "base/file_helpers.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_catalogue.h"

namespace {

using namespace win;
using qztest::Click;
using qztest::ModalScript;

// The target the dialog proposes before the user types or browses.
constexpr char16_t kDefaultDirectory[] = u"C:\\Program Files\\Ombra\\QuendaZorvel";

// Counts Install Now instead of installing, unless told to install.
class TestSetUpDlg : public qz::CSetUpDlg {
 public:
  // The licence text is set before Create, so the edit shows it from the start.
  TestSetUpDlg() : CSetUpDlg(qztest::ExampleBuildDateLine()) { m_licenceText = u"Line one\r\nLine two"; }
  // Every call is counted. Only when install is true does the real Install Now run as well.
  void OnInstallNow() override {
    ++installNowCalls;
    if (install) CSetUpDlg::OnInstallNow();
  }
  int installNowCalls = 0;
  bool install = false;
};

using MainDialog = qztest::AppOnBackends;

class QtMainDialog : public qztest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    qztest::UseBackend(qztest::Backend::qt);
  }
};

std::u16string Title(HWND dialog) { return GetDlgItemTextW(dialog, IDC_TITLE_LINE); }

// Each machine type is set through QZ_MACHINE_ARCH. The version list preselects x64 (index 1) on
// AMD64 and x86 (index 0) otherwise.
TEST_P(MainDialog, StartsWithTheDefaultDirectoryTheTitleAndTheProcessorsVersion) {
  for (bool native64 : {true, false}) {
    SCOPED_TRACE(native64 ? "AMD64" : "x86");
    if (!native64) ::setenv("QZ_MACHINE_ARCH", "x86", 1);
    TestSetUpDlg dialog;
    ASSERT_TRUE(dialog.Create());
    HWND w = dialog.m_hWnd;
    EXPECT_EQ(GetDlgItemTextW(w, IDC_DIRECTORY), kDefaultDirectory);
    EXPECT_EQ(dialog.m_directoryText, kDefaultDirectory);
    EXPECT_EQ(Title(w), qztest::kExampleTitle);
    EXPECT_EQ(GetDlgItemTextW(w, IDC_STATUS_LINE), u"");
    EXPECT_EQ(GetDlgItemTextW(w, IDC_LICENCE_EDIT), u"Line one\r\nLine two");
    ASSERT_EQ(dialog.m_versionList.GetCount(), 3);
    EXPECT_EQ(dialog.m_versionList.GetLBText(0), u"       x86(32-bit)");
    EXPECT_EQ(dialog.m_versionList.GetLBText(1), u"       x64(64-bit)");
    EXPECT_EQ(dialog.m_versionList.GetLBText(2), u"    both x86 & x64");
    EXPECT_EQ(dialog.m_versionList.GetCurSel(), native64 ? 1 : 0);

    EXPECT_EQ(w->bigIcon, LoadIconW(IDR_MAINFRAME));
    EXPECT_EQ(w->smallIcon, LoadIconW(IDR_MAINFRAME));
    HWND licence = GetDlgItem(w, IDC_LICENCE_EDIT);
    ASSERT_NE(licence->font, nullptr);
    EXPECT_EQ(licence->font->face, u"Tahoma");
    EXPECT_EQ(licence->font->pointTenths, 110);
    // The licence edit is subclassed: its procedure is LicenceEditProc, and the class procedure it
    // replaced is kept in a window property.
    EXPECT_EQ(GetWindowLongPtrW(licence, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&qz::LicenceEditProc));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetPropW(licence, qz::kOldProcedureProperty)), licence->classProc);

    HWND grip = GetDlgItem(w, IDC_SIZE_GRIP);
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->style, 0x54000010u);
    RECT client, gripRect;
    GetClientRect(w, &client);
    GetWindowRect(grip, &gripRect);
    // The grip sits at the client area's bottom-right corner, in screen coordinates, and is one
    // scroll bar wide and high.
    POINT corner{client.right, client.bottom};
    ClientToScreen(w, &corner);
    EXPECT_EQ(gripRect.right, corner.x);
    EXPECT_EQ(gripRect.bottom, corner.y);
    EXPECT_EQ(gripRect.Width(), GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(gripRect.Height(), GetSystemMetrics(SM_CYHSCROLL));
    dialog.DestroyWindow();
    ::unsetenv("QZ_MACHINE_ARCH");
  }
}

// Five states are built, each on both machine types, and every control's enabled flag is compared
// with the row's expected set.
TEST_P(MainDialog, EnableRulesInEachState) {
  enum State { pending, accepted, countdown, installing, finishing };
  const std::set<int> installation = {IDC_DIRECTORY_LABEL, IDC_DIRECTORY, IDC_INSTALL_NOW, IDC_BROWSE,
                                      IDC_VERSION_LABEL};
  const int all[] = {IDC_DIRECTORY_LABEL, IDC_DIRECTORY, IDC_INSTALL_NOW, IDC_BROWSE, IDC_VERSION_LABEL,
                     IDC_VERSION_LIST,    IDC_ACCEPT,    IDC_DECLINE,     IDCANCEL,   IDC_LICENCE_EDIT,
                     IDC_STATUS_LINE,     IDC_TITLE_LINE};
  struct Row {
    State state;
    bool native64;
    std::set<int> enabled;  // besides Cancel, the licence edit and the two lines
  };
  // After Accept, the version list is enabled only on AMD64, where there is a 64-bit choice to
  // make.
  std::set<int> acceptedX86 = installation;
  acceptedX86.insert({IDC_ACCEPT, IDC_DECLINE});
  std::set<int> acceptedAmd64 = acceptedX86;
  acceptedAmd64.insert(IDC_VERSION_LIST);
  const Row rows[] = {
      {pending, true, {IDC_ACCEPT, IDC_DECLINE}},
      {pending, false, {IDC_ACCEPT, IDC_DECLINE}},
      {accepted, true, acceptedAmd64},
      {accepted, false, acceptedX86},
      {countdown, true, {}},
      {countdown, false, {}},
      {installing, true, {}},
      {installing, false, {}},
      {finishing, true, acceptedAmd64},
      {finishing, false, acceptedX86},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.state) + (row.native64 ? " AMD64" : " x86"));
    if (!row.native64) ::setenv("QZ_MACHINE_ARCH", "x86", 1);
    // The countdown state comes from a silent install on a dialog already accepted before Create.
    qz::SharedInstallState().silentInstall = row.state == countdown;
    TestSetUpDlg dialog;
    dialog.m_accepted = row.state == countdown;
    ASSERT_TRUE(dialog.Create());
    HWND w = dialog.m_hWnd;
    if (row.state == accepted || row.state == installing || row.state == finishing) Click(w, IDC_ACCEPT);
    // Installing is simulated by setting m_installing and pushing it to the controls with
    // UpdateData(FALSE). Finishing then clears it and pushes again.
    if (row.state == installing || row.state == finishing) {
      dialog.m_installing = true;
      dialog.UpdateData(FALSE);
    }
    if (row.state == finishing) {
      dialog.m_installing = false;
      dialog.UpdateData(FALSE);
    }
    for (int id : all) {
      // Cancel, the licence edit and the two text lines stay enabled in every state.
      bool always = id == IDCANCEL || id == IDC_LICENCE_EDIT || id == IDC_STATUS_LINE || id == IDC_TITLE_LINE;
      EXPECT_EQ(bool(IsWindowEnabled(GetDlgItem(w, id))), always || row.enabled.count(id) > 0) << "control " << id;
    }
    dialog.DestroyWindow();
    ::unsetenv("QZ_MACHINE_ARCH");
    // Resets the shared flag so the next row, and later tests, start non-silent.
    qz::SharedInstallState().silentInstall = false;
  }
}

TEST_P(MainDialog, DeclineQuitsBeforeAcceptAndWithdrawsTheAcceptanceAfterIt) {
  // Each Then queues a step that runs against the next modal window, in order.
  ModalScript script;
  script.Then([](HWND w) { Click(w, IDC_DECLINE); });
  TestSetUpDlg first;
  // Decline before Accept ends the dialog with IDCANCEL.
  EXPECT_EQ(first.DoModal(), IDCANCEL);

  TestSetUpDlg second;
  script.Then([&](HWND w) {
    Click(w, IDC_ACCEPT);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDC_INSTALL_NOW)));
    // After Accept, Decline withdraws the acceptance without ending the dialog. The installation
    // controls are disabled again and Accept is offered anew.
    Click(w, IDC_DECLINE);
    EXPECT_FALSE(second.m_accepted);
    EXPECT_FALSE(w->dialog->ended);
    for (int id : {IDC_DIRECTORY, IDC_BROWSE, IDC_VERSION_LIST, IDC_INSTALL_NOW})
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, id))) << id;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDC_ACCEPT)));
    Click(w, IDCANCEL);
  });
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.Done());
}

// The silent countdown runs on timer id 1 at 1000 ms, showing 5 down to 1 in the title before it
// installs.
TEST_P(MainDialog, SilentCountdownShowsFiveToOneThenInstallsOnce) {
  qz::SharedInstallState().silentInstall = true;
  TestSetUpDlg dialog;
  dialog.m_accepted = true;
  ASSERT_TRUE(dialog.Create());
  HWND w = dialog.m_hWnd;
  std::u16string title = qztest::kExampleTitle;
  EXPECT_EQ(Title(w), title + u" in 5 seconds.");
  ASSERT_EQ(dialog.m_timerId, UINT_PTR(1));
  EXPECT_EQ(TimerPeriod(w, 1), 1000u);

  // A tick with any other id changes nothing.
  SendMessageW(w, WM_TIMER, 2, 0);  // not the dialog's timer
  EXPECT_EQ(Title(w), title + u" in 5 seconds.");
  for (int left = 4; left >= 1; --left) {
    SendMessageW(w, WM_TIMER, 1, 0);
    EXPECT_EQ(Title(w), win::Format(u"%ls in %d seconds.", title, left));
    EXPECT_EQ(dialog.installNowCalls, 0);
  }
  // The fifth tick restores the plain title, installs once and kills the timer.
  SendMessageW(w, WM_TIMER, 1, 0);
  EXPECT_EQ(Title(w), title);
  EXPECT_EQ(dialog.installNowCalls, 1);
  EXPECT_EQ(dialog.m_timerId, UINT_PTR(0));
  EXPECT_EQ(TimerPeriod(w, 1), 0u);
  // A stray tick after the timer is gone must not install a second time.
  SendMessageW(w, WM_TIMER, 1, 0);
  EXPECT_EQ(dialog.installNowCalls, 1);
  dialog.DestroyWindow();
}

TEST_P(MainDialog, CancelEndsAtOnceExceptWhileInstalling) {
  ModalScript script;
  qz::SharedInstallState().silentInstall = true;
  TestSetUpDlg counting;
  counting.m_accepted = true;
  script.Then([](HWND w) { Click(w, IDCANCEL); });
  // During the countdown Cancel ends at once, so only the one scripted step runs.
  EXPECT_EQ(counting.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Runs(), 1) << "no question during the countdown";

  qz::SharedInstallState().silentInstall = false;
  TestSetUpDlg installing;
  installing.install = true;
  script.Then([&](HWND w) {
    Click(w, IDC_ACCEPT);
    Click(w, IDC_INSTALL_NOW);
    ASSERT_TRUE(installing.m_installing);
    // While installing, Cancel asks IDD_REALLY_QUIT. Here the first answer is No, and the second
    // Cancel is answered Yes.
    Click(w, IDCANCEL);
    EXPECT_FALSE(w->dialog->ended) << "No lets the installation go on";
    Click(w, IDCANCEL);
  });
  script.Then([](HWND question) {
    EXPECT_EQ(DialogTemplateId(question), unsigned(IDD_REALLY_QUIT));
    EXPECT_EQ(GetWindowTextW(question), u"Quenda Zorvel Installation");
    Click(question, IDCANCEL);  // "No"
  });
  script.Then([](HWND question) { Click(question, IDOK); });  // "Yes"
  EXPECT_EQ(installing.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.Done());
  // The worker keeps running after the dialog ends, so the test waits for it before leaving.
  EXPECT_TRUE(qztest::WaitForInstallDone());
}

TEST_P(MainDialog, BrowseKeepsATypedDirectoryWhenCancelledAndTakesABrowsedOne) {
  PutFile(u"C:\\Apps\\Quenda\\keep.txt", "x");
  TestSetUpDlg dialog;
  ASSERT_TRUE(dialog.Create());
  HWND w = dialog.m_hWnd;
  Click(w, IDC_ACCEPT);
  ModalScript script;
  const std::u16string typed = u"C:\\A rather long directory name\\that does not exist";
  SetDlgItemTextW(w, IDC_DIRECTORY, typed);
  script.Then([&](HWND browser) {
    ASSERT_TRUE(IsFolderBrowser(browser));
    EXPECT_EQ(browser->browser->title, u"Select the directory to install Quenda Zorvel");
    EXPECT_EQ(browser->browser->info.ulFlags, UINT(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT));
    EXPECT_EQ(browser->browser->info.hwndOwner, w);
    // The typed folder does not exist: it is not selected, but shown.
    EXPECT_EQ(browser->browser->selection, u"");
    // The typed path is 51 characters, so the status shows its first 35 followed by "...".
    EXPECT_EQ(browser->browser->statusText, typed.substr(0, 35) + u"...");
    // A selection change in the browser replaces the status with the full path, as short as it is.
    NotifyBrowserSelection(browser, u"C:\\Apps");
    EXPECT_EQ(browser->browser->statusText, u"C:\\Apps");
    // Cancelling the browser leaves the typed directory untouched.
    SendMessageW(browser, WM_COMMAND, IDCANCEL, 0);
  });
  Click(w, IDC_BROWSE);
  EXPECT_EQ(dialog.m_directoryText, typed);
  EXPECT_EQ(GetDlgItemTextW(w, IDC_DIRECTORY), typed);

  script.Then([&](HWND browser) {
    // BFFM_SETSELECTIONW with TRUE takes a path string, and OK then copies it into the edit and
    // m_directoryText.
    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(u"C:\\Apps\\Quenda"));
    SendMessageW(browser, WM_COMMAND, IDOK, 0);
  });
  Click(w, IDC_BROWSE);
  EXPECT_EQ(dialog.m_directoryText, u"C:\\Apps\\Quenda");
  EXPECT_EQ(GetDlgItemTextW(w, IDC_DIRECTORY), u"C:\\Apps\\Quenda");

  // An empty directory preselects nothing.
  SetDlgItemTextW(w, IDC_DIRECTORY, u"");
  script.Then([&](HWND browser) {
    EXPECT_EQ(browser->browser->selection, u"");
    EXPECT_EQ(browser->browser->statusText, u"");
    // Closing the browser keeps the empty text.
    SendMessageW(browser, WM_CLOSE, 0, 0);
  });
  Click(w, IDC_BROWSE);
  EXPECT_EQ(dialog.m_directoryText, u"");
  EXPECT_TRUE(script.Done());
  dialog.DestroyWindow();
}

// The messages of the dialog's thread (here the post-install sequence's)
// are owned by the main dialog; the worker's have no owner.
TEST_P(MainDialog, MessagesOfTheDialogsThreadAreOwnedByTheDialogAndTheWorkersByNone) {
  qztest::TestCatalogue catalogue;
  // The executable starts with "MZ" followed by filler bytes.
  catalogue.Add(".\\Zorvelx64.exe", "MZ" + std::string(100, '6'));
  qz::UseCatalogue(catalogue.Catalogue());
  // Not elevated: the two questions come too, and the product then starts
  // without ending the process.
  ::setenv("QZ_MACHINE_ELEVATED", "0", 1);
  // The dialog becomes the application's main window, which the owner checks below rely on.
  win::CWinApp app;
  TestSetUpDlg dialog;
  dialog.install = true;
  ASSERT_TRUE(dialog.Create());
  app.m_pMainWnd = &dialog;
  HWND w = dialog.m_hWnd;
  Click(w, IDC_ACCEPT);
  SetDlgItemTextW(w, IDC_DIRECTORY, u"C:\\Target");
  Click(w, IDC_INSTALL_NOW);
  ASSERT_TRUE(qztest::WaitForInstallDone());
  // A box shown from another thread gets no owner.
  std::thread([] { qz::ShowMessageText(u"from the worker's thread"); }).join();
  // A tick after the worker is done runs the post-install sequence, which shows the success box
  // and ends with IDOK.
  SendMessageW(w, WM_TIMER, dialog.m_timerId, 0);
  ::unsetenv("QZ_MACHINE_ELEVATED");
  const std::vector<MessageBoxRequest> boxes = Messages();
  // The four boxes come in order: the UAC notice, the confirmation, the worker thread's box, then
  // the success message.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text.rfind(u"You have User Account Control(UAC) enabled", 0), 0u);
  EXPECT_EQ(boxes[1].text, u"Are you really, really sure you want to do that?");
  EXPECT_EQ(boxes[2].text, u"from the worker's thread");
  EXPECT_EQ(boxes[3].text, u"Quenda Zorvel has been successfully installed");
  for (size_t i : {0, 1, 3}) EXPECT_EQ(boxes[i].owner, w) << i;
  EXPECT_EQ(boxes[2].owner, nullptr);
  EXPECT_EQ(dialog.ModalResult(), IDOK);
  dialog.DestroyWindow();
}

QZ_ON_BOTH_BACKENDS(MainDialog);

// On Qt, as a user meets it: while the box of the dialog's thread is open,
// a click on Install Now reaches nothing; once it is closed, it does.
TEST_F(QtMainDialog, AMessageOfTheDialogsThreadKeepsTheDialogFromInput) {
  win::CWinApp app;
  TestSetUpDlg dialog;
  ASSERT_TRUE(dialog.Create());
  app.m_pMainWnd = &dialog;
  Click(dialog.m_hWnd, IDC_ACCEPT);
  QWidget* installNow = QtWidgetOf(GetDlgItem(dialog.m_hWnd, IDC_INSTALL_NOW));
  ASSERT_NE(installNow, nullptr);
  // A click as the window system delivers it, which a modal window blocks.
  auto click = [installNow] {
    QWidget* top = installNow->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, installNow->mapTo(top, installNow->rect().center()));
  };
  // The handler sends boxes to the backend's real message box, so Qt's modality applies.
  SetMessageBoxHandler([](const MessageBoxRequest& r) { return ActiveBackend().ShowMessageBox(r); });
  QWidget* owner = nullptr;
  int clicksWhileOpen = -1;
  // The 20 ms single shot fires inside the box's own event loop. It records the owner, tries the
  // click, notes the count, then presses OK.
  QTimer::singleShot(20, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // With no modal box open, nothing is recorded and the expectations below fail.
    if (!box) return;
    owner = box->parentWidget();
    click();
    clicksWhileOpen = dialog.installNowCalls;
    box->button(QMessageBox::Ok)->click();
  });
  // Blocks until the timer callback closes the box.
  qz::ShowMessageText(u"Quenda Zorvel has been successfully installed");
  // Restores the default handler before the remaining checks.
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(owner, QtWidgetOf(dialog.m_hWnd));
  EXPECT_EQ(clicksWhileOpen, 0);
  // With the box closed, the same click now reaches Install Now.
  click();
  EXPECT_EQ(dialog.installNowCalls, 1);
  dialog.DestroyWindow();
}

}  // namespace
