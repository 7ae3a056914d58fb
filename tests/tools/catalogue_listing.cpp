// catalogue_listing TREE: prints the payload catalogue compiled into this
// program as `qzpack list TREE` prints the tree's, and checks each entry
// against the tree: its bytes (a gzip member inflated) and its read-only
// mark. Exit status 1 when an entry differs from its file. Built by
// payload_rebuild_test.cpp in a project of its own, over the payload rule
// of the installer's build.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "payload/embedded_catalogue.h"

namespace {

std::string Inflate(const unsigned char* member, uint32_t size, uint32_t expected) {
  std::string out(expected, '\0');
  z_stream zs{};
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return {};
  zs.next_in = const_cast<unsigned char*>(member);
  zs.avail_in = size;
  zs.next_out = reinterpret_cast<unsigned char*>(out.data());
  zs.avail_out = expected;
  const int rc = inflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? out : std::string("(broken member)");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const qz::PayloadCatalogue catalogue = qz::EmbeddedCatalogue();
  unsigned long long installed = 0, stored = 0, members = 0;
  int status = 0;
  for (uint32_t i = 0; i < catalogue.count; ++i) {
    const qz::PayloadEntry& e = catalogue.At(i);
    std::printf("%s\t%u\t%u\t%u\n", e.path, e.size, e.compressedSize, e.readOnly);
    installed += e.size;
    stored += e.compressedSize != 0 ? e.compressedSize : e.size;
    members += e.compressedSize != 0;

    std::string file = std::string(argv[1]) + "/" + (e.path + 2);
    for (char& c : file)
      if (c == '\\') c = '/';
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string content = e.compressedSize != 0 ? Inflate(e.data, e.compressedSize, e.size)
                                                      : std::string(reinterpret_cast<const char*>(e.data), e.size);
    struct stat status_{};
    const bool readOnly = ::stat(file.c_str(), &status_) == 0 && (status_.st_mode & 0222) == 0;
    if (!in || content != bytes || readOnly != (e.readOnly == 1)) {
      std::fprintf(stderr, "differs from the tree: %s\n", e.path);
      status = 1;
    }
  }
  std::printf("total\t%u files\t%llu bytes installed\t%llu bytes stored\t%llu gzip members\n", catalogue.count,
              installed, stored, members);
  return status;
}
