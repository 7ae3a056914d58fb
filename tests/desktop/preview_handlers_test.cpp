/*
 * Checks how regsvr32 is run to register and unregister the preview handler DLLs on the emulated
 * desktop machine. Each test puts DLL files in place, calls a qz registration or write function,
 * and then compares the machine's journal of process starts. Each journal line reads
 * program|arguments|0 or 1|current folder, and the third field is 1 for the runs that fail here.
 * The cases cover the x64 pair falling back to the x86 pair, running the pair again after one
 * failure, ignoring planted programs, quoting paths with spaces, and unregistering before an
 * installed DLL is overwritten.
 */
#include "desktop/preview_handlers.h"

#include <gtest/gtest.h>

#include "engine/member_extraction.h"
#include "platform/host/fault_injection.h"
#include "platform/host/file_system.h"
#include "platform/win/runtime.h"
#include "tests/desktop/desktop_machine.h"

namespace {

using qztest::kProductDir;
using qztest::U8;

// A folder without spaces, so the DLL argument stays unquoted; APathWithSpacesIsQuoted uses
// kProductDir for the quoted form.
const std::u16string kPlainDir = u"C:\\Quenda";

class PreviewHandlers : public qztest::DesktopMachine {
 protected:
  // Records the directory as the installation and then writes each named DLL there, with content
  // starting with "MZ".
  void InstallDlls(const std::u16string& directory, std::initializer_list<const char16_t*> names) {
    UseInstallation(directory, 1);
    for (const char16_t* name : names) PutFile(directory + u"\\" + name, "MZ preview handler");
  }
};

// regsvr32 runs in the system folder, its current folder.
const std::string kSys = "C:\\windows\\system32";

// Both x64 DLLs exist, so each is run once from system32 and no fallback follows.
TEST_F(PreviewHandlers, On64BitWindowsTheX64PairIsRegisteredDirectly) {
  InstallDlls(kPlainDir, {u"ASCx64.dll", u"ASYx64.dll"});
  qz::RegisterPreviewHandlers();
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "regsvr32|/s C:\\Quenda\\ASCx64.dll|0|" + kSys,
                           "regsvr32|/s C:\\Quenda\\ASYx64.dll|0|" + kSys,
                       }));
}

// The x64 pair is still tried first. Its DLLs are absent, so Regsvr32Argument gives an empty
// argument and both runs fail (1); only then is the x86 pair registered.
TEST_F(PreviewHandlers, On32BitWindowsTheFailedRunsFallBackToTheX86Pair) {
  UseArchitecture("x86");
  InstallDlls(kPlainDir, {u"ASCx86.dll", u"ASYx86.dll"});
  qz::RegisterPreviewHandlers();
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "regsvr32|/s |1|" + kSys,  // the absent x64 DLLs have no short path
                           "regsvr32|/s |1|" + kSys,
                           "regsvr32|/s C:\\Quenda\\ASCx86.dll|0|" + kSys,
                           "regsvr32|/s C:\\Quenda\\ASYx86.dll|0|" + kSys,
                       }));
}

// With ASYx64.dll absent the pair fails, so the whole pair runs once more: ASC succeeds and the
// empty-argument run fails both times, giving four lines in all.
TEST_F(PreviewHandlers, OneFailedRunRegistersThePairAgain) {
  InstallDlls(kPlainDir, {u"ASCx64.dll"});  // ASYx64.dll missing
  qz::RegisterPreviewHandlers();
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "regsvr32|/s C:\\Quenda\\ASCx64.dll|0|" + kSys,
                           "regsvr32|/s |1|" + kSys,
                           "regsvr32|/s C:\\Quenda\\ASCx64.dll|0|" + kSys,
                           "regsvr32|/s |1|" + kSys,  // no short path: no DLL named
                       }));

  // A run that cannot start at all counts as a failure too.
  std::remove(win::JournalPath().c_str());
  InstallDlls(kPlainDir, {u"ASYx64.dll"});
  // The first process start (ASC) fails and leaves no journal line. ASY then succeeds, but the
  // pair still counts as failed and runs again, giving ASY, ASC, ASY.
  win::faults::FailNth(win::faults::Op::processStart, 1, win::FileErrorKind::accessDenied);
  qz::RegisterPreviewHandlers();
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "regsvr32|/s C:\\Quenda\\ASYx64.dll|0|" + kSys,
                           "regsvr32|/s C:\\Quenda\\ASCx64.dll|0|" + kSys,
                           "regsvr32|/s C:\\Quenda\\ASYx64.dll|0|" + kSys,
                       }));
}

TEST_F(PreviewHandlers, NeitherComspecNorTheCurrentFolderChoosesRegsvr32) {
  InstallDlls(kPlainDir, {u"ASCx64.dll", u"ASYx64.dll"});
  // Programs of that name where a user can put them: where COMSPEC points
  // and in the current folder. Each would be journaled as a start of its own.
  for (const char16_t* planted : {u"C:\\Tools\\regsvr32.exe", u"C:\\Tools\\cmd.exe", u"C:\\Downloads\\regsvr32.exe",
                                  u"C:\\Downloads\\cmd.exe"})
    PutFile(planted, "MZ planted");
  // COMSPEC and the current folder both point at planted programs; any start of them would add its
  // own journal line.
  SetEnv("COMSPEC", "C:\\Tools\\cmd.exe");
  ASSERT_TRUE(win::SetCurrentDirectory(u"C:\\Downloads"));
  qz::RegisterPreviewHandlers();
  // Registration by the shell journals the same regsvr32 starts from system32 as the direct
  // registration.
  qz::RegisterPreviewHandlersByShell();
  qz::UnregisterServerDll(kPlainDir + u"\\ASCx64.dll");
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "regsvr32|/s C:\\Quenda\\ASCx64.dll|0|" + kSys,
                           "regsvr32|/s C:\\Quenda\\ASYx64.dll|0|" + kSys,
                           "regsvr32|/s C:\\Quenda\\ASCx64.dll|0|" + kSys,
                           "regsvr32|/s C:\\Quenda\\ASYx64.dll|0|" + kSys,
                           "regsvr32|/s /u C:\\Quenda\\ASCx64.dll|0|" + kSys,
                       }));

  // Without the system's own regsvr32 nothing is registered: no other one runs.
  std::remove(win::JournalPath().c_str());
  ASSERT_FALSE(win::RemoveFile(u"C:\\windows\\system32\\regsvr32.exe"));
  qz::RegisterPreviewHandlers();
  qz::UnregisterServerDll(kPlainDir + u"\\ASCx64.dll");
  // With system32's regsvr32 gone, neither registration nor unregistration starts anything or
  // shows a message.
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(PreviewHandlers, APathWithSpacesIsQuoted) {
  // kProductDir contains spaces, so every DLL argument in this test is quoted.
  InstallDlls(kProductDir, {u"ASCx64.dll", u"ASYx64.dll"});
  const std::string dir = U8(kProductDir);
  qz::RegisterPreviewHandlers();
  qz::UnregisterServerDll(kProductDir + u"\\ASYx64.dll");
  qz::RegisterPreviewHandlersByShell();
  // The lines follow the call order: the pair, then the /u run for ASY, then the pair again from
  // the shell registration.
  EXPECT_EQ(Journal(), (std::vector<std::string>{
                           "regsvr32|/s \"" + dir + "\\ASCx64.dll\"|0|" + kSys,
                           "regsvr32|/s \"" + dir + "\\ASYx64.dll\"|0|" + kSys,
                           "regsvr32|/s /u \"" + dir + "\\ASYx64.dll\"|0|" + kSys,
                           "regsvr32|/s \"" + dir + "\\ASCx64.dll\"|0|" + kSys,
                           "regsvr32|/s \"" + dir + "\\ASYx64.dll\"|0|" + kSys,
                       }));
  EXPECT_TRUE(MessageTexts().empty());
}

// The stored bytes of a plain (not compressed) catalogue entry.
struct PlainEntry {
  std::string content;
  qz::PayloadEntry entry{};
  // The entry's data pointer points into content, with size content.size(), so entry is valid only
  // while this object and its string are unchanged.
  explicit PlainEntry(std::string text) : content(std::move(text)) {
    entry = {".\\ASYx64.dll", 0, uint32_t(content.size()), 0, 0,
             reinterpret_cast<const unsigned char*>(content.data())};
  }
};

TEST_F(PreviewHandlers, OverwritingAnInstalledDllUnregistersItBeforeThePauseAndTheOpen) {
  const std::u16string dll = kProductDir + u"\\ASYx64.dll";
  PutFile(dll, "old DLL");
  struct AtPause {
    unsigned milliseconds;
    std::vector<std::string> journal;
    std::string content;
  };
  std::vector<AtPause> pauses;
  // Records the journal and the DLL's bytes at the moment of each pause, so the test can show what
  // had already happened before it.
  win::SetSleepHook([&](unsigned ms) { pauses.push_back({ms, Journal(), GetFile(dll)}); });

  PlainEntry entry("new DLL");
  // UnregisterServerDll is passed as the step that runs before the target file is opened for
  // writing.
  EXPECT_EQ(qz::WriteEntryFile(entry.entry, dll, qz::UnregisterServerDll).kind, qz::EntryWriteKind::written);

  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0].milliseconds, 500u);
  // At the 500 ms pause the old DLL has already been unregistered with its quoted path, yet the
  // file still holds the old content; the new bytes arrive only after the pause.
  EXPECT_EQ(pauses[0].journal, std::vector<std::string>{"regsvr32|/s /u \"" + U8(dll) + "\"|0|" + kSys});
  EXPECT_EQ(pauses[0].content, "old DLL");
  EXPECT_EQ(GetFile(dll), "new DLL");
}

// Cases: a relative path only opens the file; an absent absolute path still runs regsvr32 /u with
// an empty argument, which fails with 1; a root-relative path counts as absolute and is passed
// exactly as written.
TEST_F(PreviewHandlers, OnlyAbsoluteDllPathsAreUnregistered) {
  ASSERT_TRUE(win::SetCurrentDirectory(u"C:\\"));
  struct Case {
    std::u16string path;
    std::vector<std::string> journal;
  } cases[] = {
      {u"Quenda\\ASCX64.DLL", {}},                         // relative: the open only
      {u"C:\\Fresh\\ASCx64.dll", {"regsvr32|/s /u |1|" + kSys}},  // not there yet: an empty argument, silently failing
      {u"\\Quenda\\ASYx64.Dll", {"regsvr32|/s /u \\Quenda\\ASYx64.Dll|0|" + kSys}},
  };
  PutFile(u"C:\\Quenda\\ASYx64.Dll", "installed");
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.path));
    std::remove(win::JournalPath().c_str());
    // Pauses are counted per case: one follows each regsvr32 run and none follows a bare open.
    const size_t pausesBefore = Sleeps().size();
    win::File file = qz::OpenForWriting(c.path, qz::UnregisterServerDll);
    // The open succeeds in every case, whether or not unregistration ran.
    EXPECT_TRUE(file);
    EXPECT_EQ(Journal(), c.journal);
    EXPECT_EQ(Sleeps().size() - pausesBefore, c.journal.empty() ? 0u : 1u);
  }
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(PreviewHandlers, TheDllArgumentIsTheShortPathQuotedWhereItHasASpace) {
  struct Case {
    std::u16string path;
    bool create;
    std::u16string expected;
  } cases[] = {
      {u"C:\\Quenda\\ASCx64.dll", true, u"C:\\Quenda\\ASCx64.dll"},
      {u"C:\\Preis \u20ac\\ASCx64.dll", true, u"\"C:\\Preis \u20ac\\ASCx64.dll\""},
      // Any character: the command line is wide text, not the ANSI code page.
      {u"C:\\\u0100bc\\ASCx64.dll", true, u"C:\\\u0100bc\\ASCx64.dll"},
      {u"C:\\Missing\\ASCx64.dll", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.path));
    // Only the created paths exist; for the missing one Regsvr32Argument returns an empty string.
    if (c.create) PutFile(c.path, "x");
    EXPECT_EQ(qz::Regsvr32Argument(c.path), c.expected);
  }
}

}  // namespace
