// A fresh machine for each test, with the message boxes recorded instead of
// shown and pauses recorded instead of slept: an emulated machine in a
// temporary folder, or on Windows the system with what the test added to it
// removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/journal.h"
#include "platform/win/message_box.h"
#include "tests/support/temp_dir.h"

// Starts a test of what only the emulated machine has (its journal of
// system tools, its registry file, the switches QZ_MACHINE_*): on Windows
// the test is skipped, saying why.
#ifdef _WIN32
#define QZ_NEEDS_EMULATED_MACHINE(why) GTEST_SKIP() << "needs the emulated machine: " << why
#else
#define QZ_NEEDS_EMULATED_MACHINE(why) static_cast<void>(0)
#endif

namespace qztest {

class TempMachine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host path of a Windows path on the machine.
  std::string Host(std::u16string_view windowsPath) const;
  // Writes or reads a whole file through the host, outside the layer.
  void PutFile(std::u16string_view windowsPath, const std::string& contents) const;
  std::string GetFile(std::u16string_view windowsPath) const;
  bool HostExists(std::u16string_view windowsPath) const;

  std::vector<win::MessageBoxRequest> Messages() const;
  std::vector<std::u16string> MessageTexts() const;
  std::vector<unsigned> Sleeps() const;
  // The answer that recorded Yes/No questions get.
  void AnswerQuestions(int answer) { answer_ = answer; }

  // The emulated machine's host folder; "C:" on Windows.
  std::string root_;

 private:
  void RecordDialogs();
  void StopRecording();

  struct Snapshot;
  std::shared_ptr<Snapshot> snapshot_;  // Windows: what was there before the test
  std::optional<TempDir> folder_;
  mutable std::mutex mutex_;
  std::vector<win::MessageBoxRequest> messages_;
  std::vector<unsigned> sleeps_;
  int answer_ = win::IDYES;
};

// Makes the emulated machine's processor the one named ("AMD64", "x86", or
// "noexport" for a system without GetNativeSystemInfo) through
// QZ_MACHINE_ARCH. On Windows the processor is the system's: false when it
// is another, and the caller skips what needs that one.
bool UseMachineArchitecture(const char* architecture);

// What the emulated machine's system tools were asked to do; Windows keeps
// no journal (the tests that read it are skipped there).
inline std::vector<win::JournalEntry> SystemToolJournal() {
#ifdef _WIN32
  return {};
#else
  return win::ReadJournal();
#endif
}

// Reads a host file whole; empty when it is missing.
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& contents);

}  // namespace qztest
