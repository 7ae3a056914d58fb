/*
 * Emulates the Windows version check and the process token. The version comes from
 * QZ_MACHINE_VERSION as major.minor with an optional build; a known build fills in a missing one,
 * and a bad setting warns once and falls back to 10.0.19045. VerSetConditionMask packs a three-bit
 * comparison for each field of the type mask, and VerifyVersionInfoW tests those comparisons
 * against the emulated version. Elevation is read again from QZ_MACHINE_ELEVATED on every query,
 * so a token answers with the setting at the time of the query.
 */
#include "platform/win/security.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/console.h"
#include "platform/base/text.h"

namespace win {
namespace {

constexpr int kBitsPerCondition = 3;

// Each field of the type mask owns three bits of the condition mask, in
// the order of the field bits.
int ConditionShift(DWORD field) {
  // Takes the position of the field's highest set bit. For example, VER_SERVICEPACKMINOR (0x10)
  // has index 4, which gives shift 12.
  int index = 0;
  while (field > 1) {
    field >>= 1;
    ++index;
  }
  return index * kBitsPerCondition;
}

// A result of 0 means no condition was recorded for the field.
BYTE ConditionOf(ULONGLONG mask, DWORD field) { return BYTE((mask >> ConditionShift(field)) & 7); }

bool Compare(DWORD actual, DWORD wanted, BYTE condition) {
  switch (condition) {
    case VER_EQUAL: return actual == wanted;
    case VER_GREATER: return actual > wanted;
    case VER_GREATER_EQUAL: return actual >= wanted;
    case VER_LESS: return actual < wanted;
    case VER_LESS_EQUAL: return actual <= wanted;
    // VER_AND needs all the wanted bits and VER_OR any one of them; condition 0 or an unknown
    // condition fails.
    case VER_AND: return (actual & wanted) == wanted;
    case VER_OR: return (actual & wanted) != 0;
    default: return false;
  }
}

void WarnOnce(const std::string& text) {
  static std::mutex mutex;
  // The set is never freed, and each distinct text is printed once per process.
  static std::set<std::string>* warned = new std::set<std::string>;
  std::lock_guard lock(mutex);
  if (warned->insert(text).second) ConsoleLine(Utf8ToWide(text), true);
}

std::optional<DWORD> ParseNumber(std::string_view s) {
  // At most nine digits, so 999999999 fits a DWORD without overflow. Empty text, signs and spaces
  // are rejected.
  if (s.empty() || s.size() > 9) return std::nullopt;
  DWORD n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + DWORD(c - '0');
  }
  return n;
}

DWORD KnownBuild(DWORD major, DWORD minor) {
  struct Release {
    DWORD major, minor, build;
  };
  static const Release releases[] = {{5, 0, 2195}, {5, 1, 2600}, {5, 2, 3790}, {6, 0, 6002},
                                     {6, 1, 7601}, {6, 2, 9200}, {6, 3, 9600}, {10, 0, 19045}};
  for (const Release& r : releases)
    if (r.major == major && r.minor == minor) return r.build;
  return 0;
}

std::optional<WindowsVersion> ParseVersion(std::string_view text) {
  std::vector<std::string_view> parts;
  // Splits at every dot, so "6.1." gives an empty third part, which ParseNumber rejects.
  while (true) {
    size_t dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  std::optional<DWORD> major = ParseNumber(parts[0]), minor = ParseNumber(parts[1]);
  // With two parts, 0 stands in as the build and KnownBuild replaces it. For example, "6.1" gives
  // 6.1.7601, while "7.0" gives build 0 because it is not in the table.
  std::optional<DWORD> build = parts.size() == 3 ? ParseNumber(parts[2]) : std::optional<DWORD>(0);
  if (!major || !minor || !build) return std::nullopt;
  return WindowsVersion{*major, *minor, parts.size() == 3 ? *build : KnownBuild(*major, *minor)};
}

// Major, minor and service pack as one number: the first field that
// differs decides with its own condition.
bool PassesVersionNumber(const WindowsVersion& v, const OSVERSIONINFOEXW& wanted, DWORD typeMask, ULONGLONG mask) {
  struct Field {
    DWORD bit, actual, wanted;
  };
  // The emulated service pack is always 0. The order of the entries is their significance.
  const Field fields[] = {{VER_MAJORVERSION, v.major, wanted.dwMajorVersion},
                          {VER_MINORVERSION, v.minor, wanted.dwMinorVersion},
                          {VER_SERVICEPACKMAJOR, 0, wanted.wServicePackMajor},
                          {VER_SERVICEPACKMINOR, 0, wanted.wServicePackMinor}};
  for (const Field& f : fields) {
    if (!(typeMask & f.bit)) continue;
    BYTE condition = ConditionOf(mask, f.bit);
    // The first named field that differs decides alone, but equal fields must still pass. For
    // example, with emulated 10.0 and wanted 6.1 under GREATER_EQUAL, 10 >= 6 passes and the minor
    // version is never looked at; with VER_GREATER on an equal major, the test fails.
    if (f.actual != f.wanted) return Compare(f.actual, f.wanted, condition);
    if (!Compare(f.actual, f.wanted, condition)) return false;
  }
  return true;
}

bool PassesOtherFields(const WindowsVersion& v, const OSVERSIONINFOEXW& wanted, DWORD typeMask, ULONGLONG mask) {
  struct Field {
    DWORD bit, actual, wanted;
  };
  // The machine always reports the NT platform, suite 0x100 and product type 1.
  const Field fields[] = {{VER_BUILDNUMBER, v.build, wanted.dwBuildNumber},
                          {VER_PLATFORMID, VER_PLATFORM_WIN32_NT, wanted.dwPlatformId},
                          {VER_SUITENAME, 0x100 /* single user */, wanted.wSuiteMask},
                          {VER_PRODUCT_TYPE, 1 /* workstation */, wanted.wProductType}};
  for (const Field& f : fields)
    if ((typeMask & f.bit) && !Compare(f.actual, f.wanted, ConditionOf(mask, f.bit))) return false;
  return true;
}

}  // namespace

ULONGLONG VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
  // Only the eight field bits, 0x01 to 0x80, are visited. Each named field's three bits are
  // replaced, not combined with the old value.
  for (DWORD bit = VER_MINORVERSION; bit <= VER_PRODUCT_TYPE; bit <<= 1) {
    if (!(TypeMask & bit)) continue;
    int shift = ConditionShift(bit);
    ConditionMask = (ConditionMask & ~(ULONGLONG(7) << shift)) | (ULONGLONG(Condition & 7) << shift);
  }
  return ConditionMask;
}

BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* lpVersionInformation, DWORD dwTypeMask, ULONGLONG dwlConditionMask) {
  if (!lpVersionInformation || lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Any bit above 0xFF makes the mask invalid, and every named field must have a nonzero
  // condition.
  bool conditionsComplete = dwTypeMask != 0 && (dwTypeMask & ~DWORD(0xFF)) == 0;
  for (DWORD bit = VER_MINORVERSION; bit <= VER_PRODUCT_TYPE; bit <<= 1)
    if ((dwTypeMask & bit) && ConditionOf(dwlConditionMask, bit) == 0) conditionsComplete = false;
  if (!conditionsComplete) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  WindowsVersion v = EmulatedWindowsVersion();
  if (PassesVersionNumber(v, *lpVersionInformation, dwTypeMask, dwlConditionMask) &&
      PassesOtherFields(v, *lpVersionInformation, dwTypeMask, dwlConditionMask))
    return TRUE;
  SetLastError(ERROR_OLD_WIN_VERSION);
  return FALSE;
}

WindowsVersion EmulatedWindowsVersion() {
  const char* setting = std::getenv("QZ_MACHINE_VERSION");
  // An unset or empty setting gives the defaults, 10.0.19045.
  if (!setting || !*setting) return WindowsVersion{};
  if (std::optional<WindowsVersion> v = ParseVersion(setting)) return *v;
  WarnOnce(std::string("QZ_MACHINE_VERSION=") + setting +
           " is not a Windows version such as 6.1 or 6.1.7601; the machine reports 10.0.");
  return WindowsVersion{};
}

Elevation ElevationOfSetting(std::u16string_view setting) {
  // An unset or empty setting counts as elevated, and so does an unknown one, with a warning.
  if (setting.empty() || setting == u"1") return Elevation::elevated;
  if (setting == u"0") return Elevation::notElevated;
  if (setting == u"fail") return Elevation::queryFails;
  WarnOnce("QZ_MACHINE_ELEVATED=" + WideToUtf8(setting) + " is not 1, 0 or fail; the process counts as elevated.");
  return Elevation::elevated;
}

Elevation EmulatedElevation() {
  const char* setting = std::getenv("QZ_MACHINE_ELEVATED");
  return ElevationOfSetting(setting ? Utf8ToWide(setting) : std::u16string());
}

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle) {
  // Only the handle equal to GetCurrentProcess() is accepted. A null TokenHandle gives
  // ERROR_INVALID_PARAMETER, and any other process handle gives ERROR_INVALID_HANDLE.
  if (!TokenHandle || ProcessHandle != GetCurrentProcess()) {
    SetLastError(TokenHandle ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *TokenHandle = handles::NewTokenHandle(DesiredAccess);
  return TRUE;
}

BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         void* TokenInformation, DWORD TokenInformationLength, DWORD* ReturnLength) {
  std::shared_ptr<const handles::TokenState> token = handles::FindToken(TokenHandle);
  if (!token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The access check and the "fail" setting come before the class check, so they win for every
  // class.
  if (!(token->access & TOKEN_QUERY) || EmulatedElevation() == Elevation::queryFails) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  bool known = TokenInformationClass == TokenElevation || TokenInformationClass == TokenElevationType;
  if (!known || EmulatedWindowsVersion().major < 6 || !ReturnLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *ReturnLength = sizeof(DWORD);
  // The needed size, 4 bytes, is written before the buffer check, so a caller can ask with a null
  // buffer and then retry.
  if (!TokenInformation || TokenInformationLength < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  bool elevated = EmulatedElevation() == Elevation::elevated;
  // Both classes answer with one DWORD. TokenElevation gives 1 or 0, and TokenElevationType gives
  // Full (2) or Limited (3), never Default.
  DWORD answer = TokenInformationClass == TokenElevation
                     ? DWORD(elevated)
                     : DWORD(elevated ? TokenElevationTypeFull : TokenElevationTypeLimited);
  std::memcpy(TokenInformation, &answer, sizeof answer);
  return TRUE;
}

}  // namespace win
