// The installation driver's two entries into the main dialog: Install Now
// (the button, or the end of the silent countdown) and the ticks of the
// dialog's timer once no countdown runs.
#pragma once

#include <string>
#include <string_view>

#include "engine/install_driver.h"
#include "platform/dialog/window.h"

namespace qz {

class CSetUpDlg;

// Starts the installation from the dialog's choices. In silent mode an
// installation that did not start says why on the console (the framework's
// unattended hint).
void RunInstallNow(CSetUpDlg& dialog);

// What the console says when the installation that the AcceptedLicense
// switch asked for stopped before it started.
std::u16string SilentStopHint(InstallStart start, std::u16string_view directory);

// A tick of the dialog's own timer outside the countdown: shows the
// worker's status and, once the worker is done, ends the dialog.
void OnInstallTimer(CSetUpDlg& dialog, win::UINT_PTR timerId);

}  // namespace qz
