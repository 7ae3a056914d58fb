/*
 * Runs the Install Now command and the steps after the worker finishes. OnInstallNow checks that
 * no product window is open, that elevation and the target folder are acceptable, and whether to
 * update. It then records the choices in the shared InstallState, starts the progress timer and
 * launches InstallWorker on its own thread. OnInstallTimer polls that state every 200 ms, showing
 * its status line until the worker marks the installation done. It then runs
 * RunPostInstallSequence once: links, uninstall information, preview handlers, stamp file, old
 * ProgID removal, uninstall entry and launch, always ending with the dialog closed.
 */
#include "engine/install_driver.h"

#include "base/build_info.h"
#include "base/file_helpers.h"
#include "base/install_path.h"
#include "base/install_state.h"
#include "base/native_processor.h"
#include "desktop/folder_security.h"
#include "desktop/preview_handlers.h"
#include "desktop/privileges.h"
#include "desktop/product_launch.h"
#include "desktop/registry_entries.h"
#include "desktop/shortcuts.h"
#include "desktop/stamp_file.h"
#include "engine/install_worker.h"
#include "engine/installation_end.h"
#include "platform/base/text.h"
#include "platform/dialog/top_level_windows.h"
#include "platform/host/thread.h"
#include "platform/win/message_box.h"
#include "platform/win/runtime.h"

namespace qz {
namespace {

constexpr std::u16string_view kProductTitle = u"Quenda Zorvel";
constexpr int kTitleBuffer = 1023;
constexpr unsigned kCloseStepMs = 500;
// Up to 21 waits of 500 ms, about 10.5 seconds, for each window asked to close.
constexpr int kCloseSteps = 21;
constexpr uintptr_t kProgressTimer = 1;
constexpr unsigned kProgressPeriodMs = 200;
// StartProgressTimer retries SetTimer up to this many times and gives 0 if no attempt returns an
// id.
constexpr int kTimerAttempts = 9999;

// Controls that the overwrite-or-update question disables meanwhile.
constexpr int kQuestionControls[] = {1005, 1001, 1007, 1002, 1003, 1004, 2};

bool IsProductWindow(win::TopLevelWindow window) {
  return IsProductWindowTitle(win::GetTopLevelWindowText(window, kTitleBuffer));
}

// Sends the close message to every product window, waiting for each to
// go; the number of windows asked.
int CloseProductWindows() {
  int asked = 0;
  for (win::TopLevelWindow w = win::GetTopLevelWindow(); w != 0;) {
    std::u16string title = win::GetTopLevelWindowText(w, kTitleBuffer);
    // The next window is taken before the close message, since the window asked may be gone once
    // it has been sent; the wait below also stops as soon as it no longer exists.
    win::TopLevelWindow next = win::GetNextTopLevelWindow(w);
    if (IsProductWindowTitle(title)) {
      win::SendCloseMessage(w);
      ++asked;
      for (int step = 0; step < kCloseSteps && win::IsTopLevelWindow(w); ++step) win::Sleep(kCloseStepMs);
    }
    w = next;
  }
  return asked;
}

bool AnyProductWindowLeft() {
  for (win::TopLevelWindow w = win::GetTopLevelWindow(); w != 0; w = win::GetNextTopLevelWindow(w))
    if (IsProductWindow(w)) return true;
  return false;
}

bool AskYes(const InstallDialog& dialog, std::u16string_view question) {
  return win::MessageBox(dialog.Window(), question, kProductTitle,
                         win::MB_YESNO | win::MB_ICONWARNING | win::MB_DEFBUTTON2) == win::IDYES;
}

bool ConfirmWithoutElevation(const InstallDialog& dialog) {
  // Nothing is asked when UAC is off or the process is elevated. Otherwise both questions, each
  // defaulting to No, must be answered Yes, and the second is asked only after a Yes to the first.
  if (!IsUacEnabled() || IsProcessElevated() != 0) return true;
  return AskYes(dialog,
                u"You have User Account Control(UAC) enabled but did not \"Run As Administrator.\"  You need to restart "
                u"this installer with \"Run As Administrator\"\r\n\r\nIf you want to try to install in a directory you "
                u"have full permissions, press \"YES\" to continue anyway.") &&
         AskYes(dialog, u"Are you really, really sure you want to do that?");
}

// An existing folder that users without administrator rights may change is
// used only when the user says so, before anything is written.
bool ConfirmUserWritableFolder(const InstallDialog& dialog, std::u16string_view directory) {
  if (!OrdinaryUsersMayWrite(directory)) return true;
  return AskYes(dialog, UserWritableFolderWarning(directory) + u"\r\n\r\nInstall there anyway?");
}

std::u16string_view MainExecutableName(int executableChoice) {
  // Choice 0 is the 32-bit executable; every other choice, 2 included, is the 64-bit one.
  return executableChoice == 0 ? u"Zorvelx86.exe" : u"Zorvelx64.exe";
}

// Whether to update: nothing when the user cancelled the question.
std::optional<int> ChooseUpdate(InstallDialog& dialog, const std::u16string& directory, int executableChoice) {
  // No main executable of the chosen kind in the folder means a fresh installation, with no
  // question asked.
  if (!FileExists(JoinInstallPath(directory, MainExecutableName(executableChoice)))) return 0;
  // A silent installation over an existing one always updates.
  if (SharedInstallState().silentInstall) return 1;
  // The listed controls are disabled only while the question is open and are enabled again
  // whatever the answer, cancel included.
  for (int id : kQuestionControls) dialog.EnableControl(id, false);
  std::optional<bool> update = dialog.AskOverwriteOrUpdate();
  for (int id : kQuestionControls) dialog.EnableControl(id, true);
  if (!update) return std::nullopt;
  return *update ? 1 : 0;
}

uintptr_t StartProgressTimer(InstallDialog& dialog) {
  for (int attempt = 0; attempt < kTimerAttempts; ++attempt)
    if (uintptr_t id = dialog.SetTimer(kProgressTimer, kProgressPeriodMs)) return id;
  return 0;
}

struct LinkPaths {
  std::u16string desktop, desktopX86, startMenu, startMenuX86;
};

constexpr std::u16string_view kLinkName = u"Quenda Zorvel";
constexpr std::u16string_view kDescription = u"Vossdyne's Quenda Zorvel";
constexpr std::u16string_view kX86LinkName = u"Quenda Zorvel(x86)";
constexpr std::u16string_view kX86Description = u"Vossdyne's Quenda Zorvel(x86)";

// The Desktop and Start Menu links; false when a main link failed, which
// ends the sequence.
bool MakeLinks(int executableChoice, LinkPaths& paths) {
  const std::u16string_view baseName = executableChoice != 0 ? u"Zorvelx64" : u"Zorvelx86";
  // The extra (x86) links are made only for choice 2 on 64-bit Windows. Their failures are shown
  // but do not end the sequence.
  const bool x86Links = IsNative64BitWindows() && executableChoice == 2;
  LinkOutcome desktop = MakeDesktopLink(baseName, kLinkName, kDescription);
  paths.desktop = desktop.linkPath;
  if (!ShowAnyFailure(desktop.status)) return false;
  if (x86Links) {
    LinkOutcome x86 = MakeDesktopLink(u"Zorvelx86", kX86LinkName, kX86Description);
    paths.desktopX86 = x86.linkPath;
    ShowAnyFailure(x86.status);
  }
  LinkOutcome startMenu = MakeStartMenuLink(baseName, kLinkName, kDescription);
  paths.startMenu = startMenu.linkPath;
  if (!ShowAnyFailure(startMenu.status)) return false;
  if (x86Links) {
    LinkOutcome x86 = MakeStartMenuLink(u"Zorvelx86", kX86LinkName, kX86Description);
    paths.startMenuX86 = x86.linkPath;
    ShowAnyFailure(x86.status);
  }
  return true;
}

}  // namespace

// Trailing line breaks are stripped, so "Merging: .\lib\cmp\standard.cap.gz" followed by a newline
// shows without it, and a text of only CR LF becomes empty.
std::u16string StatusLine(std::u16string_view statusText) {
  while (!statusText.empty() && (statusText.back() == u'\n' || statusText.back() == u'\r')) statusText.remove_suffix(1);
  return std::u16string(statusText);
}

bool IsProductWindowTitle(std::u16string_view title) {
  // "Quenda Zorvel" and "Quenda Zorvel - draft" match. "Quenda Zorvel Installer" and "Quenda
  // Zorvel(x86)" do not, their rest being neither empty nor starting with " -".
  if (title.empty() || title == u"Quenda Zorvel Installer" || !title.starts_with(kProductTitle)) return false;
  std::u16string_view rest = title.substr(kProductTitle.size());
  return rest.empty() || rest.starts_with(u" -");
}

InstallStart OnInstallNow(InstallDialog& dialog) {
  // Reads the controls into the dialog's data before the chosen version and directory are used.
  dialog.ExchangeData(true);
  if (CloseProductWindows() > 0) {
    // A last pause before the check, so that a window still closing is not counted as left open.
    win::Sleep(kCloseStepMs);
    if (AnyProductWindowLeft()) {
      ShowMessage(u"Please close all other windows named\r\n     \"Quenda Zorvel\" before installing.");
      return InstallStart::productWindowOpen;
    }
  }
  if (!ConfirmWithoutElevation(dialog)) return InstallStart::notElevated;
  InstallState& state = SharedInstallState();
  const int executableChoice = dialog.SelectedVersion();
  state.executableChoice = executableChoice;
  const std::u16string directory = dialog.DirectoryText();
  // A directory relative to the current one (or to the current drive) would
  // put the product wherever the installer was started from, with links and
  // an uninstall entry that lead nowhere: it is not made at all.
  const bool fullyQualified = IsFullyQualifiedPath(directory);
  // Taken before the folder is made, so the writable-folder question is asked only of folders that
  // existed before, not of one just created with the installation's own security.
  const bool existed = fullyQualified && DirectoryExists(directory);
  int attempts = 0;
  if (fullyQualified) CreateDirectoryTree(directory, attempts, NewInstallationFolderSecurity(directory));
  if (!fullyQualified || !DirectoryExists(directory)) {
    win::MessageBox(dialog.Window(),
                    win::Format(u"Could not create directory \"%ls\"\nPlease choose another location", directory),
                    u"Directory Not Found", win::MB_OK | win::MB_ICONWARNING | win::MB_TOPMOST);
    return InstallStart::directoryNotCreated;
  }
  if (existed && !ConfirmUserWritableFolder(dialog, directory)) return InstallStart::userWritableFolder;
  // Reset first, so that a cancelled question leaves the fresh-install value.
  state.updateInstall = 0;
  std::optional<int> update = ChooseUpdate(dialog, directory, executableChoice);
  if (!update) return InstallStart::cancelled;
  state.updateInstall = *update;
  state.targetDirectory = directory;
  // Everything the worker reads is set, and the done flag cleared, before its thread starts, so
  // the first tick cannot see an earlier run's done flag.
  state.SetInstallDone(false);
  dialog.SetInstalling(true);
  dialog.ExchangeData(false);
  dialog.SetTimerId(StartProgressTimer(dialog));
  // A thread that cannot be started ends the installer as out of memory.
  if (!win::BeginThread(InstallWorker, nullptr)) win::ExitOutOfMemory();
  return InstallStart::started;
}

void OnInstallTimer(InstallDialog& dialog, uintptr_t timerId) {
  InstallState& state = SharedInstallState();
  if (!state.InstallDone()) {
    dialog.ShowStatusNow(StatusLine(state.StatusText()));
    return;
  }
  dialog.SetInstalling(false);
  dialog.ClearStatusText();
  dialog.ExchangeData(false);
  dialog.RepaintNow();
  // The timer is stopped before the post-install sequence, so ticks that arrive while its message
  // boxes are open cannot start the sequence a second time.
  dialog.KillTimer(timerId);
  dialog.SetTimerId(0);
  RunPostInstallSequence(dialog);
}

void RunPostInstallSequence(InstallDialog& dialog) {
  InstallState& state = SharedInstallState();
  const std::u16string mainExecutable =
      JoinInstallPath(state.targetDirectory, MainExecutableName(state.executableChoice));
  LinkPaths links;
  // Without the main executable, or when a main link failed, nothing is registered and the dialog
  // just closes.
  if (FileExists(mainExecutable) && MakeLinks(state.executableChoice, links)) {
    WriteUninstallInfo(links.startMenu, links.startMenuX86, links.desktop, links.desktopX86);
    RegisterPreviewHandlers();
    WriteStampFile(JoinInstallPath(state.targetDirectory, u"stamp.bin"));
    if (!state.silentInstall)
      ShowMessageText(state.updateInstall != 0 ? u"Quenda Zorvel has been successfully updated"
                                               : u"Quenda Zorvel has been successfully installed");
    RemoveOldProgIds();
    // The estimated size is the catalogue's installed bytes for the chosen executable, rounded up
    // to KiB, and the date is today's local date as YYYYMMDD.
    RegisterUninstallEntry(mainExecutable, {.version = ProductVersion(),
                                            .installLocation = state.targetDirectory,
                                            .estimatedSizeKiB = SizeInKiB(InstalledBytes(ActiveCatalogue(),
                                                                                         state.executableChoice)),
                                            .installDate = InstallDateText(win::GetLocalTime())});
    // Launch is skipped when the installation is silent. When the launch hands the product to a
    // basic user, the installation is ended here.
    if (!state.silentInstall && LaunchProduct(mainExecutable) == ProductLaunch::handedToBasicUser) EndInstallation();
  }
  dialog.CloseWithOk();
}

}  // namespace qz
