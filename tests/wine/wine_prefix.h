// A fresh Wine prefix for one test: a copy of a prefix made once per
// architecture and test process (making one takes seconds, copying it a
// fraction of that). Windows programs run in it through `wine`, and its
// drive C: is an ordinary host folder that the test reads directly.
#pragma once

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

class WinePrefix {
 public:
  explicit WinePrefix(WineArch arch);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  // `wine argv...` in the prefix, without a display, with Wine's own
  // messages silenced; env adds to that.
  ProcessResult Run(const std::vector<std::string>& argv, const EnvChanges& env = {},
                    std::chrono::milliseconds timeLimit = kChildTimeLimit) const;
  // Waits until every program of the prefix has ended and Wine has shut it
  // down, as after a restart of Windows.
  void WaitUntilIdle() const;
  // The same, started and left running.
  Child Start(const std::vector<std::string>& argv, const EnvChanges& env = {}) const;
  // A registry key or value as `wine reg query` prints it; /reg:64 (or :32)
  // chooses the view.
  ProcessResult QueryRegistry(const std::string& key, const std::string& view) const;

  const std::string& Path() const { return path_; }
  // The host path of a Windows path on drive C: ("C:\dir\file").
  std::string Host(const std::string& windowsPath) const;
  // The user whose profile Wine made (C:\users\<name>).
  std::string UserName() const;

 private:
  TempDir folder_;
  std::string path_;
  EnvChanges env_;
};

}  // namespace qztest
