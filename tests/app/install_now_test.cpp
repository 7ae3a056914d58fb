// Install Now as the dialog runs it for now: the shared state filled from
// the dialog, the worker and its 200 ms timer, the status line, the end.
#include "app/install_now.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/app/app_fixture.h"
#include "tests/support/test_catalogue.h"

namespace {

using namespace win;

using InstallNow = qztest::AppOnBackends;

TEST_P(InstallNow, FillsTheStateStartsTheWorkerAndClosesWithOkWhenItIsDone) {
  qztest::TestCatalogue catalogue;
  catalogue.Add(".\\lib\\readme.txt", "hello");
  qz::UseCatalogue(catalogue.Catalogue());
  // updateInstall starts at 1 so that the expectation of 0 after the click shows Install Now wrote
  // the field for this non-silent run rather than leaving it.
  qz::SharedInstallState().updateInstall = 1;
  qz::SharedInstallState().SetInstallDone(true);

  qz::CSetUpDlg dialog(qztest::ExampleBuildDateLine());
  ASSERT_TRUE(dialog.Create());
  HWND w = dialog.m_hWnd;
  // Accept comes first because the directory edit and Install Now are disabled until the licence
  // is accepted.
  qztest::Click(w, IDC_ACCEPT);
  SetDlgItemTextW(w, IDC_DIRECTORY, u"C:\\Target");
  // Index 2 is the "both x86 & x64" entry, and the click copies that index into executableChoice.
  dialog.m_versionList.SetCurSel(2);
  qztest::Click(w, IDC_INSTALL_NOW);

  qz::InstallState& state = qz::SharedInstallState();
  EXPECT_EQ(state.targetDirectory, u"C:\\Target");
  EXPECT_EQ(state.executableChoice, 2);
  EXPECT_EQ(state.updateInstall, 0);
  EXPECT_TRUE(dialog.m_installing);
  // While installing, timer id 1 polls every 200 ms. The silent countdown uses the same id at 1000
  // ms.
  EXPECT_EQ(dialog.m_timerId, UINT_PTR(1));
  EXPECT_EQ(TimerPeriod(w, 1), 200u);
  // Every input control is disabled while the worker runs. Only Cancel stays enabled, so the user
  // can still ask to quit.
  for (int id : {IDC_INSTALL_NOW, IDC_DIRECTORY, IDC_BROWSE, IDC_ACCEPT, IDC_DECLINE, IDC_VERSION_LIST})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, id))) << id;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDCANCEL)));
  // The worker must finish before the file it extracted from the catalogue entry
  // ".\lib\readme.txt" can be read under the target directory.
  ASSERT_TRUE(qztest::WaitForInstallDone());
  EXPECT_EQ(GetFile(u"C:\\Target\\lib\\readme.txt"), "hello");

  // A tick before the end shows the worker's status, one line without its
  // line break.
  state.SetInstallDone(false);
  state.SetStatusText(u"Extracting: .\\lib\\readme.txt.gz\n");
  // A WM_TIMER with id 1 runs the same handler the 200 ms timer would, at once and on this thread.
  SendMessageW(w, WM_TIMER, 1, 0);
  EXPECT_EQ(GetDlgItemTextW(w, IDC_STATUS_LINE), u"Extracting: .\\lib\\readme.txt.gz");
  EXPECT_EQ(dialog.m_statusLineText, u"Extracting: .\\lib\\readme.txt.gz");
  // A result of -1 means the dialog has not ended yet; compare IDOK after the final tick.
  EXPECT_EQ(dialog.ModalResult(), -1);

  state.SetInstallDone(true);
  // Once the shared state reports the install done, one tick clears the status line, kills the
  // timer (period 0 means none is left) and ends the dialog with IDOK.
  SendMessageW(w, WM_TIMER, 1, 0);
  EXPECT_FALSE(dialog.m_installing);
  EXPECT_EQ(GetDlgItemTextW(w, IDC_STATUS_LINE), u"");
  EXPECT_EQ(dialog.m_timerId, UINT_PTR(0));
  EXPECT_EQ(TimerPeriod(w, 1), 0u);
  EXPECT_EQ(dialog.ModalResult(), IDOK);
  dialog.DestroyWindow();
}

// Instantiates the parameterised suite once per backend.
QZ_ON_BOTH_BACKENDS(InstallNow);

}  // namespace

namespace {

class SilentInstallNow : public qztest::AppTest {};

// A silent run sets updateInstall to 1 only when Zorvelx64.exe already sits in the target. An x86
// build alone, or an empty directory, gives 0.
TEST_F(SilentInstallNow, UpdatesAnExistingInstallationAndOverwritesOtherwise) {
  qztest::UseBackend(qztest::Backend::console);
  struct Case {
    const char* name;
    bool silent;
    const char16_t* installed;
    int update;
  } cases[] = {
      {"silent over the x64 build", true, u"C:\\Target\\Zorvelx64.exe", 1},
      {"silent over the x86 build only", true, u"C:\\Target\\Zorvelx86.exe", 0},
      {"silent into an empty directory", true, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh shared state, so silentInstall and updateInstall cannot carry
    // over from the case before.
    qztest::ResetInstallState();
    qz::SharedInstallState().silentInstall = c.silent;
    if (c.installed) PutFile(c.installed, "old");
    qz::CSetUpDlg dialog(qztest::ExampleBuildDateLine());
    // Setting m_accepted directly stands in for clicking Accept before Create.
    dialog.m_accepted = true;
    ASSERT_TRUE(dialog.Create());
    win::SetDlgItemTextW(dialog.m_hWnd, IDC_DIRECTORY, u"C:\\Target");
    // OnInstallNow is called directly, with no click, after the directory text is set.
    dialog.OnInstallNow();
    EXPECT_EQ(qz::SharedInstallState().updateInstall, c.update);
    ASSERT_TRUE(qztest::WaitForInstallDone());
    dialog.DestroyWindow();
    // The planted executable is removed at its host path, so the next case finds the target
    // without it.
    if (c.installed) ::unlink(Host(c.installed).c_str());
  }
}

}  // namespace
