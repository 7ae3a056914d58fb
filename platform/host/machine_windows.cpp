// On Windows the machine is the running system itself: Windows paths are the
// host's own paths, and the current directory and the environment are the
// process's.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/base/text.h"
#include "platform/host/machine.h"
#include "platform/host/machine_internal.h"
#include "platform/base/windows_api.h"

#include <sddl.h>

namespace win {

using native::WideString;

// Windows paths are host paths here, so the machine has no root folder: the reference is to a
// static empty string.
const std::string& MachineRoot() {
  static const std::string root;
  return root;
}

void ReloadMachine() {}

const std::u16string& UserName() {
  // Asked once, on the first call; 257 holds a 256-character name and its terminator, and a failed
  // call gives "user".
  static const std::u16string name = [] {
    wchar_t buffer[257];
    ::DWORD size = 257;
    return ::GetUserNameW(buffer, &size) ? native::Text(buffer) : std::u16string(u"user");
  }();
  return name;
}

std::u16string UserProfileDirectory() { return GetEnvironmentVariable(u"USERPROFILE").value_or(u""); }

// The SID of the process token's user in its string form, or an empty string when any step fails.
std::u16string UserSid() {
  ::HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::u16string sid;
  ::DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  // The first call only learned the size the TOKEN_USER needs; zero there means it failed, and the
  // string stays empty.
  std::string buffer(size, '\0');
  ::LPWSTR text = nullptr;
  if (size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ::ConvertSidToStringSidW(reinterpret_cast<::TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    sid = native::Text(text);
    ::LocalFree(text);
  }
  ::CloseHandle(token);
  return sid;
}

// With no buffer the call gives the length with its terminator, then without it: for C:\work, 8
// and then 7; a length not below the buffer means the directory grew between the calls, giving
// empty.
std::u16string GetCurrentDirectory() {
  ::DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring buffer(size, L'\0');
  ::DWORD length = ::GetCurrentDirectoryW(size, buffer.data());
  return length == 0 || length >= size ? std::u16string() : native::Text(buffer.c_str(), length);
}

bool SetCurrentDirectory(std::u16string_view path) {
  std::wstring wide = WideString(path);
  return ::SetCurrentDirectoryW(wide.c_str()) != 0;
}

std::u16string FullWindowsPath(std::u16string_view path) {
  if (path.empty()) return {};
  // The system takes wildcards and other characters that no file name may
  // hold; such a path names no file.
  for (size_t i = 0; i < path.size(); ++i) {
    char16_t c = path[i];
    // Slashes of either kind pass, and a colon only at index 1, after a drive letter: C:\a passes,
    // while a\b:c gives empty.
    bool separator = c == u'\\' || c == u'/' || (c == u':' && i == 1);
    if (!separator && !IsValidNameCharacter(c)) return {};
  }
  std::wstring wide = WideString(path);
  ::DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring buffer(size, L'\0');
  ::DWORD length = ::GetFullPathNameW(wide.c_str(), size, buffer.data(), nullptr);
  return length == 0 || length >= size ? std::u16string() : native::Text(buffer.c_str(), length);
}

std::string HostPath(std::u16string_view path) { return WideToUtf8(FullWindowsPath(path)); }

std::u16string WindowsPathOfHost(std::string_view hostPath) { return Utf8ToWide(hostPath); }

// An unset name, or a value that grows between the two calls, gives nullopt.
std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) {
  std::wstring wide = WideString(name);
  ::DWORD size = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring buffer(size, L'\0');
  ::DWORD length = ::GetEnvironmentVariableW(wide.c_str(), buffer.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  return native::Text(buffer.c_str(), length);
}

std::string AbsoluteHostPath(std::string_view path) { return HostPath(Utf8ToWide(path)); }

std::string FollowHostLinks(std::string_view hostPath) { return std::string(hostPath); }

// Only the read-only attribute is mapped: read-only gives 0444, anything else 0644; a missing path
// gives nullopt.
std::optional<unsigned> HostFileMode(std::string_view hostPath) {
  std::wstring wide = WideString(Utf8ToWide(hostPath));
  ::DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444u : 0644u;
}

bool SetHostFileMode(std::string_view hostPath, unsigned mode) {
  std::wstring wide = WideString(Utf8ToWide(hostPath));
  ::DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // Any write bit clears read-only and none sets it: 0600 clears it, 0444 sets it.
  attributes = (mode & 0222) ? (attributes & ~::DWORD(FILE_ATTRIBUTE_READONLY)) : (attributes | FILE_ATTRIBUTE_READONLY);
  // When no attribute is left, FILE_ATTRIBUTE_NORMAL is passed in place of zero.
  return ::SetFileAttributesW(wide.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes) != 0;
}

int OpenHostForReading(std::u16string_view path) {
  std::wstring wide = WideString(path);
  // _O_BINARY keeps the bytes untranslated; the result is -1 when the open fails.
  return ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
}

void CloseHostDescriptor(int descriptor) { ::_close(descriptor); }

std::optional<uint64_t> HostDescriptorSize(int descriptor) {
  struct ::_stat64 status {};
  if (::_fstat64(descriptor, &status) != 0) return std::nullopt;
  return uint64_t(status.st_size);
}

// The C runtime has no positional read: the position is moved for the read
// and put back.
int64_t ReadHostDescriptorAt(int descriptor, void* buffer, size_t size, uint64_t offset) {
  int64_t position = ::_lseeki64(descriptor, 0, SEEK_CUR);
  if (position < 0 || ::_lseeki64(descriptor, int64_t(offset), SEEK_SET) < 0) return -1;
  // One read is capped at 2^30 bytes, since _read takes an unsigned count and returns an int; a
  // larger request comes back short.
  int n = ::_read(descriptor, buffer, unsigned(std::min<size_t>(size, 1u << 30)));
  // The old position is restored even after a failed read; if restoring fails, -1 replaces the
  // count.
  if (::_lseeki64(descriptor, position, SEEK_SET) < 0) return -1;
  return n;
}

}  // namespace win
