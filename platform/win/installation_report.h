// What the console's summary of an installation says of the system it ran
// on, beyond the files and links of the installation itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

struct SystemReport {
  // Where the installation directory lies for someone looking from outside.
  std::vector<std::u16string> location;
  // The system programs that ran and the programs started, one line each.
  std::vector<std::u16string> programsRun;
  // Where the registry's entries can be read.
  std::vector<std::u16string> registry;
};

SystemReport ReportSystem(std::u16string_view installationDirectory);

}  // namespace win
