// The emulated machine's side of the summary: its host folder, the journal
// of the programs it ran and its registry file.
#include "platform/win/installation_report.h"

#include <string>

#include "platform/base/text.h"
#include "platform/host/machine.h"
#include "platform/win/journal.h"

namespace win {

SystemReport ReportSystem(std::u16string_view installationDirectory) {
  SystemReport report;
  report.location.push_back(Utf8ToWide("The emulated machine is " + MachineRoot() + "; the files are in " +
                                       HostPath(installationDirectory)));
  for (const JournalEntry& e : ReadJournal())
    report.programsRun.push_back(u"ran " + e.program + u" " + e.arguments + u" (exit code " +
                                 Utf8ToWide(std::to_string(e.exitCode)) + u")");
  report.registry.push_back(Utf8ToWide("Registry entries: " + MachineRoot() + "/registry.reg"));
  return report;
}

}  // namespace win
