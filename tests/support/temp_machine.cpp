/*
 * Implements TempMachine's file helpers and dialog recording. Windows paths become host paths
 * through win::HostPath and are then read or written whole with std::filesystem streams.
 * RecordDialogs installs a message box handler and a sleep hook that append to vectors guarded by
 * mutex_, and the accessors return copies under the same lock; StopRecording removes both hooks
 * and resets the injected faults.
 */
#include "tests/support/temp_machine.h"

#include <filesystem>
#include <fstream>

#include "platform/host/fault_injection.h"
#include "platform/host/machine.h"
#include "platform/win/runtime.h"

namespace qztest {
namespace fs = std::filesystem;

// The bytes of the string are taken as UTF-8 for the path.
fs::path HostFsPath(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(HostFsPath(path), std::ios::binary);
  // A missing file leaves the stream failed, so the result is empty.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::string& path, const std::string& contents) {
  // Missing parent folders are created first; a failure there throws.
  fs::create_directories(HostFsPath(path).parent_path());
  std::ofstream out(HostFsPath(path), std::ios::binary | std::ios::trunc);
  out.write(contents.data(), std::streamsize(contents.size()));
}

std::string TempMachine::Host(std::u16string_view windowsPath) const { return win::HostPath(windowsPath); }

void TempMachine::PutFile(std::u16string_view windowsPath, const std::string& contents) const {
  WriteHostFile(Host(windowsPath), contents);
}

std::string TempMachine::GetFile(std::u16string_view windowsPath) const { return ReadHostFile(Host(windowsPath)); }

bool TempMachine::HostExists(std::u16string_view windowsPath) const {
  std::error_code ec;
  // symlink_status counts a dangling link as existing; an error gives false.
  return fs::exists(fs::symlink_status(HostFsPath(Host(windowsPath)), ec));
}

void TempMachine::RecordDialogs() {
  win::faults::Reset();
  win::SetApplicationTitle(u"QuendaZorvelSetup");
  win::SetMessageBoxHandler([this](const win::MessageBoxRequest& r) {
    std::lock_guard lock(mutex_);
    messages_.push_back(r);
    // The low four bits of the type select the buttons: a Yes/No question gets the set answer,
    // anything else gets OK.
    return (r.type & 0xF) == win::MB_YESNO ? answer_ : win::IDOK;
  });
  win::SetSleepHook([this](unsigned ms) {
    std::lock_guard lock(mutex_);
    // Each requested pause is recorded in milliseconds and not slept.
    sleeps_.push_back(ms);
  });
}

void TempMachine::StopRecording() {
  win::SetMessageBoxHandler(nullptr);
  win::SetSleepHook(nullptr);
  // Faults are reset at both ends, so none carries over between tests.
  win::faults::Reset();
}

std::vector<win::MessageBoxRequest> TempMachine::Messages() const {
  // A copy is returned under the lock, so the caller can read it while handlers keep appending.
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<std::u16string> TempMachine::MessageTexts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::u16string> texts;
  for (const auto& m : messages_) texts.push_back(m.text);
  return texts;
}

std::vector<unsigned> TempMachine::Sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

}  // namespace qztest
