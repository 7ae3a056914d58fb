#include "engine/member_inflate.h"

#include <zlib.h>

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

struct MemberInflater::State {
  z_stream stream{};
  bool ready = false;
};

MemberInflater::MemberInflater() : state_(std::make_unique<State>()) {
  // 16 + window bits: a gzip wrapper, the one zlib's file reader decodes.
  int rc = inflateInit2(&state_->stream, 16 + MAX_WBITS);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  state_->ready = rc == Z_OK;
}

MemberInflater::~MemberInflater() {
  if (state_->ready) inflateEnd(&state_->stream);
}

bool MemberInflater::Inflate(const PayloadEntry& entry, MemberBuffer& out) {
  if (entry.compressedSize == 0 || entry.size > kMaxInflatedMember || !state_->ready) return false;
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
