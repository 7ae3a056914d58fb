// A fresh Wine prefix for one test: a copy of a prefix made once per
// architecture and test process (making one takes seconds, copying it a
// fraction of that). Windows programs run in it through `wine`, and its
// drive C: is an ordinary host folder that the test reads directly.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"

namespace qztest {

enum class WineArch { win64, win32 };

// Where the Windows build is (QZ_WINDOWS_BUILD) and whether Wine is there:
// the reason the Wine tests cannot run, or nothing when they can.
std::optional<std::string> WineUnavailable();
// The Windows build's folder (QZ_WINDOWS_BUILD).
std::string WindowsBuild();

// Skips the test with the reason, or fails it under CI, where the Wine
// checks must run.
#define REQUIRE_WINE()                                                          \
  do {                                                                          \
    if (std::optional<std::string> why = qztest::WineUnavailable()) {           \
      if (std::getenv("CI")) FAIL() << "the Wine tests cannot run: " << *why;   \
      GTEST_SKIP() << "the Wine tests cannot run: " << *why;                    \
    }                                                                           \
  } while (0)

class WinePrefix {
 public:
  explicit WinePrefix(WineArch arch);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  // `wine argv...` in the prefix, without a display, with Wine's own
  // messages silenced; env adds to that. In a host folder of drive C:
  // (Host()) the program's current folder is that folder; else Wine's own.
  ProcessResult Run(const std::vector<std::string>& argv, const EnvChanges& env = {},
                    std::chrono::milliseconds timeLimit = kChildTimeLimit, const std::string& hostFolder = {}) const;
  // Waits until every program of the prefix has ended and Wine has shut it
  // down, as after a restart of Windows.
  void WaitUntilIdle() const;
  // The same, started and left running.
  Child Start(const std::vector<std::string>& argv, const EnvChanges& env = {},
              const std::string& hostFolder = {}) const;
  // A registry key or value as `wine reg query` prints it; /reg:64 (or :32)
  // chooses the view.
  ProcessResult QueryRegistry(const std::string& key, const std::string& view) const;

  const std::string& Path() const { return path_; }
  // The host path of a Windows path on drive C: ("C:\dir\file").
  std::string Host(const std::string& windowsPath) const;
  // The user whose profile Wine made (C:\users\<name>).
  std::string UserName() const;
  // Copies a host file to a Windows path on drive C:, making the folders on
  // the way; all of it is the Wine account's, as a file the user put there.
  void PutFile(const std::string& windowsPath, const std::string& hostFile) const;

 private:
  TempDir folder_;
  std::string path_;
  EnvChanges env_;
};

}  // namespace qztest
