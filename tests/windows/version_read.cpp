// qzversionread FILE: reads a program's version resource as Windows does
// (GetFileVersionInfoW, VerQueryValueW) and prints it one "name=value" line
// each, in UTF-8: the fixed part's file and product versions, type and
// system, then the strings of every language the resource lists. Exit
// status 0, or 1 when the file has no version resource. The outside reader
// of the version the installer carries.
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::string Numbers(DWORD high, DWORD low) {
  char text[64];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(HIWORD(high)), unsigned(LOWORD(high)),
                unsigned(HIWORD(low)), unsigned(LOWORD(low)));
  return text;
}

const wchar_t* const kStrings[] = {L"CompanyName",     L"FileDescription",  L"FileVersion",
                                   L"InternalName",    L"LegalCopyright",   L"OriginalFilename",
                                   L"ProductName",     L"ProductVersion"};

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 2) {
    std::fprintf(stderr, "usage: qzversionread FILE\n");
    return 2;
  }
  // Lines end in LF, as the reader on the other side expects.
  _setmode(_fileno(stdout), _O_BINARY);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
  std::vector<unsigned char> block(size);
  if (size == 0 || !GetFileVersionInfoW(argv[1], 0, size, block.data())) {
    std::fprintf(stderr, "qzversionread: no version resource in %s\n", Utf8(argv[1]).c_str());
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    std::printf("fixed file version=%s\n", Numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str());
    std::printf("fixed product version=%s\n", Numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
    std::printf("file type=%lu\nfile system=0x%lx\n", fixed->dwFileType, fixed->dwFileOS);
  }
  struct Translation {
    WORD language, codePage;
  }* translations = nullptr;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length))
    length = 0;
  for (UINT i = 0; i < length / sizeof(Translation); ++i) {
    std::printf("translation=%04x%04x\n", translations[i].language, translations[i].codePage);
    for (const wchar_t* name : kStrings) {
      wchar_t path[128];
      std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[i].language,
                    translations[i].codePage, name);
      wchar_t* value = nullptr;
      UINT chars = 0;
      if (VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &chars) && value)
        std::printf("%s=%s\n", Utf8(name).c_str(), Utf8(value).c_str());
    }
  }
  return 0;
}
