// The Windows build's own test suites (windows-suites.txt of that build:
// the layers above platform/ over the native platform/, and the fuzz
// targets' corpora), run under Wine in a fresh 64-bit prefix, as most of
// the installer's users have it, and in a fresh 32-bit one. The suites of
// one kind share its prefix: each test leaves the system as it found it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/wine/wine_prefix.h"

namespace {

using namespace std::chrono_literals;

std::string SuiteList() { return qztest::WindowsBuild() + "/windows-suites.txt"; }

std::vector<std::string> Suites() {
  std::vector<std::string> suites;
  std::ifstream in(SuiteList());
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) suites.push_back(line);
  return suites;
}

// The executable of a suite, wherever its folder put it in the build.
std::string SuitePath(const std::string& name) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(qztest::WindowsBuild()))
    if (entry.path().filename() == name) return entry.path().string();
  return {};
}

TEST(WineSuites, EverySuitePassesUnderWine) {
  if (std::optional<std::string> why = qztest::WineUnavailable()) {
    if (std::getenv("CI")) FAIL() << "the Wine tests cannot run: " << *why;
    GTEST_SKIP() << "the Wine tests cannot run: " << *why;
  }
  std::vector<std::string> suites = Suites();
  ASSERT_FALSE(suites.empty()) << SuiteList() << " lists no suites: build the Windows build with its tests";
  for (qztest::WineArch arch : {qztest::WineArch::win64, qztest::WineArch::win32}) {
    const char* archName = arch == qztest::WineArch::win64 ? "win64" : "win32";
    qztest::WinePrefix prefix(arch);
    for (const std::string& suite : suites) {
      SCOPED_TRACE(suite + " in " + archName);
      std::string path = SuitePath(suite);
      ASSERT_FALSE(path.empty()) << suite << " is not in " << qztest::WindowsBuild();
      qztest::ProcessResult run = prefix.Run({path}, {}, 600s);
      EXPECT_TRUE(run.Exited(0)) << suite << " under Wine (" << archName << "): " << run.Describe() << "\n"
                                 << run.out << run.err;
      size_t summary = run.out.rfind("[==========]");
      if (summary != std::string::npos)
        std::printf("%s (%s): %s", suite.c_str(), archName, run.out.substr(summary).c_str());
    }
  }
}

}  // namespace
