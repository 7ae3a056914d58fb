// The few host files of the native build: the fault injector's trace.
#include <fcntl.h>
#include <io.h>

#include "platform/base/text.h"
#include "platform/host/host_file.h"
#include "platform/base/windows_api.h"

namespace win::host {

AppendOnlyFile::AppendOnlyFile(const char* path) {
  std::wstring wide = native::WideString(Utf8ToWide(path));
  descriptor_ = ::_wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY, 0644);
}

void AppendOnlyFile::Append(std::string_view text) const {
  if (descriptor_ >= 0) [[maybe_unused]] int written = ::_write(descriptor_, text.data(), unsigned(text.size()));
}

}  // namespace win::host
