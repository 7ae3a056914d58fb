/*
 * Checks the installer's registry work: the Uninstall entry in the native view, removing old
 * ProgIDs by their icon or description, removing file types, deleting key trees, and the registry
 * view flag. Helpers compare two text exports of the registry (RegistryFile) line by line, read
 * values back with their type and stored byte count, and list which Uninstall values exist in
 * their written order. Fault injection makes chosen registry calls fail, to show that a failure
 * leaves only the values written before it, closes every key and shows no message.
 */
#include "desktop/registry_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/host/fault_injection.h"
#include "tests/desktop/desktop_machine.h"

namespace {

using qztest::PutRegistryKey;
using qztest::PutRegistryText;
using qztest::RegistryKeyExists;
using qztest::U8;
using win::HKEY_CLASSES_ROOT;
using win::HKEY_LOCAL_MACHINE;

const std::u16string kUninstallKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenda Zorvel";
const std::u16string kExecutable = qztest::kProductDir + u"\\Zorvelx64.exe";
// EstimatedSize 97017 shows in the export as dword:00017af9, its hexadecimal form.
const qz::UninstallDetails kDetails = {
    .version = u"4.2.17", .installLocation = qztest::kProductDir, .estimatedSizeKiB = 97017, .installDate = u"20240501"};

// The values of the Uninstall entry in the order they are written: the
// three that an earlier release's installer also writes, then the others.
const char16_t* const kUninstallValues[] = {u"DisplayName",     u"UninstallString", u"Publisher",
                                            u"DisplayVersion",  u"DisplayIcon",     u"InstallLocation",
                                            u"EstimatedSize",   u"InstallDate",     u"NoModify",
                                            u"NoRepair"};

// The sets of lines that one registry file has and the other lacks.
std::vector<std::string> LinesOnlyIn(const std::string& text, const std::string& other) {
  // Drops a trailing CR so CRLF and LF exports compare equal, skips empty lines, and sorts,
  // because set_difference needs sorted input.
  auto lines = [](const std::string& t) {
    std::vector<std::string> out;
    std::istringstream in(t);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<std::string> a = lines(text), b = lines(other), only;
  // A line that text holds twice and other holds once is returned once: the difference counts
  // repeats.
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only));
  return only;
}

// The type and bytes of a value, read in the native view.
struct StoredValue {
  win::DWORD type = 0;
  std::u16string text;
  win::DWORD bytes = 0;
};
// Opens the key under HKLM with the given view flag. It returns nullopt when either the key or the
// value is missing.
std::optional<StoredValue> ReadValue(const std::u16string& key, const char16_t* name, win::REGSAM view,
                                     uint32_t* number = nullptr) {
  win::HKEY handle = nullptr;
  if (win::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, win::KEY_QUERY_VALUE | view, &handle) != 0)
    return std::nullopt;
  StoredValue value;
  // The buffer is zeroed so the text ends at the first NUL. value.bytes goes in as the buffer's
  // 2048 bytes and comes back as the stored size.
  char16_t buffer[1024] = {};
  value.bytes = sizeof buffer;
  const win::LSTATUS rc = win::RegQueryValueExW(handle, name, nullptr, &value.type,
                                                reinterpret_cast<win::LPBYTE>(buffer), &value.bytes);
  win::RegCloseKey(handle);
  if (rc != 0) return std::nullopt;
  // For a DWORD value this text means nothing; those callers read number, which gets the first
  // four stored bytes.
  value.text = buffer;
  if (number) std::memcpy(number, buffer, sizeof *number);
  return value;
}

// The Uninstall entry's values that exist, in the order of kUninstallValues.
std::vector<std::string> UninstallValuesPresent() {
  // Keeping kUninstallValues' order lets the fault test compare what exists against a prefix of
  // the full list.
  std::vector<std::string> present;
  for (const char16_t* name : kUninstallValues)
    if (ReadValue(kUninstallKey, name, win::KEY_WOW64_64KEY)) present.push_back(U8(name));
  return present;
}

class RegistryEntries : public qztest::DesktopMachine {
 protected:
  // A ProgID with the verbs, DDE keys and icon that a product registration leaves.
  static void PutProgId(const std::u16string& progId, const std::u16string& icon, win::DWORD iconType = win::REG_SZ,
                        const std::u16string& description = u"Some document") {
    PutRegistryText(HKEY_CLASSES_ROOT, progId, u"", description);
    PutRegistryText(HKEY_CLASSES_ROOT, progId + u"\\DefaultIcon", u"", icon, iconType);
    for (const char16_t* verb : {u"open", u"print", u"printto"}) {
      const std::u16string shell = progId + u"\\shell\\" + verb;
      PutRegistryText(HKEY_CLASSES_ROOT, shell + u"\\command", u"", u"\"" + kExecutable + u"\" \"%1\"");
      PutRegistryText(HKEY_CLASSES_ROOT, shell + u"\\ddeexec", u"", u"[open(\"%1\")]");
      PutRegistryText(HKEY_CLASSES_ROOT, shell + u"\\ddeexec\\Application", u"", u"Zorvel");
      PutRegistryKey(HKEY_CLASSES_ROOT, shell + u"\\ddeexec\\Topic");
    }
  }
};

TEST_F(RegistryEntries, AFirstInstallationAddsOnlyTheUninstallEntry) {
  QZ_NEEDS_EMULATED_MACHINE("compares the registry file");
  struct Case {
    const char* architecture;
    const char* section;
  } cases[] = {
      {"AMD64", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenda Zorvel]"},
      {"x86", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenda Zorvel]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.architecture);
    // An architecture the machine cannot switch to skips its case.
    if (!UseArchitecture(c.architecture)) continue;
    PutRegistryKey(HKEY_CLASSES_ROOT, u".txt");  // lays the registry out before the snapshot
    const std::string before = RegistryFile();

    // None of these types or ProgIDs exist, so the removals must add or delete no line; the
    // before-only difference stays empty.
    for (auto [extension, kind] : {std::pair{u".asc", u"Schematic"}, std::pair{u".cir", u"Netlist"},
                                   std::pair{u".raw", u"Rawfile"}, std::pair{u".asy", u"Symbol"}})
      qz::RemoveFileType(extension, kind);
    qz::RemoveOldProgIds();
    qz::RegisterUninstallEntry(kExecutable, kDetails);

    const std::string after = RegistryFile();
    EXPECT_EQ(LinesOnlyIn(before, after), std::vector<std::string>{});
    // Both architectures expect the same section, the native Uninstall key, never a WOW6432Node
    // one. The list is sorted to match LinesOnlyIn's sorted result.
    std::vector<std::string> added = {
        c.section,
        "\"DisplayName\"=\"Quenda Zorvel\"",
        "\"Publisher\"=\"Tessaly Corporation\"",
        "\"UninstallString\"=\"\\\"C:\\\\Program Files\\\\Ombra\\\\QuendaZorvel\\\\Zorvelx64.exe\\\" -uninstall\"",
        "\"DisplayVersion\"=\"4.2.17\"",
        "\"DisplayIcon\"=\"C:\\\\Program Files\\\\Ombra\\\\QuendaZorvel\\\\Zorvelx64.exe\"",
        "\"InstallLocation\"=\"C:\\\\Program Files\\\\Ombra\\\\QuendaZorvel\"",
        "\"EstimatedSize\"=dword:00017af9",
        "\"InstallDate\"=\"20240501\"",
        "\"NoModify\"=dword:00000001",
        "\"NoRepair\"=dword:00000001",
    };
    std::sort(added.begin(), added.end());
    EXPECT_EQ(LinesOnlyIn(after, before), added);

    // Each text value counts its terminating NUL; each number is four bytes.
    for (auto [name, text] : {std::pair{u"DisplayName", std::u16string(u"Quenda Zorvel")},
                              std::pair{u"UninstallString", u"\"" + kExecutable + u"\" -uninstall"},
                              std::pair{u"Publisher", std::u16string(u"Tessaly Corporation")},
                              std::pair{u"DisplayVersion", std::u16string(u"4.2.17")},
                              std::pair{u"DisplayIcon", kExecutable},
                              std::pair{u"InstallLocation", qztest::kProductDir},
                              std::pair{u"InstallDate", std::u16string(u"20240501")}}) {
      std::optional<StoredValue> value = ReadValue(kUninstallKey, name, win::KEY_WOW64_64KEY);
      ASSERT_TRUE(value.has_value()) << U8(name);
      EXPECT_EQ(value->type, win::REG_SZ);
      EXPECT_EQ(U8(value->text), U8(text));
      // The stored size is (characters + 1) × 2; for example "4.2.17" has 6 characters and takes
      // 14 bytes.
      EXPECT_EQ(value->bytes, (text.size() + 1) * 2);
    }
    for (auto [name, expected] : {std::pair{u"EstimatedSize", 97017u}, std::pair{u"NoModify", 1u},
                                  std::pair{u"NoRepair", 1u}}) {
      uint32_t number = 0;
      std::optional<StoredValue> value = ReadValue(kUninstallKey, name, win::KEY_WOW64_64KEY, &number);
      ASSERT_TRUE(value.has_value()) << U8(name);
      EXPECT_EQ(value->type, win::REG_DWORD);
      EXPECT_EQ(value->bytes, 4u);
      EXPECT_EQ(number, expected);
    }
    EXPECT_EQ(win::OpenRegistryKeyCount(), 0u);
  }
}

TEST_F(RegistryEntries, UninstallEntryIsInTheNativeViewAndRewrittenByALaterRun) {
  const bool sixtyFourBit = UseArchitecture("AMD64");
  // The first run writes other values, so the checks below show that the second run replaces them
  // and does not keep them.
  qz::RegisterUninstallEntry(u"C:\\Old\\Zorvelx86.exe", {u"1.0.0", u"C:\\Old", 1, u"20200101"});
  qz::RegisterUninstallEntry(kExecutable, kDetails);
#ifndef _WIN32
  // Only the emulated export is text to search: no Uninstall key under WOW6432Node may appear.
  EXPECT_EQ(RegistryFile().find("WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quenda"),
            std::string::npos);
#endif
  std::optional<StoredValue> value = ReadValue(kUninstallKey, u"UninstallString", win::KEY_WOW64_64KEY);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(U8(value->text), U8(u"\"" + kExecutable + u"\" -uninstall"));
  for (auto [name, text] : {std::pair{u"DisplayVersion", u"4.2.17"}, std::pair{u"InstallLocation", u"C:\\Program Files\\Ombra\\QuendaZorvel"}}) {
    value = ReadValue(kUninstallKey, name, win::KEY_WOW64_64KEY);
    ASSERT_TRUE(value.has_value()) << U8(name);
    EXPECT_EQ(U8(value->text), U8(text));
  }
  // On 64-bit Windows the installer's own 32-bit view does not see it.
  if (sixtyFourBit) {
    // View 0 is the process's own 32-bit view; on 64-bit Windows the entry must not be in it.
    EXPECT_EQ(ReadValue(kUninstallKey, u"UninstallString", 0), std::nullopt);
  }
}

TEST_F(RegistryEntries, FailedRegistryCallsWriteNothingAndStaySilent) {
  QZ_NEEDS_EMULATED_MACHINE("compares the registry file");
  const std::string before = RegistryFile();
  // From the first registry call on, up to 1000 calls fail.
  win::faults::FailNth(win::faults::Op::registry, 1, win::FileErrorKind::accessDenied, 1000);
  qz::RegisterUninstallEntry(kExecutable, kDetails);
  qz::RemoveOldProgIds();
  win::faults::Reset();
  EXPECT_EQ(RegistryFile(), before);
  EXPECT_EQ(win::OpenRegistryKeyCount(), 0u);
  EXPECT_TRUE(MessageTexts().empty());
}

// Every registry call of the entry failing in turn, alone or with all that
// follow it: the values written are always those before the failure in the
// order of kUninstallValues (the Part's three first), and with a single
// failure every other value is still written; nothing is shown and no key
// stays open.
TEST_F(RegistryEntries, UninstallValuesAreWrittenInTheirOrderAndEachFailsAlone) {
  win::faults::Reset();
  qz::RegisterUninstallEntry(kExecutable, kDetails);
  // Counts the registry calls of one complete run; each is then made to fail in turn.
  const uint64_t calls = win::faults::Count(win::faults::Op::registry);
  const std::vector<std::string> all = UninstallValuesPresent();
  ASSERT_EQ(all.size(), std::size(kUninstallValues));
  for (uint64_t nth = 1; nth <= calls; ++nth) {
    // times 1 fails only call nth; times calls fails nth and every call after it.
    for (uint64_t times : {uint64_t(1), calls}) {
      SCOPED_TRACE("registry call " + std::to_string(nth) + " failing, times " + std::to_string(times));
      // Each case starts from a fresh machine, so values from earlier cases do not count as
      // present.
      FreshMachine();
      win::faults::Reset();
      win::faults::FailNth(win::faults::Op::registry, nth, win::FileErrorKind::accessDenied, times);
      qz::RegisterUninstallEntry(kExecutable, kDetails);
      win::faults::Reset();
      const std::vector<std::string> present = UninstallValuesPresent();
      // With one failed call, either nothing exists (the failed call stopped the whole entry) or
      // at most one of the values is missing; with 10 values, 0, 9 or 10 pass.
      if (times == 1)
        EXPECT_TRUE(present.empty() || present.size() + 1 >= all.size()) << present.size();
      else
        EXPECT_EQ(present, std::vector<std::string>(all.begin(), all.begin() + present.size()));
      EXPECT_EQ(win::OpenRegistryKeyCount(), 0u);
      EXPECT_TRUE(MessageTexts().empty());
    }
  }
}

TEST(UninstallDetails, InstallDateAndSizeInTheirRegistryForms) {
  auto date = [](uint16_t year, uint16_t month, uint16_t day) {
    win::SYSTEMTIME time{};
    time.wYear = year, time.wMonth = month, time.wDay = day;
    return U8(qz::InstallDateText(time));
  };
  // The date is YYYYMMDD with zero padding, so year 999 becomes 0999.
  EXPECT_EQ(date(2024, 5, 1), "20240501");
  EXPECT_EQ(date(999, 12, 31), "09991231");
  struct Case {
    uint64_t bytes;
    uint32_t kib;
  } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {99317150, 96990}, {uint64_t(1) << 50, 0xFFFFFFFFu}};
  for (const Case& c : cases) EXPECT_EQ(qz::SizeInKiB(c.bytes), c.kib) << c.bytes;
}

TEST_F(RegistryEntries, IconRuleRemovesProgIdsWhoseIconNamesTheProduct) {
  QZ_NEEDS_EMULATED_MACHINE("compares the registry file");
  const std::u16string icon = qztest::kProductDir + u"\\Zorvelx64.exe,0";
  struct Case {
    const char16_t* progId;
    std::u16string icon;
    win::DWORD type;
    bool removed;
  } cases[] = {
      {u"Quenda.Schematic", icon, win::REG_SZ, true},
      {u"Quenda.Symbol", qztest::kProductDir + u"\\Zorvelx64.exe", win::REG_SZ, false},  // no comma after ".exe"
      {u"Quenda.Netlist", icon, win::REG_EXPAND_SZ, false},
      {u"Sp.Document", u"C:\\Old\\PELORN.EXE,1", win::REG_SZ, true},
      {u"Quenda Netlist", u"D:\\QZ\\zorvelX86.exe,2", win::REG_SZ, true},
      {u"Quenda.Rawfile", u"C:\\Other\\Zorvelx64.exe.bak,0", win::REG_SZ, false},
      {u"Other.Document", icon, win::REG_SZ, false},  // not one of the old ProgIDs
  };
  for (const Case& c : cases) PutProgId(c.progId, c.icon, c.type);
  PutRegistryText(HKEY_CLASSES_ROOT, u".asc", u"", u"Quenda.Schematic");

  qz::RemoveOldProgIds();

  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.progId));
    EXPECT_EQ(RegistryKeyExists(HKEY_CLASSES_ROOT, c.progId), !c.removed);
    if (!c.removed) {
      EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, std::u16string(c.progId) + u"\\shell\\open\\ddeexec\\Topic"));
      EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, std::u16string(c.progId) + u"\\DefaultIcon"));
    }
  }
  // No key below Quenda.Schematic is left in the export.
  EXPECT_EQ(RegistryFile().find("Quenda.Schematic\\"), std::string::npos);
  // .asc still names the removed ProgID; only RemoveFileType deletes it.
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, u".asc"));  // extensions are RemoveFileType's
  EXPECT_EQ(win::OpenRegistryKeyCount(), 0u);
}

TEST_F(RegistryEntries, DescriptionRuleCoversOnlyTheFirstFourProgIds) {
  // The icon points elsewhere, so only the description can lead to a removal here.
  const std::u16string otherIcon = u"C:\\Other\\viewer.exe,0";
  struct Case {
    const char16_t* createdAs;
    const char16_t* description;
    win::DWORD type;
    // The cases show that REG_EXPAND_SZ descriptions are kept, and that ACS and ECS are not among
    // the covered names even with a matching description.
    bool removed;
  } cases[] = {
      {u"ASC.Document", u"QUENDA schematic", win::REG_SZ, true},
      {u"CIR.DOCUMENT", u"Netlist of quenda", win::REG_SZ, true},  // names compare without case
      {u"Asy.Document", u"Quenda Symbol", win::REG_EXPAND_SZ, false},
      {u"ACS.Document", u"Schematic", win::REG_SZ, false},
      {u"ECS.Document", u"Quenda Schematic", win::REG_SZ, false},
  };
  for (const Case& c : cases) {
    PutProgId(c.createdAs, otherIcon, win::REG_SZ);
    // Replaces the default description that PutProgId wrote, now with the case's text and type.
    PutRegistryText(HKEY_CLASSES_ROOT, c.createdAs, u"", c.description, c.type);
  }

  qz::RemoveOldProgIds();

  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.createdAs));
    EXPECT_EQ(RegistryKeyExists(HKEY_CLASSES_ROOT, c.createdAs), !c.removed);
  }
}

TEST_F(RegistryEntries, RemoveFileTypeRemovesTheExtensionAndItsProgId) {
  PutRegistryText(HKEY_CLASSES_ROOT, u".asc", u"", u"Quenda.Schematic");
  // A nested ShellEx key, so the extension must be deleted as a whole tree.
  PutRegistryText(HKEY_CLASSES_ROOT, u".asc\\ShellEx\\{8895b1c6-b41f-4c1c-a562-0d564250836f}", u"", u"{guid}");
  PutProgId(u"Quenda.Schematic", u"C:\\Other\\viewer.exe,0");
  PutRegistryText(HKEY_CLASSES_ROOT, u".asy", u"", u"Quenda.Symbol");

  qz::RemoveFileType(u".asc", u"Schematic");

  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, u".asc"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, u"Quenda.Schematic"));
  // The extension is gone from HKLM's Classes in the 64-bit view as well.
  EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Classes\\.asc", win::KEY_WOW64_64KEY));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, u".asy"));
  EXPECT_EQ(win::OpenRegistryKeyCount(), 0u);
}

TEST_F(RegistryEntries, RemoveProgIdDeletesTheWholeProgIdAndNothingForAnEmptyName) {
  QZ_NEEDS_EMULATED_MACHINE("compares the registry file");
  PutProgId(u"Quenda.Symbol", u"C:\\x.exe,0");
  PutRegistryKey(HKEY_CLASSES_ROOT, u"Quenda.Symbol\\CLSID");
  // A key directly below HKCR, which a ProgID path built from an empty name could reach; it must
  // survive.
  PutRegistryKey(HKEY_CLASSES_ROOT, u"shell");  // what an empty ProgID would name below the root
  const std::string before = RegistryFile();

  qz::RemoveProgId(u"");
  EXPECT_EQ(RegistryFile(), before);

  qz::RemoveProgId(u"Quenda.Symbol");
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, u"Quenda.Symbol"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, u"shell"));
}

TEST_F(RegistryEntries, DeleteRegistryTreeRemovesNestedKeysAndCountsAnAbsentKeyAsRemoved) {
  for (const char16_t* key : {u"QZ.Test\\a\\b\\c", u"QZ.Test\\a\\b2", u"QZ.Test\\z", u"QZ.Sibling"})
    PutRegistryKey(HKEY_CLASSES_ROOT, key);
  // QZ.Sibling shares the "QZ." prefix but is a separate key and stays.
  EXPECT_TRUE(qz::DeleteRegistryTree(HKEY_CLASSES_ROOT, u"QZ.Test"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, u"QZ.Test"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, u"QZ.Sibling"));
  // Deleting an absent key, whether already removed or never there, reports success.
  EXPECT_TRUE(qz::DeleteRegistryTree(HKEY_CLASSES_ROOT, u"QZ.Test"));
  EXPECT_TRUE(qz::DeleteRegistryTree(HKEY_CLASSES_ROOT, u"No\\Such\\Key"));
  EXPECT_EQ(win::OpenRegistryKeyCount(), 0u);
}

TEST_F(RegistryEntries, DeleteRegistryTreeStopsAtWhatItCannotDelete) {
  // Keys in the 64-bit view only: the view-less deletion cannot reach them,
  // while the enumeration (with the view flag) keeps listing them. A 32-bit
  // Windows has one view.
  if (UseArchitecture("AMD64")) {
    const std::u16string root = u"SOFTWARE\\QZ.Test";
    for (const char16_t* child : {u"\\first\\deeper", u"\\second"})
      PutRegistryKey(HKEY_LOCAL_MACHINE, root + child, win::KEY_WOW64_64KEY);
    // The delete fails on the 64-bit-only keys and returns false, leaving them in place rather
    // than looping over the same listing.
    EXPECT_FALSE(qz::DeleteRegistryTree(HKEY_LOCAL_MACHINE, root));
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, root + u"\\first\\deeper", win::KEY_WOW64_64KEY));
  }

  // A failing open (other than "not found") is a failure too.
  PutRegistryKey(HKEY_CLASSES_ROOT, u"QZ.Test\\child");
  // The two failures hit the first delete attempt and then the open that follows it, so the tree
  // stays and false comes back.
  win::faults::FailNth(win::faults::Op::registry, 1, win::FileErrorKind::accessDenied, 2);  // delete, then open
  EXPECT_FALSE(qz::DeleteRegistryTree(HKEY_CLASSES_ROOT, u"QZ.Test"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, u"QZ.Test\\child"));
  EXPECT_EQ(win::OpenRegistryKeyCount(), 0u);
}

TEST_F(RegistryEntries, DeleteRegistryTreeRefusesPathsThatNameTheParent) {
  QZ_NEEDS_EMULATED_MACHINE("compares the registry file");
  PutRegistryKey(HKEY_CLASSES_ROOT, u"QZ.Keep\\child");
  const std::string before = RegistryFile();
  for (const char16_t* path : {u"", u"\\QZ.Keep", u"SOFTWARE\\Classes\\", u"QZ.Keep\\\\child"}) {
    SCOPED_TRACE(U8(path));
    EXPECT_FALSE(qz::DeleteRegistryTree(path[0] == u'S' ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT, path));
  }
  EXPECT_EQ(RegistryFile(), before);
}

TEST_F(RegistryEntries, ViewFlagFollowsTheNativeProcessor) {
  if (!UseArchitecture("AMD64")) {
    EXPECT_EQ(qz::RegistryViewFlag(), 0u);
    return;
  }
  EXPECT_EQ(qz::RegistryViewFlag(), win::REGSAM(win::KEY_WOW64_64KEY));
  // The remaining checks switch the architecture through the emulated machine.
  QZ_NEEDS_EMULATED_MACHINE("QZ_MACHINE_ARCH");
  UseArchitecture("x86");
  EXPECT_EQ(qz::RegistryViewFlag(), 0u);
  // An architecture value that is neither AMD64 nor x86 also gives no view flag.
  UseArchitecture("noexport");
  EXPECT_EQ(qz::RegistryViewFlag(), 0u);
}

}  // namespace
