// A release sync worked out ahead of time, from the bytes of the two files
// it merges. The merge uses the result only when the files it reads at its
// turn hold exactly these bytes, so the outcome is the one it would have
// worked out itself; everything it writes or shows still happens then.
#pragma once

#include <string>

namespace qz {

struct PreparedMerge {
  std::string installed;  // the installed database's bytes
  std::string shipped;    // the shipped database's bytes
  int year = 0;           // the year in a model library's header; 0 for archives
  std::string output;     // the merged database's bytes

  bool Matches(std::string_view installedBytes, std::string_view shippedBytes, int headerYear) const {
    return year == headerYear && installed == installedBytes && shipped == shippedBytes;
  }
};

}  // namespace qz
