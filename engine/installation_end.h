// The installer's process ends early in two places only: the worker, when an
// entry cannot be written and the installation cannot go on, and the driver,
// once the product has been handed to the basic user. Both end here.
#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/base/file_error.h"

namespace qz {

// The failure of a file that could not be opened or written whole; the
// system's error says whether the disk is full.
Failure WriteFailure(std::u16string_view path, win::FileErrorKind error = win::FileErrorKind::none);

// Shows the failure's message (none when it is empty: it has been shown
// already), then ends the process with exit status 0.
[[noreturn]] void EndInstallation(const Failure& failure = {});

}  // namespace qz
