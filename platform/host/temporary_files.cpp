// The C runtime's temporary names, by the same rule on every host: "tmp"
// and the first free number, in TMP when that folder exists, else in the
// root of the current drive, else in the current directory.
#include "platform/host/temporary_files.h"

#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"

namespace win {

std::optional<std::u16string> TmpVariable() {
  std::optional<std::u16string> tmp = GetEnvironmentVariable(u"TMP");
  if (tmp && tmp->size() >= 2 && tmp->front() == u'"' && tmp->back() == u'"') *tmp = tmp->substr(1, tmp->size() - 2);
  return tmp;
}

std::u16string WithTrailingBackslash(std::u16string dir) {
  if (!dir.empty() && dir.back() != u'\\' && dir.back() != u'/') dir += u'\\';
  return dir;
}

std::u16string NumberedTemporaryName(const std::u16string& folder, unsigned number) {
  return folder + u"tmp" + Utf8ToWide(std::to_string(number));
}

std::u16string TemporaryDirectory() {
  if (std::optional<std::u16string> tmp = TmpVariable(); tmp && IsDirectory(*tmp)) return WithTrailingBackslash(*tmp);
  std::u16string root = GetCurrentDirectory().substr(0, 2) + u"\\";
  if (IsDirectory(root)) return root;
  return WithTrailingBackslash(GetCurrentDirectory());
}

File CreateTemporaryFile(std::u16string* name, std::u16string_view directory) {
  std::u16string dir = directory.empty() ? TemporaryDirectory() : WithTrailingBackslash(std::u16string(directory));
  File file;
  std::u16string candidate;
  for (unsigned n = 1; n <= kMaxTemporaryNumber; ++n) {
    candidate = NumberedTemporaryName(dir, n);
    if (NameExists(candidate)) continue;
    file = File::Open(candidate, OpenMode::createNew);
    // A name taken since the test above is skipped; any other failure is final.
    if (file || file.Error().kind != FileErrorKind::alreadyExists) break;
  }
  if (name) *name = candidate;
  return file;
}

}  // namespace win
