// The payload follows the product tree exactly: a project of its own packs
// a tree in a temporary folder with the installer's payload rule
// (cmake/payload.cmake) and compiles the catalogue into catalogue_listing;
// after each change to the tree one build runs, and the catalogue in the
// program must list what `qzpack list` lists of the tree, with each entry's
// bytes and read-only mark those of its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The text whose presence in a build's output shows that the payload rule ran; Build looks for it.
constexpr const char* kPacking = "Packing the payload catalogue";

// SetUp skips the test unless cmake and ninja are found. It writes a tree that holds both main
// executables and all eight databases, then configures a project that imports qzpack, applies the
// payload rule to the tree and builds catalogue_listing against the result.
class PayloadRebuild : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"cmake", "ninja"})
      if (!qztest::FindProgram(program)) GTEST_SKIP() << program << " is not installed";
    folder_.emplace("qz-payload-rebuild");
    tree_ = folder_->Path("tree");
    for (const char* exe : {"Zorvelx64.exe", "Zorvelx86.exe"}) Put(exe, "MZ " + std::string(3000, 'x'));
    for (const char* kind : {"bjt", "mos", "jft", "dio", "cap", "res", "ind", "bead"})
      Put(std::string("lib/cmp/standard.") + kind, std::string("database ") + kind);
    Put("lib/sym/part.asy", "Version 4\nSYMATTR Prefix X\n");
    Put("examples/filter.asc", std::string(5000, 'f'));
    Put("readme.txt", "Quenda Zorvel\r\n");

    // The project lives beside the tree, and its generated files go under the build folder, so
    // neither is inside the tree that is packed.
    const std::string project = folder_->Path("project");
    qztest::WriteHostFile(project + "/CMakeLists.txt",
                          "cmake_minimum_required(VERSION 3.25)\n"
                          "project(payload_rebuild CXX ASM)\n"
                          "set(CMAKE_CXX_STANDARD 20)\n"
                          "add_executable(qzpack IMPORTED)\n"
                          "set_target_properties(qzpack PROPERTIES IMPORTED_LOCATION \"" QZPACK_PATH "\")\n"
                          "include(\"" QZ_SOURCE_DIR "/cmake/payload.cmake\")\n"
                          "qz_add_payload(payload TREE \"" + tree_ + "\" GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)\n"
                          "target_include_directories(payload PUBLIC \"" QZ_SOURCE_DIR "\")\n"
                          "find_package(ZLIB REQUIRED)\n"
                          "add_executable(catalogue_listing \"" QZ_SOURCE_DIR "/tests/tools/catalogue_listing.cpp\")\n"
                          "target_link_libraries(catalogue_listing PRIVATE payload ZLIB::ZLIB)\n");
    build_ = folder_->Path("build");
    // Configured once with Ninja and the same compiler; errors are merged into the output so a
    // failure shows everything in one message.
    qztest::ProcessResult configured = qztest::RunProcess(
        {.argv = {"cmake", "-S", project, "-B", build_, "-G", "Ninja", "-DCMAKE_CXX_COMPILER=" QZ_CXX_COMPILER},
         .errToOut = true,
         .timeLimit = 120s});
    ASSERT_TRUE(configured.Exited(0)) << configured.out;
  }

  void Put(const std::string& relative, const std::string& contents) {
    qztest::WriteHostFile(tree_ + "/" + relative, contents);
  }
  std::string Path(const std::string& relative) const { return tree_ + "/" + relative; }

  // One build; whether it packed the tree again.
  bool Build() {
    // A failed build is recorded as a failure, but the result still reports whether the packing
    // message appeared.
    qztest::ProcessResult built =
        qztest::RunProcess({.argv = {"cmake", "--build", build_}, .errToOut = true, .timeLimit = 120s});
    EXPECT_TRUE(built.Exited(0)) << built.out;
    return built.out.find(kPacking) != std::string::npos;
  }

  // The catalogue built into the program against the tree.
  void ExpectCatalogueFollowsTree() {
    qztest::ProcessResult listed = qztest::RunProcess({.argv = {QZPACK_PATH, "list", tree_}});
    ASSERT_TRUE(listed.Exited(0)) << listed.err;
    qztest::ProcessResult built = qztest::RunProcess({.argv = {build_ + "/catalogue_listing", tree_}});
    EXPECT_TRUE(built.Exited(0)) << built.err;
    EXPECT_EQ(built.out, listed.out);
  }

  std::optional<qztest::TempDir> folder_;
  std::string tree_, build_;
};

// A time an hour before the last build, so that only the contents can tell.
void SetBack(const std::string& file) {
  // Set from the current clock, so the file looks older than the last build.
  fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
}

// The cases run in order, each on the tree the last one left: new.asc is added and then removed,
// and readme.txt moved and then renamed in case. A file written again unchanged must not repack,
// while changed bytes with the same size and an older time must, so the rule has to go by contents
// rather than times.
TEST_F(PayloadRebuild, EachChangeOfTheTreeRepacksAndNothingElseDoes) {
  ASSERT_TRUE(Build());
  ExpectCatalogueFollowsTree();
  struct Case {
    const char* what;
    std::function<void()> change;
    bool repacks;
  } cases[] = {
      {"nothing changed", [] {}, false},
      {"a file written again as it was", [&] { Put("readme.txt", "Quenda Zorvel\r\n"); }, false},
      {"a file added", [&] { Put("examples/new.asc", std::string(2000, 'n')); }, true},
      {"a file removed", [&] { fs::remove(Path("examples/new.asc")); }, true},
      {"a file renamed", [&] { fs::rename(Path("readme.txt"), Path("lib/readme.txt")); }, true},
      {"a name's letter case changed", [&] { fs::rename(Path("lib/readme.txt"), Path("lib/README.txt")); }, true},
      {"bytes changed, the size and an older time kept",
       [&] {
         Put("examples/filter.asc", std::string(4999, 'f') + "g");
         SetBack(Path("examples/filter.asc"));
       },
       true},
      {"a file replaced by an older one",
       [&] {
         Put("replacement.tmp", "MZ " + std::string(3000, 'y'));
         SetBack(Path("replacement.tmp"));
         fs::rename(Path("replacement.tmp"), Path("Zorvelx86.exe"));
       },
       true},
      {"a file marked read-only", [&] { ::chmod(Path("lib/sym/part.asy").c_str(), 0444); }, true},
      {"the read-only mark taken off", [&] { ::chmod(Path("lib/sym/part.asy").c_str(), 0644); }, true},
      {"nothing changed again", [] {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(Build(), c.repacks);
    ExpectCatalogueFollowsTree();
  }
}

}  // namespace
