// The main dialog as the installation driver sees it.
#include "app/install_now.h"

#include "app/secondary_dialogs.h"
#include "app/setup_dlg.h"
#include "base/install_state.h"
#include "engine/install_driver.h"
#include "platform/base/text.h"
#include "res/resource.h"

namespace qz {
namespace {

// Lets the installation driver read and steer CSetUpDlg through InstallDialog. It holds only a
// reference to the dialog, so each entry point below builds a fresh one on the stack for the
// length of one call.
class SetUpDialogForDriver : public InstallDialog {
 public:
  explicit SetUpDialogForDriver(CSetUpDlg& dialog) : dialog_(dialog) {}

  // readControls true copies the controls into the dialog's members, and false pushes the members
  // into the controls.
  void ExchangeData(bool readControls) override { dialog_.UpdateData(readControls ? win::TRUE : win::FALSE); }
  std::u16string DirectoryText() const override { return dialog_.m_directoryText; }
  // A list with no selection gives a negative index, which is reported as version 0.
  int SelectedVersion() const override {
    int selected = dialog_.m_versionList.GetCurSel();
    return selected < 0 ? 0 : selected;
  }
  void EnableControl(int id, bool enable) override {
    if (win::CWnd* control = dialog_.GetDlgItem(id)) control->EnableWindow(enable ? win::TRUE : win::FALSE);
  }
  void SetInstalling(bool installing) override { dialog_.m_installing = installing; }
  // The text is also kept in the member, so that a later UpdateData(false) shows it rather than an
  // older value. The repaint happens at once instead of waiting for the message loop.
  void ShowStatusNow(std::u16string_view text) override {
    dialog_.m_statusLineText = text;
    dialog_.SetDlgItemText(IDC_STATUS_LINE, dialog_.m_statusLineText);
    RepaintNow();
  }
  void ClearStatusText() override { dialog_.m_statusLineText.clear(); }
  void RepaintNow() override { dialog_.RedrawWindow(); }
  uintptr_t SetTimer(uintptr_t id, unsigned milliseconds) override {
    return dialog_.SetTimer(id, milliseconds, nullptr);
  }
  void KillTimer(uintptr_t id) override { dialog_.KillTimer(id); }
  void SetTimerId(uintptr_t id) override { dialog_.m_timerId = id; }
  // Empty when the question closes with anything but OK. Otherwise true when m_updateChoice is
  // non-zero.
  std::optional<bool> AskOverwriteOrUpdate() override {
    CUpdateOnly question(&dialog_);
    if (question.DoModal() != win::IDOK) return std::nullopt;
    return question.m_updateChoice != 0;
  }
  void CloseWithOk() override { dialog_.OnOK(); }
  win::HWND Window() const override { return dialog_.GetSafeHwnd(); }

 private:
  CSetUpDlg& dialog_;
};

}  // namespace

// The driver's result matters here only in silent mode, where a start that did not happen is
// explained on the console.
void RunInstallNow(CSetUpDlg& dialog) {
  SetUpDialogForDriver driverView(dialog);
  const InstallStart start = OnInstallNow(driverView);
  // The console then tells why the installation that the switch asked for
  // did not start, in place of how to give the switch.
  if (start != InstallStart::started && SharedInstallState().silentInstall)
    win::SetUnattendedHint(SilentStopHint(start, dialog.m_directoryText));
}

std::u16string SilentStopHint(InstallStart start, std::u16string_view directory) {
  switch (start) {
    case InstallStart::productWindowOpen:
      return u"-AcceptedLicense was given, but nothing was installed: a window named \"Quenda Zorvel\" stayed open.";
    case InstallStart::notElevated:
      return u"-AcceptedLicense was given, but nothing was installed: the installer needs administrator rights "
             u"(\"Run As Administrator\").";
    case InstallStart::directoryNotCreated:
      return win::Format(u"-AcceptedLicense was given, but nothing was installed: the directory \"%ls\" could not be "
                         u"created.",
                         directory);
    case InstallStart::userWritableFolder:
      return win::Format(u"-AcceptedLicense was given, but nothing was installed: users without administrator rights "
                         u"may change the directory \"%ls\".",
                         directory);
    // Started and cancelled have no reason of their own and fall through to the general sentence
    // below.
    case InstallStart::started:
    case InstallStart::cancelled:
      break;
  }
  return u"-AcceptedLicense was given, but nothing was installed.";
}

// After the driver has handled the tick, Default() passes the timer message on to the framework's
// default handling.
void OnInstallTimer(CSetUpDlg& dialog, win::UINT_PTR timerId) {
  SetUpDialogForDriver driverView(dialog);
  qz::OnInstallTimer(driverView, timerId);
  dialog.Default();
}

}  // namespace qz
