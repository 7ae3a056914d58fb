/*
 * Generates deterministic product trees of made-up files for packing. One seeded splitmix64 Random
 * drives every size and byte, so the same call always writes the same tree, and the order of calls
 * on a shared Random decides which draws each file gets. WriteFile writes each file, creating its
 * folders and optionally making it read-only. TextLike, Incompressible and Program make file
 * contents. WriteDemoTree lays out the small tree, WriteDemoTreeWithLargePrograms rewrites its two
 * main executables at 9 MiB, and WriteFullScaleTree fills a tree to fixed counts and an exact
 * total size. The demo and full-scale writers delete the whole root first.
 */
#include "demo_tree.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace demotree {
namespace fs = std::filesystem;

// Each call advances the state by a fixed step and mixes the result, so one seed always yields the
// same sequence.
uint64_t Random::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void WriteFile(const fs::path& file, const std::string& contents, bool readOnly) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), std::streamsize(contents.size()));
  out.close();
  // The stream is checked only after close so that a failure to open, write or flush is reported.
  if (!out) throw std::runtime_error("cannot write " + file.string());
  // Mode 0444 clears all three write bits, which is what the packer's HasNoWritePermission tests
  // to set readOnly.
  if (readOnly) ::chmod(file.c_str(), 0444);
}

namespace {

// Text that compresses about as well as the product's own files.
std::string TextLike(Random& r, size_t size, const std::string& topic) {
  // Between(0, 13) picks from all fourteen words.
  static const char* const words[] = {"wire", "node", "flag", "symbol", "attribute", "window", "pin",
                                      "text", "rectangle", "line", "circle", "model", "value", "spice"};
  // The header line counts towards size, so the filler only makes up the rest.
  std::string s = "* " + topic + "\r\n";
  while (s.size() < size) {
    s += words[r.Between(0, 13)];
    s += ' ';
    s += std::to_string(r.Between(0, 2048));
    s += ' ';
    s += std::to_string(r.Between(0, 2048));
    // About one word group in four (Between(0, 3) == 0) ends its line with CRLF.
    s += r.Between(0, 3) == 0 ? "\r\n" : " ";
  }
  // The loop can overshoot by up to one word group, and resize cuts the text to exactly size
  // bytes.
  s.resize(size);
  return s;
}

std::string Incompressible(Random& r, size_t size) {
  std::string s(size, '\0');
  // Each Next supplies eight bytes, lowest first, and a short last block uses only the bytes it
  // needs: a size of 1100 takes 137 full blocks and 4 bytes of one more.
  for (size_t i = 0; i < size; i += 8) {
    uint64_t v = r.Next();
    for (size_t k = 0; k < 8 && i + k < size; ++k) s[i + k] = char(v >> (8 * k));
  }
  return s;
}

// A placeholder program: a recognisable header and compressible filler.
std::string Program(Random& r, const std::string& name, size_t size) {
  std::string s = "MZ placeholder for " + name + " of Quenda Zorvel\r\n";
  // The filler is sized so that the header plus the text come to exactly size bytes.
  return s + TextLike(r, size - s.size(), name);
}

// The DLLs get a quarter of programSize, the executables all of it and the help file half: with
// 40000, that is 10000, 40000 and 20000 bytes.
void WriteTopLevel(const fs::path& root, Random& r, size_t programSize) {
  for (const char* dll : {"ASCx64.dll", "ASCx86.dll", "ASYx64.dll", "ASYx86.dll"})
    WriteFile(root / dll, Program(r, dll, programSize / 4));
  for (const char* exe : {"Zorvelx64.exe", "Zorvelx86.exe", "zvrepair.exe", "zvnetconv.exe"})
    WriteFile(root / exe, Program(r, exe, programSize));
  WriteFile(root / "Quenda.chm", TextLike(r, programSize / 2, "help"));
  WriteFile(root / "changelog.txt", TextLike(r, 6000, "changes"));
  WriteFile(root / "license.txt", TextLike(r, 3000, "licence"));
  // The readme is the only fixed file short enough to be stored plain, which WriteFullScaleTree
  // relies on.
  WriteFile(root / "readme.txt", "Quenda Zorvel\r\nRun Zorvelx64.exe or Zorvelx86.exe.\r\n");
}

}  // namespace

void WriteDemoTree(const fs::path& root) {
  fs::remove_all(root);
  // Each later call draws from r in turn, so reordering these calls changes the bytes of every
  // later file.
  Random r(20261210);
  WriteTopLevel(root, r, 40000);
  WriteModelLibraries(root / "lib" / "cmp", r, 120);
  WriteArchiveDatabases(root / "lib" / "cmp", r, 200);
  for (int i = 0; i < 60; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "sym%02d.asy", i);
    // Six symbols ship read-only.
    WriteFile(root / "lib" / "sym" / name, TextLike(r, r.Between(300, 4000), name), i % 10 == 3);
  }
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Part_%02d.sub", i);
    WriteFile(root / "lib" / "sub" / name, TextLike(r, r.Between(500, 9000), name));
  }
  for (int i = 0; i < 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "enciphered%02d.sub", i);
    WriteFile(root / "lib" / "sub" / name, Incompressible(r, r.Between(1100, 6000)));
  }
  static const char* const folders[] = {"Educational", "Applications", "Filters", "Power"};
  for (int i = 0; i < 100; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "example%03d.asc", i);
    // i % 4 spreads the 100 examples over the four folders, 25 in each.
    WriteFile(root / "examples" / folders[i % 4] / name, TextLike(r, r.Between(200, 12000), name));
  }
}

void WriteDemoTreeWithLargePrograms(const fs::path& root, const std::string& program) {
  WriteDemoTree(root);
  // A separate seed keeps the filler block independent of the draws made by WriteDemoTree.
  Random r(9437184);
  // Text that repeats, which packs into a small member.
  const std::string block = TextLike(r, 65536, "large");
  for (const char* exe : {"Zorvelx64.exe", "Zorvelx86.exe"}) {
    std::string large = program.empty() ? "MZ placeholder for " + std::string(exe) + " of Quenda Zorvel\r\n" : program;
    while (large.size() < (size_t(9) << 20)) large += block;
    WriteFile(root / exe, large);
  }
}

void WriteFullScaleTree(const fs::path& root) {
  // Files of at most this many bytes are stored plain by the packer.
  constexpr uint64_t kPlainLimit = 1024;
  constexpr int kFiles = 8592, kSmall = 2742, kIncompressible = 1705;
  constexpr uint64_t kInstalled = 99317150;
  fs::remove_all(root);
  Random r(8592);
  WriteTopLevel(root, r, 2000000);
  WriteModelLibraries(root / "lib" / "cmp", r, 3000);
  WriteArchiveDatabases(root / "lib" / "cmp", r, 3000);
  uint64_t written = 0;
  int count = 0, fixedSmall = 0;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) written += e.file_size(), ++count, fixedSmall += e.file_size() <= kPlainLimit;
  // The fixed files above are compressible apart from the few small enough
  // to be stored plain (the readme); the rest fill the statistics.
  const int small = kSmall - fixedSmall;
  // The compressible share of 4145 (8592 - 2742 - 1705) minus the fixed files that will be
  // compressed.
  const int compressible = kFiles - kSmall - kIncompressible - (count - fixedSmall);
  std::vector<uint64_t> sizes;
  for (int i = 0; i < small; ++i) sizes.push_back(r.Between(180, kPlainLimit));
  for (int i = 0; i < kIncompressible; ++i) sizes.push_back(r.Between(1100, 24000));
  uint64_t fixed = written;
  for (uint64_t s : sizes) fixed += s;
  // Throws if the fixed files plus the small and incompressible ones already reach the installed
  // total.
  if (fixed >= kInstalled) throw std::runtime_error("full-scale sizes overshoot");
  // Sizes vary in pairs around the mean so that the total comes out exact.
  const uint64_t remaining = kInstalled - fixed;
  const uint64_t mean = remaining / uint64_t(compressible);
  // Each pair is mean + d and mean - d, so every pair sums to 2 * mean; since d ≤ mean / 2, no
  // size falls below half the mean.
  for (int i = 0; i < compressible; i += 2) {
    uint64_t d = r.Between(0, mean / 2);
    sizes.push_back(mean + d);
    if (i + 1 < compressible) sizes.push_back(mean - d);
  }
  // With an odd count, the last unpaired size was mean + d; setting it to mean keeps the sum at
  // mean times the count.
  if (compressible % 2) sizes.back() = mean;
  // The division remainder goes to the last file, so the total is exact: with remaining 1003 over
  // 4 files, the mean is 250 and the last file gets 3 more.
  sizes.back() += remaining % uint64_t(compressible);
  for (size_t i = 0; i < sizes.size(); ++i) {
    char name[64];
    // Indices below small go to sym, the next kIncompressible go to sub, and the rest go to
    // examples.
    const char* dir = i < size_t(small) ? "sym" : i < size_t(small + kIncompressible) ? "sub" : "examples";
    // i % 50 spreads the files over fifty subfolders, and every third index (i % 3 == 0) gets
    // .asy.
    std::snprintf(name, sizeof name, "%s/f%02zu/file%05zu.%s", dir, i % 50, i, i % 3 ? "asc" : "asy");
    fs::path file = (std::string(dir) == "examples" ? root : root / "lib") / name;
    std::string contents = i >= size_t(small) && i < size_t(small + kIncompressible)
                               ? Incompressible(r, sizes[i])
                               : TextLike(r, sizes[i], name);
    // Only the first six files, all of them small ones in sym, are made read-only.
    WriteFile(file, contents, i < 6);
  }
}

}  // namespace demotree
