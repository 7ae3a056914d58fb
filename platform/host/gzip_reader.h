// zlib's gzip-file reader opened on a path of the emulated machine.
#pragma once

#include <zlib.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

class GzipReader {
 public:
  GzipReader() = default;
  GzipReader(GzipReader&& other) noexcept;
  GzipReader& operator=(GzipReader&& other) noexcept;
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;
  ~GzipReader();

  // gzopen for reading; a failed open leaves the reader closed.
  [[nodiscard]] static GzipReader Open(std::u16string_view path);

  bool IsOpen() const { return file_ != nullptr; }
  explicit operator bool() const { return IsOpen(); }

  // gzread: the decompressed bytes read, 0 at the end of the data, negative on an error.
  int Read(void* buffer, unsigned size);
  // The file's bytes as they are stored, not decompressed, when it holds at
  // most maxBytes; empty when it holds more. Counts as one read, and a failed
  // one gives nothing, ErrorText telling why, as after Read. Read still
  // starts at the beginning of the file afterwards.
  std::optional<std::vector<unsigned char>> ReadStoredBytes(size_t maxBytes);
  // gzerror, naming the file by its Windows path: "<path>: <zlib's description>".
  std::u16string ErrorText() const;
  // gzclose; false when it reports an error.
  bool Close();

 private:
  gzFile file_ = nullptr;
  int descriptor_ = -1;  // the file's, owned by file_
  std::u16string path_;
  std::u16string injectedError_;
};

}  // namespace win
