/*
 * Creates a uniquely named folder under the host's temporary folder and removes it, with
 * everything in it, when the TempDir is destroyed. On Windows names are drawn at random until one
 * is new; elsewhere mkdtemp makes it, under /dev/shm when memory is asked for and writable. Moving
 * hands the path over and leaves the source empty, so exactly one object removes the folder.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

namespace qztest {

#ifdef _WIN32
std::string HostTempFolder() {
  std::u8string folder = std::filesystem::temp_directory_path().u8string();
  while (folder.size() > 3 && (folder.back() == u8'\\' || folder.back() == u8'/')) folder.pop_back();
  return std::string(folder.begin(), folder.end());
}

// No mkdtemp: random names until one is new.
TempDir::TempDir(std::string_view prefix, Place) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = HostTempFolder() + "\\" + std::string(prefix) + "-";
    // Six characters from 36 letters and digits.
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    std::error_code ec;
    // create_directory returns false without an error when the name already exists, so the loop
    // tries another; any other failure throws.
    if (std::filesystem::create_directory(std::filesystem::path(std::u8string(name.begin(), name.end())), ec)) {
      path_ = std::move(name);
      return;
    }
    if (ec) throw std::system_error(ec, "create_directory " + name);
  }
  // Thrown after 100 names that all existed.
  throw std::system_error(EEXIST, std::generic_category(), "no free temporary folder name");
}
#else
std::string HostTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

TempDir::TempDir(std::string_view prefix, Place place) {
  // A memory placement falls back to the usual temporary folder when /dev/shm cannot be written.
  std::string parent = place == Place::memory && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : HostTempFolder();
  std::string templ = parent + "/" + std::string(prefix) + "-XXXXXX";
  // mkdtemp replaces the XXXXXX in the buffer itself, so templ becomes the folder's path.
  if (!::mkdtemp(templ.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + templ);
  path_ = std::move(templ);
}
#endif

TempDir::~TempDir() { Remove(); }

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    // The folder this object held is removed before it takes over the other's.
    Remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

void TempDir::Remove() noexcept {
  if (path_.empty()) return;
  // Read-only files go too: only the folders' permissions count, and a
  // failure here must not end a test that has already said what it found.
  std::error_code ec;
  // Errors go into ec and are ignored, and the path is cleared, so Remove runs at most once per
  // folder.
  std::filesystem::remove_all(std::filesystem::path(std::u8string(path_.begin(), path_.end())), ec);
  path_.clear();
}

}  // namespace qztest
