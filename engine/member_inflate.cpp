#include "engine/member_inflate.h"

#include <zlib.h>

#if QZ_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <new>

namespace qz {

unsigned char* MemberBuffer::Reserve(size_t size) {
  if (size > capacity_ || !data_) {
    data_ = std::make_unique_for_overwrite<unsigned char[]>(size == 0 ? 1 : size);
    capacity_ = size;
  }
  size_ = 0;
  return data_.get();
}

namespace {

constexpr unsigned char kHeaderCrcFlag = 0x02;
constexpr size_t kGzipFrameBytes = 18;  // the smallest header and the trailer

}  // namespace

bool InflateWholeMember(std::span<const unsigned char> member, MemberBuffer& out) {
  if (member.size() < kGzipFrameBytes || (member[3] & kHeaderCrcFlag) != 0) return false;
  // The trailer's length, which libdeflate checks, bounds the output.
  const unsigned char* trailer = member.data() + member.size() - 4;
  const size_t size = size_t(trailer[0]) | (size_t(trailer[1]) << 8) | (size_t(trailer[2]) << 16) |
                      (size_t(trailer[3]) << 24);
  if (size > kMaxInflatedMember) return false;
#if QZ_HAVE_LIBDEFLATE
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (!decompressor) throw std::bad_alloc();
  size_t used = 0, produced = 0;
  libdeflate_result rc = libdeflate_gzip_decompress_ex(decompressor, member.data(), member.size(), out.Reserve(size),
                                                      size, &used, &produced);
  libdeflate_free_decompressor(decompressor);
  if (rc != LIBDEFLATE_SUCCESS || used != member.size() || produced != size) return false;
  out.SetSize(produced);
  return true;
#else
  // Without libdeflate every member goes through zlib's reader.
  (void)out;
  return false;
#endif
}

struct MemberInflater::State {
  z_stream stream{};
  bool ready = false;
#if QZ_HAVE_LIBDEFLATE
  libdeflate_decompressor* fast = nullptr;
#endif
};

MemberInflater::MemberInflater() : state_(std::make_unique<State>()) {
  // 16 + window bits: a gzip wrapper, the one zlib's file reader decodes.
  int rc = inflateInit2(&state_->stream, 16 + MAX_WBITS);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  state_->ready = rc == Z_OK;
#if QZ_HAVE_LIBDEFLATE
  state_->fast = libdeflate_alloc_decompressor();
  if (!state_->fast) {
    if (state_->ready) inflateEnd(&state_->stream);
    throw std::bad_alloc();
  }
#endif
}

MemberInflater::~MemberInflater() {
  if (state_->ready) inflateEnd(&state_->stream);
#if QZ_HAVE_LIBDEFLATE
  libdeflate_free_decompressor(state_->fast);
#endif
}

bool MemberInflater::Inflate(const PayloadEntry& entry, MemberBuffer& out) {
  if (entry.compressedSize == 0 || entry.size > kMaxInflatedMember) return false;
#if QZ_HAVE_LIBDEFLATE
  // libdeflate decodes a whole member about twice as fast as zlib and checks
  // its CRC-32 and length as zlib does, but skips a header CRC without
  // checking it: such members are left to zlib.
  if (entry.compressedSize < 4 || (entry.data[3] & kHeaderCrcFlag) == 0) {
    size_t used = 0, produced = 0;
    unsigned char* bytes = out.Reserve(entry.size);
    libdeflate_result rc = libdeflate_gzip_decompress_ex(state_->fast, entry.data, entry.compressedSize, bytes,
                                                        entry.size, &used, &produced);
    if (rc != LIBDEFLATE_SUCCESS || used != entry.compressedSize) return false;
    out.SetSize(produced);
    return true;
  }
#endif
  return InflateWithZlib(entry, out);
}

bool MemberInflater::InflateWithZlib(const PayloadEntry& entry, MemberBuffer& out) {
  if (!state_->ready) return false;
  z_stream& zs = state_->stream;
  if (inflateReset(&zs) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(entry.data);
  zs.avail_in = entry.compressedSize;
  zs.next_out = out.Reserve(entry.size);
  zs.avail_out = entry.size;
  int rc = inflate(&zs, Z_FINISH);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  // The member must end the stored bytes: a second member or trailing bytes
  // are the file reader's to judge.
  if (rc != Z_STREAM_END || zs.avail_in != 0) return false;
  out.SetSize(entry.size - zs.avail_out);
  return true;
}

}  // namespace qz
