// qzdacl read PATH: prints the owner and DACL of a file or folder as the
// system reads them back (GetNamedSecurityInfoW), in SDDL.
// qzdacl make FOLDER SDDL: makes the folder with that descriptor, as a
// reference of what the system keeps of it, and prints it read back.
// A Windows program of the test suite.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

bool Print(const wchar_t* path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  constexpr SECURITY_INFORMATION kParts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (GetNamedSecurityInfoW(path, SE_FILE_OBJECT, kParts, nullptr, nullptr, nullptr, nullptr, &descriptor) !=
      ERROR_SUCCESS)
    return false;
  LPWSTR text = nullptr;
  bool converted =
      ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, kParts, &text, nullptr);
  if (converted) std::printf("%ls\n", text);
  LocalFree(text);
  LocalFree(descriptor);
  return converted;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv && argc == 3 && std::wstring(argv[1]) == L"read") return Print(argv[2]) ? 0 : 1;
  if (argv && argc == 4 && std::wstring(argv[1]) == L"make") {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(argv[3], SDDL_REVISION_1,
                                                              &attributes.lpSecurityDescriptor, nullptr))
      return 1;
    bool made = CreateDirectoryW(argv[2], &attributes);
    LocalFree(attributes.lpSecurityDescriptor);
    return made && Print(argv[2]) ? 0 : 1;
  }
  std::fprintf(stderr, "usage: qzdacl read PATH | qzdacl make FOLDER SDDL\n");
  return 2;
}
