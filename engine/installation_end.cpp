/*
 * Builds the message for a file that could not be written, choosing the disk-full text when the
 * system reported it, and ends the installer's process after showing any message not yet shown.
 */
#include "engine/installation_end.h"

#include "base/file_helpers.h"
#include "platform/base/text.h"
#include "platform/win/runtime.h"

namespace qz {

Failure WriteFailure(std::u16string_view path, win::FileErrorKind error) {
  if (error == win::FileErrorKind::diskFull)
    return {win::Format(u"Trouble writing file \"%ls\".\n%ls", path, kDiskFullText)};
  return {win::Format(u"Trouble writing file \"%ls\".\nThis might be a permission problem curable with fresh reboot.",
                      path)};
}

void EndInstallation(const Failure& failure) {
  if (!failure.message.empty()) ShowMessageText(failure.message);
  win::ExitProcess(0);
}

}  // namespace qz
