// On Windows the installation directory is where the user sees it, the
// system keeps no journal of the programs it ran, and the registry is read
// with the system's own tools: the summary has nothing to add.
#include "platform/win/installation_report.h"

namespace win {

SystemReport ReportSystem(std::u16string_view) { return {}; }

}  // namespace win
