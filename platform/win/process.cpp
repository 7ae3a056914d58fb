/*
 * Emulates CreateProcessW and related calls: a program name or command line is resolved to a
 * Windows file, the file's first bytes decide how it runs, and the outcome becomes process and
 * thread handles. A file recognised as a system tool runs through the host tools program, an ELF
 * binary or a "#!" script runs as a host process, and an MZ file is only journalled and given an
 * already ended process with exit code 0. Host processes also get QZ_SYSTEM_ROOT and
 * QZ_CURRENT_DIRECTORY. ShellExecuteAsDesktopUser takes the same path with QZ_MACHINE_ELEVATED set
 * to 0, and the parsing helpers split command lines as Windows programs do.
 */
#include "platform/win/process.h"

#include <atomic>
#include <cstdlib>

#include "platform/base/console.h"
#include "platform/base/text.h"
#include "platform/host/fault_injection.h"
#include "platform/host/file_system.h"
#include "platform/host/host_file.h"
#include "platform/host/machine.h"
#include "platform/host/system_tools.h"
#include "platform/win/code_page.h"
#include "platform/win/desktop_shell.h"
#include "platform/win/journal.h"
#include "platform/win/security.h"

namespace win {
namespace {

using handles::ProcessState;

// Fixed system folders that are searched whatever the environment says; GetSystemDirectoryW
// reports the second of them.
constexpr std::u16string_view kWindowsFolder = u"C:\\windows";
constexpr std::u16string_view kSystemFolder = u"C:\\windows\\system32";

// The environment of a started program: "NAME=value" texts in UTF-8.
using Environment = std::vector<std::string>;

// Only space and tab separate command line items.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view SkipBlanks(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

Environment CurrentEnvironment() { return host::ProcessEnvironment(); }

// A Windows environment block: NUL-terminated NAME=value entries and a
// final NUL. Entries such as "=C:=C:\" that hold drive directories are
// dropped: the emulated process keeps its directory elsewhere.
Environment EnvironmentOfBlock(const void* block, bool unicode) {
  Environment env;
  if (unicode) {
    // Each entry runs to its NUL, and the empty entry of the final double NUL ends the loop;
    // "A=1\0B=2\0\0" gives two entries.
    for (const char16_t* p = static_cast<const char16_t*>(block); *p;) {
      std::u16string_view entry(p);
      // Here *p is non-zero, so the entry is not empty and entry[0] can be read.
      if (entry[0] != u'=') env.push_back(WideToUtf8(entry));
      p += entry.size() + 1;
    }
  } else {
    for (const char* p = static_cast<const char*>(block); *p;) {
      std::string_view entry(p);
      // An ANSI block is decoded with the thread's code page before it is turned into UTF-8.
      if (entry[0] != '=') env.push_back(WideToUtf8(AnsiToWide(entry)));
      p += entry.size() + 1;
    }
  }
  return env;
}

// Replaces the first entry with this name or appends one; the prefix match is case-sensitive, so
// "path" does not replace "PATH=...".
void SetVariable(Environment& env, std::string_view name, std::string_view value) {
  std::string prefix = std::string(name) + "=";
  for (std::string& e : env)
    if (e.compare(0, prefix.size(), prefix) == 0) {
      e = prefix + std::string(value);
      return;
    }
  env.push_back(prefix + std::string(value));
}

// The first QZ_MACHINE_ELEVATED entry decides; without one, the program counts as elevated.
Elevation ElevationOf(const Environment& env) {
  const std::string prefix = "QZ_MACHINE_ELEVATED=";
  for (const std::string& e : env)
    if (e.compare(0, prefix.size(), prefix) == 0) return ElevationOfSetting(Utf8ToWide(e.substr(prefix.size())));
  return Elevation::elevated;
}

// Keeps the trailing backslash: "C:\a\b.exe" gives "C:\a\", and a path with no backslash gives an
// empty text.
std::u16string ParentOf(std::u16string_view fullPath) {
  size_t cut = fullPath.rfind(u'\\');
  return std::u16string(fullPath.substr(0, cut == std::u16string_view::npos ? 0 : cut + 1));
}

// A missing file in an existing folder gives ERROR_FILE_NOT_FOUND, and a missing folder gives
// ERROR_PATH_NOT_FOUND.
LONG NotFoundError(std::u16string_view fullPath) {
  return IsDirectory(ParentOf(fullPath)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// A dot counts only after the last separator or colon: "C:\a.b\prog" has no extension, "prog.exe"
// has one.
bool HasExtension(std::u16string_view path) {
  size_t slash = path.find_last_of(u"\\/:");
  size_t dot = path.rfind(u'.');
  return dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash);
}

// Quotes only text that has blanks, so a path such as "C:\Program Files\x.exe" parses back as one
// program item.
std::u16string QuotedIfBlank(std::u16string_view text) {
  if (text.find_first_of(u" \t") == std::u16string_view::npos) return std::u16string(text);
  return u"\"" + std::u16string(text) + u"\"";
}

// An injected processStart fault mapped to a Win32 error; ERROR_SUCCESS when nothing is injected.
LONG InjectedFault() { return Win32ErrorOf(faults::Check(faults::Op::processStart)); }

// ---- what a program file is ----

enum class ProgramKind { systemTool, hostExecutable, recordedOnly };

// hostPath is filled for every kind, and tool only for systemTool.
struct Program {
  ProgramKind kind = ProgramKind::recordedOnly;
  std::string hostPath;
  std::string tool;
};

// Reads up to 128 bytes and tests them in order: system tool first, then ELF or "#!", then MZ;
// anything else is ERROR_BAD_EXE_FORMAT.
LONG ExamineProgram(std::u16string_view fullPath, Program* out) {
  out->hostPath = HostPath(fullPath);
  // An empty host path means the Windows path maps to no host file.
  if (out->hostPath.empty()) return ERROR_INVALID_NAME;
  std::string head;
  switch (host::ReadFileHead(out->hostPath, 128, &head)) {
    case host::HeadOutcome::missing: return NotFoundError(fullPath);
    case host::HeadOutcome::notReadable: return ERROR_ACCESS_DENIED;
    case host::HeadOutcome::ok: break;
  }
  std::string_view first = head;
  if (std::optional<std::string> tool = SystemToolOfStandIn(first)) {
    out->kind = ProgramKind::systemTool;
    out->tool = *tool;
    return ERROR_SUCCESS;
  }
  if (first.substr(0, 4) == "\x7f" "ELF" || first.substr(0, 2) == "#!") {
    out->kind = ProgramKind::hostExecutable;
    // The host user must also be allowed to execute the file; otherwise access is denied.
    return host::MayExecute(out->hostPath) ? ERROR_SUCCESS : LONG(ERROR_ACCESS_DENIED);
  }
  if (first.substr(0, 2) == "MZ") {
    out->kind = ProgramKind::recordedOnly;
    return ERROR_SUCCESS;
  }
  return ERROR_BAD_EXE_FORMAT;
}

// ---- starting ----

struct Launch {
  std::u16string program;      // full Windows path of an existing file
  std::u16string commandLine;  // as the program receives it
  std::u16string arguments;    // the command line after the program item
  std::u16string directory;    // full Windows path of an existing folder
  Environment environment;
};

DWORD NextRecordedProcessId() {
  static std::atomic<DWORD> next{0x40000000};
  // fetch_add gives concurrent starts distinct ids, stepping by 4 from the fixed start.
  return next.fetch_add(4);
}

LONG SpawnHost(const std::string& program, const std::vector<std::string>& args, const Launch& launch,
               host::ProcessId* pid) {
  // Works on a copy, so the launch keeps its own environment; the process runs in the host path of
  // the Windows folder.
  Environment env = launch.environment;
  SetVariable(env, "QZ_SYSTEM_ROOT", MachineRoot());
  SetVariable(env, "QZ_CURRENT_DIRECTORY", WideToUtf8(launch.directory));
  return host::StartProcess(program, args, env, HostPath(launch.directory), pid);
}

void ReportMissingToolsProgram(const std::string& tool) {
  static std::atomic<bool> reported{false};
  // exchange lets only the first caller print, so the message appears once per process whichever
  // tool failed.
  if (reported.exchange(true)) return;
  ConsoleLine(Utf8ToWide("The system tool " + tool +
                         " cannot run: the host program qzsystemtools was not found (build it, or name it in "
                         "QZ_SYSTEM_TOOLS)."),
              true);
}

LONG StartProgram(const Launch& launch, std::shared_ptr<ProcessState>* process) {
  handles::ReapOrphans();
  Program program;
  if (LONG rc = ExamineProgram(launch.program, &program); rc != ERROR_SUCCESS) return rc;
  // An MZ program is not run: it is journalled with its arguments, folder and elevation, and an
  // already ended process with exit code 0 represents it.
  if (program.kind == ProgramKind::recordedOnly) {
    std::u16string recorded = launch.program;
    if (!launch.arguments.empty()) recorded += u" " + launch.arguments;
    AppendJournal(u"start", recorded, 0, launch.directory, ElevationOf(launch.environment));
    *process = handles::EndedProcess(0, NextRecordedProcessId());
    return ERROR_SUCCESS;
  }
  std::vector<std::string> args;
  std::string executable = program.hostPath;
  if (program.kind == ProgramKind::systemTool) {
    executable = SystemToolsProgram();
    if (executable.empty()) {
      ReportMissingToolsProgram(program.tool);
      return ERROR_FILE_NOT_FOUND;
    }
    // The tools program gets the tool name and the whole Windows command line, unsplit, as its
    // arguments.
    args = {executable, program.tool, WideToUtf8(launch.commandLine)};
  } else {
    args.push_back(program.hostPath);
    // Item 0 of the Windows arguments is replaced by the host path; the rest follow the Windows
    // splitting rules.
    std::vector<std::u16string> windowsArgs = CommandLineToArguments(launch.commandLine);
    for (size_t i = 1; i < windowsArgs.size(); ++i) args.push_back(WideToUtf8(windowsArgs[i]));
  }
  host::ProcessId pid = -1;
  if (LONG rc = SpawnHost(executable, args, launch, &pid); rc != ERROR_SUCCESS) return rc;
  *process = handles::HostProcess(pid, DWORD(pid));
  return ERROR_SUCCESS;
}

LONG LaunchDirectory(LPCWSTR requested, std::u16string* directory) {
  *directory = requested ? FullWindowsPath(requested) : GetCurrentDirectory();
  return !directory->empty() && IsDirectory(*directory) ? ERROR_SUCCESS : LONG(ERROR_DIRECTORY);
}

// The program of a command line, found as CreateProcessW finds it.
LONG FindProgramOfCommandLine(std::u16string_view commandLine, Launch* launch) {
  std::u16string_view line = SkipBlanks(commandLine);
  if (line.empty()) return ERROR_INVALID_PARAMETER;
  // A quoted name runs up to the closing quote, or to the end when none follows, and is searched
  // as given, with .exe added if it has no extension.
  if (line[0] == u'"') {
    size_t close = line.find(u'"', 1);
    // close - 1 is the name's length; without a closing quote, npos keeps the rest of the line.
    std::u16string_view name = line.substr(1, close == std::u16string_view::npos ? close : close - 1);
    std::optional<std::u16string> found = SearchProgramFile(name, true);
    if (!found) return ERROR_FILE_NOT_FOUND;
    launch->program = *found;
    launch->arguments = SkipBlanks(close == std::u16string_view::npos ? u"" : line.substr(close + 1));
    return ERROR_SUCCESS;
  }
  // Unquoted: each blank is a possible end, shortest first, so for C:\Program Files\a b it tries
  // C:\Program.exe, then C:\Program Files\a.exe, then C:\Program Files\a b.exe.
  for (size_t end = 1; end <= line.size(); ++end) {
    // When end equals the size, the whole line is tried last.
    if (end < line.size() && !IsBlank(line[end])) continue;
    if (std::optional<std::u16string> found = SearchProgramFile(line.substr(0, end), true)) {
      launch->program = *found;
      launch->arguments = SkipBlanks(line.substr(end));
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*, BOOL,
                    DWORD dwCreationFlags, void* lpEnvironment, LPCWSTR lpCurrentDirectory,
                    STARTUPINFOW* lpStartupInfo, PROCESS_INFORMATION* lpProcessInformation) {
  // Every failure sets the last error and returns FALSE.
  auto fail = [](LONG error) {
    SetLastError(DWORD(error));
    return FALSE;
  };
  if (LONG rc = InjectedFault(); rc != ERROR_SUCCESS) return fail(rc);
  // Both output structures are required, and at least one of program name and command line.
  if (!lpStartupInfo || !lpProcessInformation || (!lpApplicationName && !lpCommandLine))
    return fail(ERROR_INVALID_PARAMETER);
  if (dwCreationFlags & CREATE_SUSPENDED) return fail(ERROR_NOT_SUPPORTED);
  Launch launch;
  // The folder is checked before the program, so a bad folder gives ERROR_DIRECTORY even when the
  // program is also missing.
  if (LONG rc = LaunchDirectory(lpCurrentDirectory, &launch.directory); rc != ERROR_SUCCESS) return fail(rc);
  // Without a command line, the program receives its own name, quoted if it has blanks.
  launch.commandLine = lpCommandLine ? std::u16string(lpCommandLine) : QuotedIfBlank(lpApplicationName);
  if (lpApplicationName) {
    // An explicit program name is used as given, with no search and no .exe added; the command
    // line's first item is only skipped to find the arguments.
    launch.program = FullWindowsPath(lpApplicationName);
    if (launch.program.empty()) return fail(ERROR_INVALID_NAME);
    launch.arguments = SplitProgramItem(launch.commandLine).rest;
  } else if (LONG rc = FindProgramOfCommandLine(launch.commandLine, &launch); rc != ERROR_SUCCESS) {
    return fail(rc);
  }
  // A given block is read as UTF-16 only with CREATE_UNICODE_ENVIRONMENT, and as ANSI otherwise.
  launch.environment = lpEnvironment ? EnvironmentOfBlock(lpEnvironment, dwCreationFlags & CREATE_UNICODE_ENVIRONMENT)
                                     : CurrentEnvironment();
  std::shared_ptr<ProcessState> process;
  if (LONG rc = StartProgram(launch, &process); rc != ERROR_SUCCESS) return fail(rc);
  *lpProcessInformation = PROCESS_INFORMATION{};
  lpProcessInformation->hProcess = handles::NewProcessHandle(process);
  lpProcessInformation->hThread = handles::NewThreadHandle(process);
  lpProcessInformation->dwProcessId = handles::ProcessIdOf(process);
  // There are no separate thread ids: the thread id equals the process id.
  lpProcessInformation->dwThreadId = lpProcessInformation->dwProcessId;
  return TRUE;
}

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  // "C:\windows\system32" is 19 units, so a buffer of 19 or less gets the size needed with the NUL
  // (20); a buffer that fits gets 19.
  if (!lpBuffer || uSize <= kSystemFolder.size()) return UINT(kSystemFolder.size() + 1);
  std::copy(kSystemFolder.begin(), kSystemFolder.end(), lpBuffer);
  lpBuffer[kSystemFolder.size()] = u'\0';
  return UINT(kSystemFolder.size());
}

// Short names do not exist here: an existing path comes back exactly as given, not in its full
// form.
DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  if (!lpszLongPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string path = lpszLongPath;  // the output may overwrite the input
  std::u16string full = FullWindowsPath(path);
  if (full.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  if (!GetFileStatus(full)) {
    SetLastError(DWORD(NotFoundError(full)));
    return 0;
  }
  // Same size rule as GetSystemDirectoryW: a null or short buffer gets the size needed, including
  // the NUL.
  if (!lpszShortPath || cchBuffer <= path.size()) return DWORD(path.size() + 1);
  std::copy(path.begin(), path.end(), lpszShortPath);
  lpszShortPath[path.size()] = u'\0';
  return DWORD(path.size());
}

bool ShellExecuteAsDesktopUser(std::u16string_view program, std::u16string_view directory) {
  const char* desktop = std::getenv("QZ_MACHINE_DESKTOP");
  if (desktop && std::string_view(desktop) == "none") return false;
  if (InjectedFault() != ERROR_SUCCESS) return false;
  Launch launch;
  launch.program = FullWindowsPath(program);
  // Only an existing regular file is started, and it gets no arguments.
  if (launch.program.empty() || !IsRegularFile(launch.program)) return false;
  launch.commandLine = QuotedIfBlank(launch.program);
  const std::u16string folder(directory);
  // An empty directory means the current folder.
  if (LaunchDirectory(folder.empty() ? nullptr : folder.c_str(), &launch.directory) != ERROR_SUCCESS) return false;
  launch.environment = CurrentEnvironment();
  // What starts from here counts as not elevated, whatever the caller's environment says.
  SetVariable(launch.environment, "QZ_MACHINE_ELEVATED", "0");
  std::shared_ptr<ProcessState> process;
  if (StartProgram(launch, &process) != ERROR_SUCCESS) return false;
  // The shell keeps nothing of it: a host process is collected later.
  CloseHandle(handles::NewProcessHandle(std::move(process)));
  return true;
}

// Item 0 comes from SplitProgramItem, with literal backslashes; later items follow the backslash
// and quote rules below.
std::vector<std::u16string> CommandLineToArguments(std::u16string_view commandLine) {
  std::vector<std::u16string> args;
  ProgramItem first = SplitProgramItem(commandLine);
  // A line of blanks gives no arguments, not an empty program item.
  if (SkipBlanks(commandLine).empty()) return args;
  args.push_back(first.program);
  std::u16string_view s = first.rest;
  size_t i = 0;
  while (true) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i >= s.size()) return args;
    std::u16string arg;
    bool quoted = false;
    while (i < s.size()) {
      size_t backslashes = 0;
      while (i < s.size() && s[i] == u'\\') ++backslashes, ++i;
      // 2n backslashes before a quote give n and the quote toggles quoting; 2n+1 give n and a
      // literal quote, so a\\\"b gives a\"b.
      if (i < s.size() && s[i] == u'"') {
        arg.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          arg += u'"';
        } else if (quoted && i + 1 < s.size() && s[i + 1] == u'"') {
          arg += u'"';  // "" inside quotes is a literal quote
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      // Backslashes not before a quote stay as they are: C:\a\b is unchanged.
      arg.append(backslashes, u'\\');
      // An unquoted blank ends the argument, while quoted blanks are kept: a" "b gives one
      // argument, "a b".
      if (i >= s.size() || (!quoted && IsBlank(s[i]))) break;
      arg += s[i++];
    }
    args.push_back(std::move(arg));
  }
}

// Item 0: quotes only toggle blank handling and are dropped, and backslashes are literal;
// C:\"Program Files"\a.exe x gives C:\Program Files\a.exe with rest x.
ProgramItem SplitProgramItem(std::u16string_view commandLine) {
  std::u16string_view s = SkipBlanks(commandLine);
  ProgramItem item;
  bool quoted = false;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == u'"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsBlank(s[i])) break;
    item.program += s[i];
  }
  item.rest = SkipBlanks(s.substr(i));
  return item;
}

// With addExe, .exe is added only to a name without an extension; a name with a separator or drive
// is checked only where it points.
std::optional<std::u16string> SearchProgramFile(std::u16string_view name, bool addExe) {
  if (name.empty()) return std::nullopt;
  std::u16string file(name);
  if (addExe && !HasExtension(file)) file += u".exe";
  if (file.find_first_of(u"\\/:") != std::u16string::npos) {
    std::u16string full = FullWindowsPath(file);
    if (!full.empty() && IsRegularFile(full)) return full;
    return std::nullopt;
  }
  // The system's folders, whatever the environment says of them.
  const std::u16string windows(kWindowsFolder);
  // A bare name is looked for in the current folder, then system32, system and the Windows folder,
  // and the first regular file found wins.
  for (const std::u16string& folder :
       {GetCurrentDirectory(), windows + u"\\system32", windows + u"\\system", windows}) {
    std::u16string full = FullWindowsPath(folder + u"\\" + file);
    if (!full.empty() && IsRegularFile(full)) return full;
  }
  return std::nullopt;
}

// Each entry of the current environment, with one variable set, ends with a NUL, and an extra NUL
// ends the block, the layout CREATE_UNICODE_ENVIRONMENT reads.
std::u16string EnvironmentBlockWith(std::u16string_view name, std::u16string_view value) {
  Environment env = CurrentEnvironment();
  SetVariable(env, WideToUtf8(name), WideToUtf8(value));
  std::u16string block;
  for (const std::string& e : env) {
    block += Utf8ToWide(e);
    block += u'\0';
  }
  block += u'\0';
  return block;
}

}  // namespace win
