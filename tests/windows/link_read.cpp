// qzlinkread LINK...: reads shell links through the system's own shell link
// object and prints, for each, its fields one per line in UTF-8:
//   target, working directory, description, arguments, show command.
// Exit status 0, or 1 when a link cannot be loaded. A Windows program of the
// test suite, the outside reader of the links the installer makes.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

bool PrintLink(const wchar_t* path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  IPersistFile* file = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(path, STGM_READ));
  if (ok) {
    wchar_t text[INFOTIPSIZE + 1];
    int show = 0;
    link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
    std::printf("target=%s\n", Utf8(text).c_str());
    link->GetWorkingDirectory(text, MAX_PATH);
    std::printf("working directory=%s\n", Utf8(text).c_str());
    link->GetDescription(text, INFOTIPSIZE);
    std::printf("description=%s\n", Utf8(text).c_str());
    link->GetArguments(text, INFOTIPSIZE);
    std::printf("arguments=%s\n", Utf8(text).c_str());
    link->GetShowCmd(&show);
    std::printf("show command=%d\n", show);
  }
  if (file) file->Release();
  link->Release();
  return ok;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) {
    std::fprintf(stderr, "usage: qzlinkread LINK...\n");
    return 2;
  }
  // Lines end in LF, as the reader on the other side expects.
  _setmode(_fileno(stdout), _O_BINARY);
  CoInitialize(nullptr);
  int status = 0;
  for (int i = 1; i < argc; ++i)
    if (!PrintLink(argv[i])) {
      std::fprintf(stderr, "qzlinkread: cannot load %s\n", Utf8(argv[i]).c_str());
      status = 1;
    }
  CoUninitialize();
  return status;
}
