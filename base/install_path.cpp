/*
 * Joins catalogue paths onto the installation directory and tells fully qualified paths from
 * relative ones, looking only at the first three characters.
 */
#include "base/install_path.h"

namespace qz {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

std::u16string JoinInstallPath(std::u16string_view directory, std::u16string_view relativePath) {
  std::u16string joined(directory);
  if (!joined.empty() && joined.back() != u'\\') joined += u'\\';
  if (!relativePath.empty()) {
    // "C:\d" + "\x" gives "C:\d\x"; ".\" is stripped only under a non-empty directory, so an empty
    // one keeps ".\x" as given.
    if (relativePath[0] == u'\\')
      relativePath.remove_prefix(1);
    else if (!directory.empty() && relativePath.starts_with(u".\\"))
      relativePath.remove_prefix(2);
  }
  joined += relativePath;
  return joined;
}

bool IsFullyQualifiedPath(std::u16string_view path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' && IsSeparator(path[2])) return true;
  // Two separators and then a name; "\\\x" fails.
  return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

}  // namespace qz
