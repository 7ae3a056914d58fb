/*
 * Tests qzpack both as a library, through PackTree, ChooseStoredForm, PathLess and
 * ComponentDatabases, and as the program at QZPACK_PATH run in a child process. PackerTree gives
 * each test a new temporary folder as the tree root, and Put writes files below it by relative
 * path. Entries come back with paths like ".\\lib\\a.txt", sorted with ASCII letters folded to
 * lower case. The library tests cover ordering, the choice between plain and gzip storage, and
 * what is refused; the program tests cover the list, generate and manifest commands with their
 * exit status and stderr. PackerCommand first runs one good generate, so each failed run after it
 * can be checked to leave that output as it was.
 */
#include "packer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "engine/database_kinds.h"
#include "platform/base/text.h"
#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_machine.h"

namespace {
namespace fs = std::filesystem;

class PackerTree : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("qz-tree");
    root_ = folder_->Path();
  }
  void TearDown() override { folder_.reset(); }
  void Put(const std::string& rel, const std::string& contents) { qztest::WriteHostFile((root_ / rel).string(), contents); }
  std::optional<qztest::TempDir> folder_;
  fs::path root_;
};

// 16 + MAX_WBITS asks zlib for a gzip wrapper. The output buffer is 1 MiB and is cut back to what
// was written; the whole member must finish in this single call, or the expectation fails.
std::string Inflate(const std::vector<unsigned char>& member) {
  z_stream zs{};
  inflateInit2(&zs, 16 + MAX_WBITS);
  std::string out(1 << 20, '\0');
  zs.next_in = const_cast<Bytef*>(member.data());
  zs.avail_in = uInt(member.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(out.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

// Folding puts '_' (0x5F) before 'a' (0x61), so "_x.txt" precedes "A.txt", although a raw 'A'
// (0x41) would sort first. "A.txt" precedes "ASCx64.dll" because '.' is below 's', and
// "lib\\a.txt" precedes "lib\\Z.txt" because 'Z' compares as 'z'.
TEST_F(PackerTree, OrderFoldsAsciiLettersToLowerCase) {
  for (const char* f : {"b.txt", "A.txt", "_x.txt", "lib/Z.txt", "lib/a.txt", "Zorvelx64.exe", "ASCx64.dll"}) Put(f, "x");
  std::vector<std::string> paths;
  for (const auto& e : qzpack::PackTree(root_)) paths.push_back(e.path);
  EXPECT_EQ(paths, (std::vector<std::string>{".\\_x.txt", ".\\A.txt", ".\\ASCx64.dll", ".\\b.txt", ".\\lib\\a.txt",
                                             ".\\lib\\Z.txt", ".\\Zorvelx64.exe"}));
}

// In walk order the entries are big, random, ro, small. 1025 repeated bytes are stored as a gzip
// member while 1024 stay plain; 3000 pseudo-random bytes stay plain because their member is not
// smaller; mode 0444 gives readOnly 1.
TEST_F(PackerTree, StoredFormRule) {
  std::string random(3000, '\0');
  // A fixed seed for a shift-and-xor generator, so the same bytes are written on every run.
  uint32_t x = 2463534242u;
  for (char& c : random) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = char(x >> 24);
  }
  Put("small.txt", std::string(1024, 'a'));
  Put("big.txt", std::string(1025, 'a'));
  Put("random.bin", random);
  Put("ro.asy", std::string(50, 'r'));
  ::chmod((root_ / "ro.asy").c_str(), 0444);
  auto entries = qzpack::PackTree(root_);
  ASSERT_EQ(entries.size(), 4u);
  const auto& big = entries[0];
  EXPECT_EQ(big.path, ".\\big.txt");
  EXPECT_NE(big.compressedSize, 0u);
  EXPECT_EQ(Inflate(big.stored), std::string(1025, 'a'));
  // The member's first ten bytes must be exactly these.
  const unsigned char header[] = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0x0B};
  EXPECT_TRUE(std::equal(header, header + 10, big.stored.begin()));
  EXPECT_EQ(entries[1].compressedSize, 0u);  // random.bin: the member would not be smaller
  EXPECT_EQ(entries[1].stored.size(), 3000u);
  EXPECT_EQ(entries[2].readOnly, 1u);
  EXPECT_EQ(entries[3].compressedSize, 0u);  // small.txt: 1024 bytes stay plain
  EXPECT_EQ(entries[3].readOnly, 0u);
}

// The tree is compressed on several threads; each entry still holds the
// very form that packing its file alone gives, in walk order.
TEST_F(PackerTree, EveryEntryHoldsItsOwnFilesStoredForm) {
  // 120 files spread over d0 to d4, with sizes 200 + 97·i, from 200 to 11743 bytes. Every seventh
  // file (i = 0, 7, 14, …) gets pseudo-random bytes; the rest draw from eight letters and compress
  // well.
  std::map<std::string, std::string> files;
  uint32_t x = 88172645u;
  for (int i = 0; i < 120; ++i) {
    std::string content;
    const size_t size = 200 + size_t(i) * 97;
    while (content.size() < size) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      content += i % 7 == 0 ? char(x >> 24) : "abcdefgh"[x % 8];
    }
    const std::string name = "d" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".txt";
    Put(name, content);
    files[name] = content;
  }
  auto entries = qzpack::PackTree(root_);
  ASSERT_EQ(entries.size(), files.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const qzpack::PackedEntry& e = entries[i];
    SCOPED_TRACE(e.path);
    // Each entry must sort after the one before it under PathLess, and must equal what
    // ChooseStoredForm makes of its file's bytes alone, the check value included.
    if (i > 0) {
      EXPECT_TRUE(qzpack::PathLess(entries[i - 1].path, e.path));
    }
    // Dropping ".\\" and turning backslashes into '/' gives the key under which the file was
    // recorded.
    std::string name = e.path.substr(2);
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string& content = files.at(name);
    qzpack::PackedEntry alone;
    qzpack::ChooseStoredForm(alone, std::vector<unsigned char>(content.begin(), content.end()));
    EXPECT_EQ(e.stored, alone.stored);
    EXPECT_EQ(e.compressedSize, alone.compressedSize);
    EXPECT_EQ(e.size, alone.size);
    EXPECT_EQ(e.checkValue, alone.checkValue);
  }
}

// Each case must make PackTree throw a PackError whose message contains the case's text;
// acceptance is a failure.
TEST_F(PackerTree, RefusesWhatTheInstallerCannotCarry) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string message;
  } cases[] = {
      {{{"empty.txt", ""}}, "empty file"},
      {{{"a.txt", "1"}, {"A.TXT", "2"}}, "differ only in letter case"},
      {{{"caf\xc3\xa9.txt", "x"}}, "not printable ASCII"},
      {{{std::string(1010, 'n'), "x"}}, "path longer than"},
      {{}, "no files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // remove_all deletes the root itself. It is made again so that the "no files" case, which
    // writes nothing, still has an existing empty tree.
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const auto& [name, contents] : c.files) {
      // Stands for the long name: five components of 200 'd's, each followed by '/', and then
      // "f.txt" make a relative path of 1010 characters with no component over 200.
      if (name.size() > 255) {
        // Deep enough to exceed the limit while each component stays legal.
        std::string deep;
        for (int i = 0; i < 5; ++i) deep += std::string(200, 'd') + "/";
        Put(deep + "f.txt", contents);
      } else {
        Put(name, contents);
      }
    }
    try {
      qzpack::PackTree(root_);
      ADD_FAILURE() << "accepted";
    } catch (const qzpack::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Installed bytes total 5 + 2000 + 4 + 4 = 2013. The 5-byte a.txt is listed with compressed size
// 0, as it stays plain, and read-only 0. The root is given with a trailing '/', and a root that
// does not exist must give a nonzero status.
TEST_F(PackerTree, ListCommandPrintsTabsAndTotals) {
  Put("a.txt", "hello");
  Put("sub/b.txt", std::string(2000, 'b'));
  Put("Zorvelx64.exe", "MZ64");
  Put("Zorvelx86.exe", "MZ86");
  qztest::ProcessResult run = qztest::RunProcess({.argv = {QZPACK_PATH, "list", root_.string() + "/"}});
  ASSERT_TRUE(run.Exited(0)) << run.Describe() << "\n" << run.err;
  const std::string& listing = run.out;
  EXPECT_NE(listing.find(".\\a.txt\t5\t0\t0\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("total\t4 files\t2013 bytes installed"), std::string::npos) << listing;
  EXPECT_NE(qztest::RunProcess({.argv = {QZPACK_PATH, "list", "/nonexistent"}}).exitCode, 0);
}

// qzpack's list of the product's databases is the installer's own.
TEST(ProductFiles, TheDatabasesAreThoseThatAnUpdateMerges) {
  std::vector<std::string> packer, installer;
  // The vectors are compared in order, so the two lists must agree in sequence as well as in
  // content.
  for (const qzpack::ProductFile& file : qzpack::ComponentDatabases()) packer.push_back(file.path);
  for (const qz::DatabaseKind& kind : qz::DatabaseKinds()) installer.push_back(win::WideToUtf8(kind.path));
  EXPECT_EQ(packer, installer);
}

// A product tree lacking the main executables is refused, naming each;
// each missing database is named in a warning, and the tree is packed.
TEST_F(PackerTree, ProductChecksRefuseATreeWithoutTheMainExecutablesAndWarnOfMissingDatabases) {
  const std::vector<std::string> databases = {"standard.bjt", "standard.mos", "standard.jft", "standard.dio",
                                              "standard.cap", "standard.res", "standard.ind", "standard.bead"};
  // Each case runs both list and generate with the same expectations: a missing main executable
  // means status 1, while each missing database only adds a warning and status stays 0.
  struct Case {
    const char* what;
    std::vector<std::string> files;
    int status;
    std::vector<std::string> named;  // in the messages
    size_t warnings;
  } cases[] = {
      {"no main executable", {"readme.txt"}, 1, {"Zorvelx64.exe", "Zorvelx86.exe"}, 0},
      {"no x86 build", {"Zorvelx64.exe"}, 1, {"lacks Zorvelx86.exe (the 32-bit main executable)"}, 0},
      {"no x64 build", {"Zorvelx86.exe", "lib/Zorvelx64.exe"}, 1, {"lacks Zorvelx64.exe (the 64-bit"}, 0},
      {"no database", {"Zorvelx64.exe", "Zorvelx86.exe"}, 0,
       {"no lib\\cmp\\standard.bjt (BJT model library)", "no lib\\cmp\\standard.bead (ferrite bead database)"}, 8},
      {"all but one, names in another case", {"ZORVELX64.EXE", "zorvelx86.exe", "lib/cmp/STANDARD.BJT", "lib/cmp/standard.mos",
                                              "lib/cmp/standard.jft", "lib/cmp/standard.dio", "lib/cmp/standard.cap",
                                              "lib/cmp/standard.res", "lib/cmp/standard.ind"}, 0,
       {"no lib\\cmp\\standard.bead"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_);
    for (const std::string& file : c.files) Put(file, "content of " + file);
    for (const char* command : {"list", "generate"}) {
      SCOPED_TRACE(command);
      std::vector<std::string> argv = {QZPACK_PATH, command, root_.string()};
      // generate writes to a folder beside the tree, outside what is packed.
      if (std::string(command) == "generate") argv.push_back((root_.parent_path() / "out").string());
      qztest::ProcessResult run = qztest::RunProcess({.argv = argv});
      EXPECT_EQ(run.exitCode, c.status) << run.err;
      for (const std::string& name : c.named) EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
      size_t warnings = 0;
      // Counts each occurrence of the warning prefix; ++at moves past the match so it is not found
      // again.
      for (size_t at = 0; (at = run.err.find("qzpack: warning: ", at)) != std::string::npos; ++at) ++warnings;
      EXPECT_EQ(warnings, c.warnings) << run.err;
      if (c.status == 0 && std::string(command) == "list") {
        EXPECT_NE(run.out.find("total\t"), std::string::npos);
      }
    }
  }
}

// The manifest names each file's digest, read-only mark, size and path in
// walk order, and is written again only when one of them changes.
TEST_F(PackerTree, ManifestIsWrittenAgainOnlyWhenTheTreeChanges) {
  // Lines hold digest, read-only mark, size and path; lib\\b.txt comes first because 'l' sorts
  // before 'z' once letters are folded.
  Put("Zorvelx64.exe", "abc");
  Put("lib/b.txt", std::string(3000, 'b'));
  // The manifest lies beside the tree, so it is not part of what is listed.
  const std::string manifest = (root_.parent_path() / "tree.manifest").string();
  auto write = [&] {
    qztest::ProcessResult run = qztest::RunProcess({.argv = {QZPACK_PATH, "manifest", root_.string(), manifest}});
    EXPECT_TRUE(run.Exited(0)) << run.Describe() << run.err;
    return fs::last_write_time(manifest);
  };
  const auto first = write();
  const std::string text = qztest::ReadHostFile(manifest);
  EXPECT_EQ(text,
            "eb8b4d8da039a9fda06ddfdf6958259b8bc021341de313f54d81501b711a7726\t0\t3000\t.\\lib\\b.txt\n"
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t0\t3\t.\\Zorvelx64.exe\n");
  // The same tree, its file written again: the manifest keeps its time.
  fs::last_write_time(manifest, first - std::chrono::hours(1));
  // Setting the time back an hour makes any rewrite show as a later time.
  const auto older = fs::last_write_time(manifest);
  // Same contents, same mark: the manifest must keep its time.
  Put("Zorvelx64.exe", "abc");
  EXPECT_EQ(write(), older);
  ::chmod((root_ / "Zorvelx64.exe").c_str(), 0444);
  EXPECT_NE(write(), older);
  EXPECT_NE(qztest::ReadHostFile(manifest).find("\t1\t3\t.\\Zorvelx64.exe"), std::string::npos);
}

// qzpack as a build runs it, given what it cannot pack or write: a message
// naming the cause, status 1, and the generated files of an earlier run as
// they were.
class PackerCommand : public PackerTree {
 protected:
  // A valid tree under tree/ with both main executables but no databases, generated once into
  // out/. The three generated files are kept to compare with later runs, and a failed first run
  // stops the fixture.
  void SetUp() override {
    PackerTree::SetUp();
    Put("tree/a.txt", "hello");
    Put("tree/lib/b.txt", std::string(3000, 'b'));
    Put("tree/Zorvelx64.exe", "MZ64");
    Put("tree/Zorvelx86.exe", "MZ86");
    ASSERT_EQ(Qzpack("generate tree out").exitCode, 0);
    for (const char* f : {"payload_catalogue.cpp", "payload_data.S", "payload_data.bin"})
      generated_[f] = qztest::ReadHostFile((root_ / "out" / f).string());
  }
  // arguments: the words of the command line (none of the tests' holds a space).
  qztest::ProcessResult Qzpack(const std::string& arguments) {
    // Runs in root_, so relative arguments resolve there and messages name paths as given, such as
    // "tree/a.txt"; each run gets 20 seconds.
    qztest::Command command{.argv = {QZPACK_PATH}, .directory = root_.string(), .timeLimit = std::chrono::seconds(20)};
    std::istringstream words(arguments);
    for (std::string word; words >> word;) command.argv.push_back(word);
    return qztest::RunProcess(command);
  }
  // What the earlier run generated is all there is in out/.
  void ExpectEarlierOutput() {
    size_t files = 0;
    // Counting the files as well means an extra file left in out/ also fails the check.
    for (const auto& item : fs::directory_iterator(root_ / "out")) {
      ++files;
      std::string name = item.path().filename().string();
      EXPECT_EQ(qztest::ReadHostFile(item.path().string()), generated_[name]) << name;
    }
    EXPECT_EQ(files, generated_.size());
  }
  std::map<std::string, std::string> generated_;
};

// Each case changes the tree, runs qzpack, expects status 1 and its message, then out/ as SetUp
// left it. Afterwards the files the cases make are removed and Zorvelx64.exe is put back, so the
// next case starts from the tree SetUp made.
TEST_F(PackerCommand, BadTreeOrOutputSaysWhyAndKeepsTheEarlierOutput) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& tree)> make;
    const char* arguments;
    const char* message;
  } cases[] = {
      {"missing tree", [](const fs::path&) {}, "generate missing out", "not a directory: missing"},
      {"file for a tree", [](const fs::path&) {}, "generate tree/a.txt out", "not a directory: tree/a.txt"},
      {"dangling link", [](const fs::path& t) { fs::create_symlink("/nonexistent", t / "gone.txt"); },
       "generate tree out", "not a regular file: tree/gone.txt"},
      {"named pipe", [](const fs::path& t) { ::mkfifo((t / "pipe").c_str(), 0644); }, "generate tree out",
       "not a regular file: tree/pipe"},
      {"linked folder", [](const fs::path& t) { fs::create_directory_symlink(t / "lib", t / "linked"); },
       "generate tree out", "link to a folder, whose files would be left out: tree/linked"},
      {"empty file", [](const fs::path& t) { qztest::WriteHostFile((t / "zero.txt").string(), ""); },
       "generate tree out", "empty file: tree/zero.txt"},
      {"no 64-bit main executable", [](const fs::path& t) { fs::remove(t / "Zorvelx64.exe"); }, "generate tree out",
       "the tree lacks Zorvelx64.exe"},
      {"file for the output folder", [](const fs::path&) {}, "generate tree tree/a.txt", "tree/a.txt"},
      {"folder for a generated file",
       [](const fs::path& t) {
         // The new file changes the catalogue, so this run has new output to write. The folder
         // "other" gets copies of the earlier output, with payload_catalogue.cpp replaced by a
         // folder of that name.
         qztest::WriteHostFile((t / "new.txt").string(), "changes the catalogue");
         fs::create_directories(t.parent_path() / "other");
         for (const auto& item : fs::directory_iterator(t.parent_path() / "out"))
           fs::copy_file(item.path(), t.parent_path() / "other" / item.path().filename());
         fs::remove(t.parent_path() / "other" / "payload_catalogue.cpp");
         fs::create_directory(t.parent_path() / "other" / "payload_catalogue.cpp");
       },
       "generate tree other", "not a regular file: other/payload_catalogue.cpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(root_ / "tree");
    qztest::ProcessResult run = Qzpack(c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    ExpectEarlierOutput();
    for (const char* made : {"gone.txt", "pipe", "linked", "zero.txt", "new.txt"}) fs::remove(root_ / "tree" / made);
    Put("tree/Zorvelx64.exe", "MZ64");
  }
  // The generated set that a failed run left: the old files, no new one.
  std::string other = (root_ / "other").string();
  EXPECT_EQ(qztest::ReadHostFile(other + "/payload_data.bin"), generated_["payload_data.bin"]);
  // No partial data file may be left beside it.
  EXPECT_FALSE(fs::exists(other + "/payload_data.bin.partial"));
}

// Root reads a file whatever its permissions: the case needs another user.
TEST_F(PackerCommand, UnreadableFileSaysWhy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  ::chmod((root_ / "tree" / "a.txt").c_str(), 0);
  qztest::ProcessResult run = Qzpack("generate tree out");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("cannot read tree/a.txt"), std::string::npos) << run.err;
  ExpectEarlierOutput();
}

}  // namespace
