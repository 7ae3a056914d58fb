// The emulated machine loads no DLLs: it remembers what the program asked
// for, as the Windows build's search would be.
#include "platform/win/dll_search.h"

#include <atomic>

namespace win {
namespace {

std::atomic<DllSearch> gSearch{DllSearch::unrestricted};

}  // namespace

DllSearch RestrictDllSearchToSystemFolder() {
  gSearch = DllSearch::systemFolderOnly;
  return gSearch;
}

DllSearch CurrentDllSearch() { return gSearch; }

}  // namespace win
