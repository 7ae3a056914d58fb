// qzpack: packs a product tree into the installer's payload catalogue.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "manifest.h"
#include "packer.h"

namespace {

// The help goes to standard output when it was asked for (status 0) and to standard error
// otherwise; status becomes the exit code.
int Usage(int status) {
  std::fprintf(status ? stderr : stdout,
               "usage: qzpack list DIR\n"
               "       qzpack generate DIR OUTDIR\n"
               "       qzpack manifest DIR FILE\n"
               "\n"
               "list      prints the catalogue of the product tree DIR in walk order:\n"
               "          path, size, compressedSize and readOnly separated by tabs,\n"
               "          then a line of totals.\n"
               "generate  writes the sources that compile the catalogue of DIR into the\n"
               "          installer (payload_catalogue.cpp, payload_data.S, payload_data.bin)\n"
               "          into OUTDIR.\n"
               "manifest  writes what the catalogue of DIR depends on (each file's SHA-256,\n"
               "          read-only mark, size and path) to FILE, unless FILE holds it\n"
               "          already: a build packs again when FILE changes.\n"
               "\n"
               "A tree must hold the main executables Zorvelx64.exe and Zorvelx86.exe;\n"
               "each of the eight component databases (lib\\cmp\\standard.*) that it\n"
               "lacks is named in a warning.\n");
  return status;
}

// The tree packed once it has passed the checks of a product tree; the
// warnings go to standard error.
std::vector<qzpack::PackedEntry> PackProduct(const char* dir) {
  // ListTree throws for a tree that cannot be packed, and CheckProductFiles throws when a main
  // executable is missing, so the warnings print before any file is compressed.
  std::vector<qzpack::PackedEntry> entries = qzpack::ListTree(dir);
  for (const std::string& warning : qzpack::CheckProductFiles(entries))
    std::fprintf(stderr, "qzpack: warning: %s\n", warning.c_str());
  // This fills in place each entry's size, compressedSize, stored bytes and checkValue.
  qzpack::StoreEntries(entries);
  return entries;
}

int List(const char* dir) {
  auto entries = PackProduct(dir);
  unsigned long long installed = 0, stored = 0, members = 0;
  for (const auto& e : entries) {
    std::printf("%s\t%u\t%u\t%u\n", e.path.c_str(), e.size, e.compressedSize, e.readOnly);
    installed += e.size;
    stored += e.stored.size();
    // A compressedSize of zero marks an entry stored plain, so only compressed entries count as
    // gzip members.
    members += e.compressedSize != 0;
  }
  std::printf("total\t%zu files\t%llu bytes installed\t%llu bytes stored\t%llu gzip members\n", entries.size(),
              installed, stored, members);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is checked before anything else, whatever other arguments follow.
  if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) return Usage(0);
  try {
    if (argc == 3 && !std::strcmp(argv[1], "list")) return List(argv[2]);
    if (argc == 4 && !std::strcmp(argv[1], "generate")) {
      qzpack::WriteGeneratedSources(PackProduct(argv[2]), argv[3]);
      return 0;
    }
    if (argc == 4 && !std::strcmp(argv[1], "manifest")) {
      // Whether the manifest was rewritten or already current, the exit status is 0.
      qzpack::WriteManifest(argv[2], argv[3]);
      return 0;
    }
  } catch (const std::exception& e) {
    // A PackError or any other standard exception ends with its message and status 1; an argument
    // count that matches no command falls through to the usage text with status 2.
    std::fprintf(stderr, "qzpack: %s\n", e.what());
    return 1;
  }
  return Usage(2);
}
