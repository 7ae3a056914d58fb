/*
 * Exercises the process layer of the machine: command-line splitting, CreateProcessW with host
 * shell scripts standing in for programs, last-error codes, the system folder, the journal of
 * Windows programs, starting programs through the desktop shell, GetShortPathNameW and the
 * environment calls. The Process fixture counts open handles when it is constructed and checks in
 * TearDown that the count is the same again, so every process and thread handle a test receives
 * must be closed. Recorder scripts write the host working directory, QZ_CURRENT_DIRECTORY and
 * their arguments to args.txt, and RecordedLines reads them back, which shows both where a program
 * ran and how its command line was split.
 */
#include "platform/win/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "platform/base/text.h"
#include "platform/host/fault_injection.h"
#include "platform/host/machine.h"
#include "platform/win/desktop_shell.h"
#include "platform/win/environment.h"
#include "platform/win/journal.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace win;

// handlesBefore_ is set when the fixture is constructed, before SetUp and the test body, so
// handles opened during setup are part of the baseline.
class Process : public qztest::TempMachine {
 protected:
  void TearDown() override {
    EXPECT_EQ(OpenHandleCount(), handlesBefore_) << "a test left handles open";
    TempMachine::TearDown();
  }

  // A host shell script as a program of the machine.
  void PutScript(std::u16string_view path, const std::string& body) {
    // The shebang makes the file a host shell script. The 0755 mode matters too: noexec.exe below
    // has a shebang but no exec bit and is refused with ERROR_ACCESS_DENIED.
    PutFile(path, "#!/bin/sh\n" + body + "\n");
    ASSERT_EQ(::chmod(Host(path).c_str(), 0755), 0);
  }

  // A program that writes its directory and arguments, one a line, to
  // args.txt beside itself and exits with the given code.
  void PutRecorder(std::u16string_view path, int exitCode = 0) {
    // Writes the host $PWD, then QZ_CURRENT_DIRECTORY, then each argument; "$@" leaves out $0, so
    // the arguments start at index 2.
    PutScript(path, "printf '%s\\n' \"$PWD\" \"$QZ_CURRENT_DIRECTORY\" \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit " +
                        std::to_string(exitCode));
  }

  // Splits args.txt at each newline: "a\nb\n" gives {"a", "b"}, with no empty entry after the
  // final newline.
  std::vector<std::string> RecordedLines(std::u16string_view folder) const {
    std::string text = GetFile(std::u16string(folder) + u"\\args.txt");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  // Starts the program by its path with the command line and waits: its
  // exit code, or nothing with the reason in the last error.
  static std::optional<DWORD> Run(const std::u16string& program, std::u16string commandLine,
                                  const char16_t* directory = nullptr) {
    STARTUPINFOW startup;
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    // When a program path is given, the program is found from that path and the command line is
    // passed unchanged.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, directory, &startup,
                        &info))
      return std::nullopt;
    // Waits without a timeout, then closes both handles so that TearDown finds the same handle
    // count.
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
  }

  size_t handlesBefore_ = OpenHandleCount();
};

// Backslashes are literal unless they come before a quote. Three before a quote give one backslash
// and a literal quote, and two before a closing quote give one backslash and end the quotes. A
// doubled quote inside quotes is a literal quote, an empty quoted pair is an empty argument, and
// an empty line gives no arguments.
TEST(CommandLine, ArgumentsSplitAsTheRuntimeSplitsThem) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> args;
  } cases[] = {
      {u"prog a b", {u"prog", u"a", u"b"}},
      {u"\"C:\\Program Files\\x.exe\" /s", {u"C:\\Program Files\\x.exe", u"/s"}},
      {u"prog \"a b\" c", {u"prog", u"a b", u"c"}},
      {u"prog a\\\\\\\"b", {u"prog", u"a\\\"b"}},
      {u"prog \"a\\\\\" b", {u"prog", u"a\\", u"b"}},
      {u"prog a\\b\\ c", {u"prog", u"a\\b\\", u"c"}},
      {u"prog \"a \"\"quoted\"\" b\"", {u"prog", u"a \"quoted\" b"}},
      {u"prog   ", {u"prog"}},
      {u"prog \"\"", {u"prog", u""}},
      {u"C:\\dir\\prog.exe\"x\" y", {u"C:\\dir\\prog.exex", u"y"}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.line));
    EXPECT_EQ(CommandLineToArguments(c.line), c.args);
  }
  // SplitProgramItem strips the quotes from the first item and drops the blanks after it, but
  // keeps the rest exactly as written, quotes included.
  ProgramItem item = SplitProgramItem(u"\"C:\\a b\\cmd.exe\"   /c dir \"x\"");
  EXPECT_EQ(item.program, u"C:\\a b\\cmd.exe");
  EXPECT_EQ(item.rest, u"/c dir \"x\"");
}

TEST_F(Process, AProgramGivenByItsPathRunsWithTheCommandLineAsItIs) {
  // 255 is the highest exit status a host process can report.
  for (int code : {0, 3, 7, 255}) {
    SCOPED_TRACE(code);
    std::u16string path = u"C:\\bin\\exit" + Utf8ToWide(std::to_string(code)) + u".exe";
    PutScript(path, "exit " + std::to_string(code));
    // The first item "exit.exe" differs from the file name; only the given path decides which
    // program runs.
    EXPECT_EQ(Run(path, u"exit.exe"), DWORD(code));
  }
  ASSERT_FALSE(CreateDirectory(u"C:\\work"));
  ASSERT_TRUE(SetCurrentDirectory(u"C:\\work"));
  PutRecorder(u"C:\\bin\\record.exe");
  // The first item names nothing: the program is the one given.
  EXPECT_EQ(Run(u"C:\\bin\\record.exe", u"elsewhere.exe /s C:\\dir x\\a.dll \"C:\\dir y\\b.dll\""), 0u);
  // Directories come first, the host one under root_ and then C:\work; "elsewhere.exe" does not
  // appear because the recorder skips $0, and the quoted path with a space arrives as one
  // argument.
  EXPECT_EQ(RecordedLines(u"C:\\bin"), (std::vector<std::string>{root_ + "/drive_c/work", "C:\\work", "/s",
                                                                 "C:\\dir", "x\\a.dll", "C:\\dir y\\b.dll"}));
}

TEST_F(Process, ProgramsThatCannotStartSetTheLastError) {
  PutFile(u"C:\\bin\\text.exe", "just text");
  PutFile(u"C:\\bin\\noexec.exe", "#!/bin/sh\nexit 0\n");
  // A folder named like a program, to check that a directory is refused.
  ASSERT_FALSE(CreateDirectory(u"C:\\bin\\folder.exe"));
  struct Case {
    const char16_t* path;
    DWORD error;
  } cases[] = {
      {u"C:\\bin\\missing.exe", ERROR_FILE_NOT_FOUND},
      {u"C:\\nowhere\\missing.exe", ERROR_PATH_NOT_FOUND},
      {u"C:\\bin\\text.exe", ERROR_BAD_EXE_FORMAT},
      {u"C:\\bin\\noexec.exe", ERROR_ACCESS_DENIED},
      {u"C:\\bin\\folder.exe", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    // Cleared first so that a stale error from an earlier case cannot pass the check.
    SetLastError(0);
    EXPECT_EQ(Run(c.path, u"x.exe /s"), std::nullopt);
    EXPECT_EQ(GetLastError(), c.error);
  }
  PutScript(u"C:\\bin\\ok.exe", "exit 0");
  // Only the first start fails, so the retry of the same program runs normally.
  faults::FailNth(faults::Op::processStart, 1, FileErrorKind::accessDenied);
  EXPECT_EQ(Run(u"C:\\bin\\ok.exe", u"ok.exe"), std::nullopt);
  EXPECT_EQ(Run(u"C:\\bin\\ok.exe", u"ok.exe"), 0u);
}

TEST_F(Process, TheSystemFolderIsTheMachinesWhateverTheEnvironmentSays) {
  qztest::ScopedEnv root("SystemRoot", "C:\\Downloads");
  // A decoy under the folder SystemRoot names, with a different exit code, so it is clear which of
  // the two tool.exe files is found.
  PutRecorder(u"C:\\Downloads\\system32\\tool.exe", 9);
  PutScript(u"C:\\windows\\system32\\tool.exe", "exit 4");
  char16_t folder[MAX_PATH];
  // Returns the length without the NUL: "C:\windows\system32" is 19 characters.
  EXPECT_EQ(GetSystemDirectoryW(folder, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(folder), u"C:\\windows\\system32");
  // A 19-character buffer cannot hold 19 characters plus the NUL, so the call returns the 20 it
  // needs.
  EXPECT_EQ(GetSystemDirectoryW(folder, 19), 20u);  // the size needed, with the NUL
  std::u16string line = u"tool.exe";
  // The search finds the machine's system32 copy and ignores SystemRoot.
  EXPECT_EQ(SearchProgramFile(line, true), u"C:\\windows\\system32\\tool.exe");
}

TEST_F(Process, CreateProcessFindsTheProgramAsWindowsDoes) {
  PutRecorder(u"C:\\Program Files\\My Tool\\run me.exe", 5);
  ASSERT_FALSE(CreateDirectory(u"C:\\Program Files\\My Tool\\data"));
  // The path is unquoted and has spaces, so the program is found by trying runs of words from the
  // left, such as "C:\Program", "C:\Program Files\My" and so on, until one names a file.
  std::u16string commandLine = u"C:\\Program Files\\My Tool\\run me.exe first \"second arg\"";
  STARTUPINFOW startup;
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info;
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             u"C:\\Program Files\\My Tool\\data", &startup, &info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 5u);
  EXPECT_TRUE(CloseHandle(info.hThread));
  EXPECT_TRUE(CloseHandle(info.hProcess));
  // A second close of the same handle fails.
  EXPECT_FALSE(CloseHandle(info.hProcess));
  // The program splits its own command line, unquoted path and all.
  EXPECT_EQ(RecordedLines(u"C:\\Program Files\\My Tool"),
            (std::vector<std::string>{root_ + "/drive_c/Program Files/My Tool/data",
                                      "C:\\Program Files\\My Tool\\data", "Files\\My", "Tool\\run", "me.exe", "first",
                                      "second arg"}));

  // A shorter run of words that names a program wins, as on Windows.
  PutRecorder(u"C:\\Program.exe");
  // No directory is given this time, so the program runs in the current directory and writes its
  // args.txt in C:\.
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &info));
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  // C:\Program.exe now matches the first word, so the rest of the words are split the same way as
  // before.
  EXPECT_EQ(RecordedLines(u"C:\\").at(2), "Files\\My");
}

TEST_F(Process, CreateProcessFailuresSetTheLastError) {
  PutScript(u"C:\\bin\\ok.exe", "exit 0");
  STARTUPINFOW startup;
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info;
  struct Case {
    std::u16string line;
    const char16_t* directory;
    DWORD error;
  } cases[] = {
      {u"C:\\bin\\missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
      {u"\"C:\\bin\\ok.exe", u"C:\\no such folder", ERROR_DIRECTORY},
      {u"   ", nullptr, ERROR_INVALID_PARAMETER},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.line));
    SetLastError(0);
    EXPECT_FALSE(CreateProcessW(nullptr, c.line.data(), nullptr, nullptr, FALSE, 0, nullptr, c.directory, &startup,
                                &info));
    EXPECT_EQ(GetLastError(), c.error);
  }
  std::u16string line = u"C:\\bin\\ok.exe";
  // The CREATE_SUSPENDED flag is refused with ERROR_NOT_SUPPORTED.
  EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                              &startup, &info));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  // An injected generic failure is reported as ERROR_GEN_FAILURE.
  faults::FailNth(faults::Op::processStart, 1, FileErrorKind::generic);
  EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
}

TEST_F(Process, AWindowsProgramIsRecordedInTheJournal) {
  const std::u16string dir = u"C:\\Program Files\\Ombra\\QuendaZorvel";
  // A file that begins with MZ is treated as a Windows program rather than run as a script: it is
  // recorded in the journal and reported as finished with code 0.
  PutFile(dir + u"\\Zorvelx64.exe", "MZ placeholder for Zorvelx64.exe of Quenda Zorvel\r\n");
  std::u16string line = u"\"" + dir + u"\\Zorvelx64.exe\" -open x.asc";
  STARTUPINFOW startup;
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info;
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup, &info));
  DWORD code = 1;
  // A zero timeout still gives WAIT_OBJECT_0, because the process has already finished.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  std::vector<JournalEntry> journal = ReadJournal();
  ASSERT_EQ(journal.size(), 1u);
  // The entry keeps "start" as program, the unquoted path followed by the rest of the line as
  // arguments, the directory, and "elevated" for CreateProcessW.
  EXPECT_EQ(journal[0].program, u"start");
  EXPECT_EQ(journal[0].arguments, dir + u"\\Zorvelx64.exe -open x.asc");
  EXPECT_EQ(journal[0].exitCode, 0);
  EXPECT_EQ(journal[0].directory, dir);
  EXPECT_EQ(journal[0].elevation, u"elevated");
  // Starting it by its path adds a second entry.
  EXPECT_EQ(Run(dir + u"\\Zorvelx64.exe", u"Zorvelx64.exe"), 0u);
  EXPECT_EQ(ReadJournal().size(), 2u);
}

TEST_F(Process, TheDesktopsShellStartsAProgramWithoutElevation) {
  const std::u16string dir = u"C:\\Program Files\\Ombra\\QuendaZorvel";
  const std::u16string program = dir + u"\\Zorvelx64.exe";
  PutFile(program, "MZ placeholder for Zorvelx64.exe of Quenda Zorvel\r\n");
  // Started through the desktop shell, the entry says "not elevated".
  EXPECT_TRUE(ShellExecuteAsDesktopUser(program, dir));
  std::vector<JournalEntry> journal = ReadJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].program, u"start");
  EXPECT_EQ(journal[0].arguments, program);
  EXPECT_EQ(journal[0].directory, dir);
  EXPECT_EQ(journal[0].elevation, u"not elevated");

  // Nothing to start, or no shell on the desktop to ask: refused, nothing runs.
  EXPECT_FALSE(ShellExecuteAsDesktopUser(dir + u"\\missing.exe", dir));
  // Setting QZ_MACHINE_DESKTOP to "none" leaves the desktop without a shell.
  qztest::ScopedEnv none("QZ_MACHINE_DESKTOP", "none");
  EXPECT_FALSE(ShellExecuteAsDesktopUser(program, dir));
  // Neither refused call added an entry.
  EXPECT_EQ(ReadJournal().size(), 1u);
}

TEST_F(Process, ShortPathsAreTheLongPathsOfExistingFiles) {
  PutFile(u"C:\\Program Files\\Ombra\\ASCx64.dll", "MZ");
  char16_t buffer[260] = u"C:\\Program Files\\Ombra\\ascx64.DLL";
  // The same buffer serves as input and output, and the long form comes back as given with its
  // case kept: "C:\Program Files\Ombra\ascx64.DLL" is 33 characters.
  DWORD n = GetShortPathNameW(buffer, buffer, 260);
  EXPECT_EQ(n, 33u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Program Files\\Ombra\\ascx64.DLL");
  char16_t small[10] = u"";
  // "C:\Program Files" is 16 characters, so a 10-character buffer returns 17, the size with the
  // NUL, and the buffer is left untouched.
  EXPECT_EQ(GetShortPathNameW(u"C:\\Program Files", small, 10), 17u);
  EXPECT_EQ(small[0], u'\0');
  ASSERT_TRUE(SetCurrentDirectory(u"C:\\Program Files"));
  // A relative name is checked for existence against the current directory but returned as it was
  // given.
  EXPECT_EQ(GetShortPathNameW(u"Ombra", buffer, 260), 5u);
  EXPECT_EQ(std::u16string(buffer), u"Ombra");
  // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND; a missing folder gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetShortPathNameW(u"C:\\Program Files\\Ombra\\ASYx64.dll", buffer, 260), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetShortPathNameW(u"C:\\Nowhere\\ASYx64.dll", buffer, 260), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Process, EnvironmentCallsHaveWindowsShapes) {
  qztest::ScopedEnv set("QZ_TEST_VALUE", "abc");
  qztest::ScopedEnv empty("QZ_TEST_EMPTY", "");
  char16_t buffer[16];
  EXPECT_EQ(GetEnvironmentVariableW(u"QZ_TEST_VALUE", buffer, 16), 3u);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  // A 3-character buffer cannot hold "abc" and the NUL, so the call returns the 4 it needs.
  EXPECT_EQ(GetEnvironmentVariableW(u"QZ_TEST_VALUE", buffer, 3), 4u);
  // An empty value counts as not found and sets ERROR_ENVVAR_NOT_FOUND.
  EXPECT_EQ(GetEnvironmentVariableW(u"QZ_TEST_EMPTY", buffer, 16), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
  // Unknown names, a lone % and %% are all left as they are.
  EXPECT_EQ(ExpandEnvironmentStrings(u"%QZ_TEST_VALUE%\\x %NOT_SET_HERE% 100% %%"),
            u"abc\\x %NOT_SET_HERE% 100% %%");
  // The W form counts the NUL, so "abc" gives 4.
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%QZ_TEST_VALUE%", buffer, 16), 4u);
  EXPECT_EQ(std::u16string(buffer), u"abc");
}

}  // namespace
