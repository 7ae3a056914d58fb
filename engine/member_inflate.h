// Decompression of a stored gzip member straight from the payload, for the
// entries that the worker writes to their destination in one write.
//
// Only a member that is exactly one whole gzip member, ends where the
// stored bytes end, passes its CRC-32 and length checks and decompresses to
// no more than the entry's size is taken. Anything else (damaged data, a
// second member, bytes after the member, more bytes than the entry says) is
// declined, and the caller writes the member through the file the way
// WriteEntryFile does, so that zlib's reader decides what lands at the
// destination and which message goes with it.
//
// Members are decoded with libdeflate, or zlib where libdeflate would not
// check the same (a header CRC). libdeflate's decoder is a little more
// lenient than zlib's about malformed code tables (more than 286 length or
// 30 distance codes, an incomplete code-length code); a member built that
// way would still need a matching CRC-32 and length to be taken, and no
// deflate encoder writes one.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "engine/payload_entry.h"

namespace qz {

// Members above this size are declined, so that one member never holds
// more memory than this while it waits to be written.
inline constexpr size_t kMaxInflatedMember = size_t(8) << 20;

// A block of bytes that is reused from member to member; its contents are
// left uninitialised until a member is decompressed into it.
class MemberBuffer {
 public:
  unsigned char* Reserve(size_t size);
  std::span<const unsigned char> Bytes() const { return {data_.get(), size_}; }
  void SetSize(size_t size) { size_ = size; }
  size_t Capacity() const { return capacity_; }

 private:
  std::unique_ptr<unsigned char[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// Decompresses bytes that hold exactly one whole gzip member, the way
// MemberInflater::Inflate takes a stored member: false (the buffer's
// contents undefined) for anything it declines, a member with a header CRC
// or of more than kMaxInflatedMember bytes included, which are then zlib's
// file reader's to decode.
bool InflateWholeMember(std::span<const unsigned char> member, MemberBuffer& out);

// One decompressor, reused for many members; not shared between threads.
class MemberInflater {
 public:
  MemberInflater();
  ~MemberInflater();
  MemberInflater(const MemberInflater&) = delete;
  MemberInflater& operator=(const MemberInflater&) = delete;

  // Decompresses the entry's gzip member into the buffer. False when the
  // member is declined (see above) or the entry is stored plain; the
  // buffer's contents are then undefined.
  bool Inflate(const PayloadEntry& entry, MemberBuffer& out);

 private:
  bool InflateWithZlib(const PayloadEntry& entry, MemberBuffer& out);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qz
