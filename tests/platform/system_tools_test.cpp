#include "platform/host/system_tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "platform/win/journal.h"
#include "platform/win/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_machine.h"

namespace {

using namespace win;

const std::u16string kRegsvr32 = u"C:\\windows\\system32\\regsvr32.exe";
const std::u16string kCmd = u"C:\\windows\\system32\\cmd.exe";
const std::u16string kRunas = u"C:\\windows\\system32\\runas.exe";
// Product folder that SetUp fills; it holds a space, which the unquoted regsvr32 case relies on.
const std::u16string kProduct = u"C:\\Program Files\\Ombra\\QuendaZorvel";

class SystemTools : public qztest::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    PutFile(kProduct + u"\\ASCx64.dll", "MZ placeholder");
    // The program that runas is asked to start without elevation.
    PutFile(kProduct + u"\\Zorvelx64.exe", "MZ placeholder for Zorvelx64.exe of Quenda Zorvel\r\n");
  }

  // Starts a program of the machine by its path and waits: its exit code,
  // or nothing when it could not be started.
  static std::optional<DWORD> Run(const std::u16string& program, std::u16string commandLine) {
    STARTUPINFOW startup;
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    // The command line is taken by value because CreateProcessW needs a writable buffer it may
    // change; its first word is the program name, which the journal leaves out of the arguments.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
      return std::nullopt;
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
  }

  // The command processor of the system folder, "cmd /c command".
  static std::optional<DWORD> RunCommand(std::u16string_view command) {
    // The journal records this as "cmd" with arguments "/c " followed by the command.
    return Run(kCmd, u"cmd.exe /c " + std::u16string(command));
  }

  // The journal's lines as "program|arguments|exit code|directory|elevation".
  static std::vector<std::string> Journal() {
    std::vector<std::string> lines;
    // One string per entry, so whole journals compare with a single EXPECT_EQ.
    for (const JournalEntry& e : ReadJournal())
      lines.push_back(WideToUtf8(e.program + u"|" + e.arguments + u"|") + std::to_string(e.exitCode) + "|" +
                      WideToUtf8(e.directory + u"|" + e.elevation));
    return lines;
  }
};

TEST_F(SystemTools, FreshMachineHasTheStandIns) {
  for (const char16_t* tool : {u"cmd", u"regsvr32", u"runas"}) {
    std::string text = GetFile(u"C:\\windows\\system32\\" + std::u16string(tool) + u".exe");
    EXPECT_EQ(SystemToolOfStandIn(text), WideToUtf8(tool));
  }
  EXPECT_EQ(SystemToolOfStandIn("MZ placeholder"), std::nullopt);
  EXPECT_FALSE(SystemToolsProgram().empty());
}

TEST_F(SystemTools, Regsvr32SucceedsForAnExistingDll) {
  const std::u16string dll = kProduct + u"\\ASCx64.dll";
  const std::u16string quoted = u"\"" + dll + u"\"";
  // Each case gives the arguments after "regsvr32.exe ", the expected exit code and the single
  // journal line; the directory is "C:\" because no current directory was set.
  struct Case {
    std::u16string arguments;
    DWORD exitCode;
    std::string journal;
  } cases[] = {
      {u"/s " + quoted, 0, "regsvr32|/s \"" + WideToUtf8(dll) + "\"|0|C:\\|elevated"},
      {u"/s /u " + quoted, 0, "regsvr32|/s /u \"" + WideToUtf8(dll) + "\"|0|C:\\|elevated"},
      {u"/s " + dll, 3, "regsvr32|/s " + WideToUtf8(dll) + "|3|C:\\|elevated"},  // split at the space
      {u"/s C:\\missing.dll", 3, "regsvr32|/s C:\\missing.dll|3|C:\\|elevated"},
      {u"/s ", 1, "regsvr32|/s |1|C:\\|elevated"},  // no DLL at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.journal);
    // Removing the journal first leaves only this case's line in it.
    std::remove(JournalPath().c_str());
    EXPECT_EQ(Run(kRegsvr32, u"regsvr32.exe " + c.arguments), c.exitCode);
    EXPECT_EQ(Journal(), std::vector<std::string>{c.journal});
  }
}

TEST_F(SystemTools, CommandProcessorRunsRegsvr32ByName) {
  // The current directory becomes the journal's directory and the place where a relative DLL name
  // is looked up.
  ASSERT_TRUE(SetCurrentDirectory(kProduct));
  EXPECT_EQ(RunCommand(u"regsvr32.exe /s \"" + kProduct + u"\\ASCx64.dll\""), 0u);
  EXPECT_EQ(RunCommand(u"regsvr32 /s ASCx64.dll"), 0u);  // found in system32, the DLL in the current directory
  // ASYx64.dll does not exist in the product folder, so the load fails with 3.
  EXPECT_EQ(RunCommand(u"regsvr32.exe /s ASYx64.dll"), 3u);
  std::string dir = WideToUtf8(kProduct);
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "regsvr32|/s \"" + dir + "\\ASCx64.dll\"|0|" + dir + "|elevated",
                           "cmd|/c regsvr32.exe /s \"" + dir + "\\ASCx64.dll\"|0|" + dir + "|elevated",
                           "regsvr32|/s ASCx64.dll|0|" + dir + "|elevated",
                           "cmd|/c regsvr32 /s ASCx64.dll|0|" + dir + "|elevated",
                           "regsvr32|/s ASYx64.dll|3|" + dir + "|elevated",
                           "cmd|/c regsvr32.exe /s ASYx64.dll|3|" + dir + "|elevated",
                       }));
}

// The planted regsvr32.exe in the current folder runs instead of the system32 one and is journaled
// as "start" with its full path.
TEST_F(SystemTools, TheCommandProcessorFindsAProgramInTheCurrentFolderFirst) {
  // What a planted program in the current folder gets from anyone who runs
  // a system program by name through the command processor.
  PutFile(u"C:\\Downloads\\regsvr32.exe", "MZ planted");
  ASSERT_TRUE(SetCurrentDirectory(u"C:\\Downloads"));
  EXPECT_EQ(RunCommand(u"regsvr32.exe /s x.dll"), 0u);
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "start|C:\\Downloads\\regsvr32.exe /s x.dll|0|C:\\Downloads|elevated",
                           "cmd|/c regsvr32.exe /s x.dll|0|C:\\Downloads|elevated",
                       }));
}

// Command chaining and output redirection are refused with 1 before anything runs; a quoted "&"
// stays part of the DLL name, so regsvr32 runs and fails to load it with 3.
TEST_F(SystemTools, CommandProcessorRefusesWhatItCannotRun) {
  struct Case {
    const char16_t* command;
    int exitCode;
  } cases[] = {
      {u"nosuchprogram /x", 1},
      {u"regsvr32.exe /s a.dll & del x", 1},
      {u"regsvr32.exe /s a.dll > out.txt", 1},
      {u"regsvr32.exe /s \"a&b.dll\"", 3},  // quoted operators are text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.command));
    // The exit code is compared as DWORD, the type Run returns.
    EXPECT_EQ(RunCommand(c.command), DWORD(c.exitCode));
  }
  // cmd without /c has nothing to do here.
  EXPECT_EQ(Run(kCmd, u"cmd.exe /k dir"), 1u);
}

TEST_F(SystemTools, RunasStartsTheProductWithoutElevation) {
  const std::u16string exe = kProduct + u"\\Zorvelx64.exe";
  // Runas with this trust level and a quoted existing program starts it; the journal shows the
  // product as "not elevated" while runas itself is "elevated".
  EXPECT_EQ(Run(kRunas, u"runas.exe /trustlevel:0x20000 \"" + exe + u"\""), 0u);
  std::string path = WideToUtf8(exe);
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "start|" + path + "|0|C:\\|not elevated",
                           "runas|/trustlevel:0x20000 \"" + path + "\"|0|C:\\|elevated",
                       }));
}

// Every refused form exits with 1, and only /showtrustlevels succeeds with 0.
TEST_F(SystemTools, RunasRefusesOtherUsesClearly) {
  const std::u16string exe = u"\"" + kProduct + u"\\Zorvelx64.exe\"";
  struct Case {
    std::u16string arguments;
    int exitCode;
  } cases[] = {
      {u"/trustlevel:0x40000 " + exe, 1},
      {u"/user:Administrator " + exe, 1},
      {u"/trustlevel:0x20000", 1},
      {u"/trustlevel:0x20000 \"C:\\missing.exe\"", 1},
      {u"/showtrustlevels", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.arguments));
    EXPECT_EQ(Run(kRunas, u"runas.exe " + c.arguments), DWORD(c.exitCode));
  }
  // Five entries for five runs: each run, refused or not, writes exactly one line, and none of
  // them started another program.
  EXPECT_EQ(ReadJournal().size(), 5u);
}

TEST_F(SystemTools, AMissingHostProgramMeansTheToolCannotStart) {
  qztest::ScopedEnv missing("QZ_SYSTEM_TOOLS", "/nonexistent/qzsystemtools");
  EXPECT_EQ(SystemToolsProgram(), "");
  // With no host program, CreateProcessW fails both directly and through cmd, so Run returns
  // nothing.
  EXPECT_EQ(Run(kRegsvr32, u"regsvr32.exe /s x.dll"), std::nullopt);
  EXPECT_EQ(RunCommand(u"regsvr32.exe /s x.dll"), std::nullopt);
}

}  // namespace
