// qzdemotree: writes the demo product tree (or, with --large-programs, the
// same with main executables of 9 MiB, made of PROGRAM when given; with
// --full-scale, the full-scale tree of the benchmarks) into a folder; with
// --user-databases,
// the eight component databases as a user's own would be, for update runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "demo_tree.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qzdemotree OUTDIR\n"
               "       qzdemotree --large-programs OUTDIR [PROGRAM]\n"
               "       qzdemotree --full-scale OUTDIR\n"
               "       qzdemotree --user-databases CMPDIR COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 2 && argv[1][0] != '-') {
      demotree::WriteDemoTree(argv[1]);
    } else if ((argc == 3 || argc == 4) && !std::strcmp(argv[1], "--large-programs")) {
      std::string program;
      if (argc == 4) {
        std::ifstream in(argv[3], std::ios::binary);
        program.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) throw std::runtime_error(std::string("cannot read ") + argv[3]);
        if (program.empty()) throw std::runtime_error(std::string("empty program ") + argv[3]);
      }
      demotree::WriteDemoTreeWithLargePrograms(argv[2], program);
    } else if (argc == 3 && !std::strcmp(argv[1], "--full-scale")) {
      demotree::WriteFullScaleTree(argv[2]);
    } else if (argc == 4 && !std::strcmp(argv[1], "--user-databases")) {
      int count = std::atoi(argv[3]);
      if (count <= 0) return Usage();
      // Another seed than the product's: the names overlap only in part.
      demotree::Random r(4711);
      demotree::WriteModelLibraries(argv[2], r, count);
      demotree::WriteArchiveDatabases(argv[2], r, count);
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qzdemotree: %s\n", e.what());
    return 1;
  }
  return 0;
}
