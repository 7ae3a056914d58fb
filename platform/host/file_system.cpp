// What the file layer does alike on every host: moving a File, the checks
// before each transfer, the copy through a buffer and the status questions.
#include <array>
#include <string>
#include <vector>

#include "platform/host/fault_injection.h"
#include "platform/host/file_system.h"
#include "platform/host/machine_internal.h"

namespace win {

// The source's descriptor becomes -1 so its destructor does not close the file it gave away.
File::File(File&& other) noexcept : fd_(other.fd_), sizeAtStart_(other.sizeAtStart_), error_(other.error_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The temporary takes this file's old descriptor and closes it when the block ends, before the
    // fields are overwritten.
    File previous(std::move(*this));  // closed as it goes
    fd_ = other.fd_;
    sizeAtStart_ = other.sizeAtStart_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::BeginTransfer(bool writing) {
  if (fd_ < 0) {
    error_ = FileError{FileErrorKind::invalidFile, 0};
    return false;
  }
  // Reading or writing moves the offset, so the size seen at the open no longer tells where the
  // end is.
  sizeAtStart_ = -1;
  // Each read or write call counts as one operation for the fault injector, checked only after the
  // file is known to be open.
  if (FileErrorKind k = faults::Check(writing ? faults::Op::write : faults::Op::read); k != FileErrorKind::none) {
    error_ = FileError{k, 0};
    return false;
  }
  return true;
}

bool CopyThroughBuffer(File& source, File& destination) {
  std::vector<char> block(64 * 1024);
  for (;;) {
    size_t n = source.Read(block.data(), block.size());
    // A read of 0 bytes is either the end or an error; the source's error tells them apart.
    if (n == 0) return !source.Error();
    if (destination.Write(block.data(), n) != n) return false;
  }
}

std::string_view OpenDetail(OpenMode mode, Share share) {
  // Both sizes rest on createNewReadWrite and denyAll being the last values of their enums.
  constexpr size_t kModes = size_t(OpenMode::createNewReadWrite) + 1, kShares = size_t(Share::denyAll) + 1;
  // Built once, so the returned views point into strings that live as long as the program.
  static const std::array<std::array<std::string, kShares>, kModes> details = [] {
    std::array<std::array<std::string, kShares>, kModes> table;
    for (size_t m = 0; m < kModes; ++m)
      for (size_t s = 0; s < kShares; ++s)
        table[m][s] = std::string(NameOf(OpenMode(m))) + " " + std::string(NameOf(Share(s)));
    return table;
  }();
  return details[size_t(mode)][size_t(share)];
}

bool IsRegularFile(std::u16string_view path) {
  auto s = GetFileStatus(path);
  return s && s->isRegular;
}

bool IsDirectory(std::u16string_view path) {
  auto s = GetFileStatus(path);
  return s && s->isDirectory;
}

}  // namespace win
