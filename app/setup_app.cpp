/*
 * Runs the installer as one modal dialog. At start it removes the file-type registrations of the
 * listed extensions, builds the dialog with the build date and the converted licence text, and
 * turns on silent mode when the command line accepts the licence. Once the dialog closes, it
 * reports the installation on the console. InitInstance returns false, so the framework ends the
 * program instead of running a message loop.
 */
#include "app/setup_app.h"

#include "app/licence_switch.h"
#include "app/setup_dlg.h"
#include "base/install_state.h"
#include "desktop/folder_security.h"
#include "desktop/registry_entries.h"
#include "platform/base/text.h"
#include "platform/win/runtime.h"
#include "res/installer_resources.h"

namespace qz {
namespace {

struct FileType {
  std::u16string_view extension;
  std::u16string_view kind;
};

constexpr FileType kFileTypes[] = {
    {u".asc", u"Schematic"}, {u".cir", u"Netlist"}, {u".raw", u"Rawfile"}, {u".asy", u"Symbol"}};

}  // namespace

CSetUpApp::CSetUpApp() : CWinApp(nullptr) {}

std::u16string BuildDateLine(std::string_view date, std::string_view time) {
  return win::Format(u"build date %ls, %ls US Pacific", win::WidenLatin1(date), win::WidenLatin1(time));
}

win::BOOL CSetUpApp::InitInstance() {
  CWinApp::InitInstance();
  // Elevated, the temporary files go where only administrators can reach them.
  UsePrivateTemporaryFolderWhenElevated();
  // Each extension is removed together with its kind name, for example .asc with Schematic.
  for (const FileType& type : kFileTypes) RemoveFileType(type.extension, type.kind);
  CSetUpDlg dialog(CompiledBuildDateLine());
  // m_pMainWnd points at an object on the stack, so it is valid only while InitInstance runs,
  // which covers the DoModal call.
  m_pMainWnd = &dialog;
  dialog.m_licenceText = ConvertAgreementText(AgreementText());
  InstallState& state = SharedInstallState();
  state.silentInstall = HasAcceptedLicenseSwitch(m_lpCmdLine);
  // Silent mode starts with the licence already accepted.
  if (state.silentInstall) dialog.m_accepted = true;
  // This hint is only the default: RunInstallNow replaces it with the reason when a silent
  // installation did not start.
  win::SetUnattendedHint(
      win::Format(u"Run \"%ls -AcceptedLicense\" to accept the licence agreement and install without a click.",
                  win::ApplicationTitle()));
  dialog.DoModal();
  ReportInstallation();
  return win::FALSE;
}

}  // namespace qz
