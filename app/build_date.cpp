// The build's own date and time, from what the build stamps into the program.
#include "app/setup_app.h"
#include "base/build_info.h"

namespace qz {

std::u16string CompiledBuildDateLine() { return BuildDateLine(BuildDateText(), BuildTimeText()); }

}  // namespace qz
