/*
 * Tests reading and writing .model libraries on a temporary machine. ReadModelLibrary turns each
 * .model statement into a record of the requested kind. WriteModelLibrary writes a dated header
 * and one statement per line, and NarrowTextFile rewrites 16-bit text as 8-bit text where it can.
 * Each test puts bytes on disk with PutFile and may arm a fault through win::faults to fail a
 * later open, read, write, close or rename. It then checks the bytes left in the library and that
 * no other file remains in its folder.
 */
#include "models/model_library.h"

#include <gtest/gtest.h>
#include <time.h>

#include "base/file_helpers.h"
#include "models/model_reader.h"
#include "platform/host/fault_injection.h"
#include "platform/host/local_time.h"
#include "platform/host/file_system.h"
#include "tests/models/model_test_support.h"
#include "tests/support/temp_machine.h"

namespace {

using qzmodels::Chars;
using qzmodels::SplitCrLf;
using qzmodels::Wide;
using win::faults::Op;

constexpr std::u16string_view kDir = u"C:\\lib\\cmp";
constexpr std::u16string_view kLibrary = u"C:\\lib\\cmp\\standard.bjt";

// The header carries the year of the emulated machine's local time, so the expected header bytes
// are built at run time rather than written out.
int HostYear() { return win::GetLocalTime().wYear; }

// Expected header: two comment lines, each ending in CRLF, with the kind's description and the
// year joined by a comma and a space.
std::string HeaderBytes(const std::string& kindText) {
  return "* Quenda Zorvel " + kindText + ", " + std::to_string(HostYear()) +
         "\r\n* One .model statement per line.\r\n";
}

// Each record takes the name ModelNameOf finds in its statement, as the reader would name it.
qz::ModelRecordList List(qz::ModelKind kind, const std::vector<std::u16string>& statements) {
  qz::ModelRecordList list(kind);
  for (const auto& s : statements)
    list.records.push_back(qz::MakeModelRec(kind, std::u16string(qz::ModelNameOf(s)), s));
  return list;
}

// Record texts in list order, for comparing whole lists in one assertion.
std::vector<std::u16string> Texts(const qz::ModelRecordList& list) {
  std::vector<std::u16string> texts;
  for (const auto& r : list.records) texts.push_back(r->Text());
  return texts;
}

class ModelLibrary : public qztest::TempMachine {
 protected:
  // The library folder must exist before any test writes into it. The attempts count filled in by
  // CreateDirectoryTree is not checked.
  void SetUp() override {
    TempMachine::SetUp();
    int attempts = 0;
    qz::CreateDirectoryTree(kDir, attempts);
  }

  // Names in the library's folder other than the library and its backup:
  // what a replacement may have left behind.
  std::vector<std::u16string> StrayFiles() const {
    // Only standard.bjt is left out, so any other name in the folder counts as stray.
    std::vector<std::u16string> stray;
    for (const auto& name : win::ListDirectory(kDir))
      if (name != u"standard.bjt") stray.push_back(name);
    return stray;
  }
};

TEST_F(ModelLibrary, EveryModelStatementBecomesARecordOfTheLibrarysKind) {
  // The input has a continuation line (+), a .subckt block, an upper-case .MODEL and a bare
  // .model. The continuation is joined to its statement with a space, and the .subckt lines yield
  // no records.
  PutFile(kLibrary,
          "* bipolar\r\n.model Q1 NPN(IS=1\r\n+ BF=100)\r\n.subckt X 1 2\r\nR1 1 2 1k\r\n.ends\r\n"
          ".MODEL D1 D(Is=1n)\r\n.model\r\n");
  // Pairs each kind with a dynamic_cast check for the record class that kind must produce.
  struct Kind {
    qz::ModelKind kind;
    bool (*isOfClass)(const qz::CModelRec&);
  } kinds[] = {
      {qz::ModelKind::bjt, [](const qz::CModelRec& r) { return dynamic_cast<const qz::CBjtRec*>(&r) != nullptr; }},
      {qz::ModelKind::mosfet,
       [](const qz::CModelRec& r) { return dynamic_cast<const qz::CMosfetRec*>(&r) != nullptr; }},
      {qz::ModelKind::jfet, [](const qz::CModelRec& r) { return dynamic_cast<const qz::CJfetRec*>(&r) != nullptr; }},
      {qz::ModelKind::diode,
       [](const qz::CModelRec& r) { return dynamic_cast<const qz::CDiodeRec*>(&r) != nullptr; }},
  };
  // The same file is read under every kind. The requested kind alone decides the record class: D1
  // names a D model yet becomes a CBjtRec under bjt.
  for (const Kind& k : kinds) {
    SCOPED_TRACE(win::WideToUtf8(qz::ModelKindShortName(k.kind)));
    std::optional<qz::ModelRecordList> list = qz::ReadModelLibrary(kLibrary, k.kind);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->records.size(), 3u);
    EXPECT_EQ(Texts(*list), (std::vector<std::u16string>{u".model Q1 NPN(IS=1 BF=100)", u".MODEL D1 D(Is=1n)", u".model"}));
    EXPECT_EQ(list->records[0]->Name(), u"Q1");
    EXPECT_EQ(list->records[1]->Name(), u"D1");
    // A bare .model statement is still a record, with an empty name.
    EXPECT_EQ(list->records[2]->Name(), u"");
    for (const auto& r : list->records) {
      EXPECT_TRUE(k.isOfClass(*r));
      // Every record reports CObject's runtime class, whatever its C++ class.
      EXPECT_EQ(r->GetRuntimeClass(), &win::CObject::classCObject);
    }
  }
}

TEST_F(ModelLibrary, TheSameLibraryIn8BitAnd16BitTextHasTheSameRecords) {
  // In the first statement the "; remark" before a continuation is dropped. The last statement
  // keeps its "; r", as the expected texts show. Byte 0xB5 reads as U+00B5.
  std::string text = "* lib\r\n.model Q1 NPN(IS=1 ; remark\r\n+ BF=100)\r\n.model Q\xB5 PNP ; r\r\n";
  PutFile(kLibrary, text);
  auto narrow = qz::ReadModelLibrary(kLibrary, qz::ModelKind::bjt);
  // Wide gives the 16-bit form of the same text, so both reads must agree record for record.
  PutFile(kLibrary, Wide(text));
  auto wide = qz::ReadModelLibrary(kLibrary, qz::ModelKind::bjt);
  ASSERT_TRUE(narrow && wide);
  EXPECT_EQ(Texts(*narrow), (std::vector<std::u16string>{u".model Q1 NPN(IS=1 BF=100)", u".model Q\u00B5 PNP ; r"}));
  EXPECT_EQ(Texts(*wide), Texts(*narrow));
}

// A mark at the very start is skipped, in either width; one anywhere else is
// an ordinary character, so the statement it begins is none.
TEST_F(ModelLibrary, AByteOrderMarkAtTheStartIsSkipped) {
  // The mark bytes begin the second line, so that line does not start with .model: B is lost,
  // while A and C remain.
  const std::string later = ".model A NPN\r\n\xEF\xBB\xBF.model B NPN\r\n.model C NPN\r\n";
  const std::string wideLater = Wide(".model A NPN\r\n") + "\xFF\xFE" + Wide(".model B NPN\r\n.model C NPN\r\n");
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> texts;
  } cases[] = {
      {"8-bit", "\xEF\xBB\xBF" + later, {u".model A NPN", u".model C NPN"}},
      {"16-bit", "\xFF\xFE" + wideLater, {u".model A NPN", u".model C NPN"}},
      {"8-bit, the mark alone", "\xEF\xBB\xBF", {}},
      {"8-bit, a mark's first bytes only", "\xEF\xBB.model A NPN\r\n", {}},
      {"16-bit, the other byte order", "\xFE\xFF" + Wide(".model A NPN\r\n"), {}},
  };
  // Each case overwrites the library and reads it as bjt. Two bytes of a mark, or the other byte
  // order, spoil the first line, so no records come back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(kLibrary, c.bytes);
    auto list = qz::ReadModelLibrary(kLibrary, qz::ModelKind::bjt);
    ASSERT_TRUE(list);
    EXPECT_EQ(Texts(*list), c.texts);
  }
  // Past the mark the bytes are read one character each, as ever.
  PutFile(kLibrary, "\xEF\xBB\xBF.model R\xC3\xA9 NPN\r\n");
  auto list = qz::ReadModelLibrary(kLibrary, qz::ModelKind::bjt);
  ASSERT_TRUE(list);
  // The two bytes after the mark become two characters, U+00C3 and U+00A9, not one decoded UTF-8
  // character.
  EXPECT_EQ(Texts(*list), std::vector<std::u16string>{u".model R\u00C3\u00A9 NPN"});
}

TEST_F(ModelLibrary, ReadingFailsOnlyWithoutAReadableFile) {
  // A file without any statement still reads as an empty list. Only an empty path, a missing file
  // or a folder makes the read fail.
  PutFile(u"C:\\lib\\cmp\\comments.bjt", "* nothing but comments\r\n.subckt X 1 2\r\n");
  auto empty = qz::ReadModelLibrary(u"C:\\lib\\cmp\\comments.bjt", qz::ModelKind::bjt);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->records.empty());
  EXPECT_FALSE(qz::ReadModelLibrary(u"", qz::ModelKind::bjt));
  EXPECT_FALSE(qz::ReadModelLibrary(u"C:\\lib\\cmp\\missing.bjt", qz::ModelKind::bjt));
  EXPECT_FALSE(qz::ReadModelLibrary(kDir, qz::ModelKind::bjt));
}

TEST_F(ModelLibrary, AReadErrorInsideTheLibraryFailsTheRead) {
  std::string text;
  // The failure is armed for the third read inside this large file. The expected result is
  // failure, not the records read so far.
  for (int i = 0; i < 10000; ++i) text += ".model Q" + std::to_string(i) + " NPN(BF=100)\r\n";
  PutFile(kLibrary, text);
  win::faults::FailNth(Op::read, 3, win::FileErrorKind::hardIO);
  EXPECT_FALSE(qz::ReadModelLibrary(kLibrary, qz::ModelKind::bjt));
}

TEST_F(ModelLibrary, WritesTheHeaderAndOneStatementPerLine) {
  struct Case {
    qz::ModelKind kind;
    std::string kindText;
  } cases[] = {
      {qz::ModelKind::bjt, "BJT model library (bipolar transistors)"},
      {qz::ModelKind::mosfet, "MOSFET model library (MOSFETs)"},
      {qz::ModelKind::jfet, "JFET model library (junction FETs)"},
      {qz::ModelKind::diode, "diode model library (diodes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kindText);
    // An empty list still writes the full header for its kind.
    ASSERT_TRUE(qz::WriteModelLibrary(kLibrary, qz::ModelRecordList(c.kind)));
    EXPECT_EQ(GetFile(kLibrary), HeaderBytes(c.kindText));
  }
  // The bare .model keeps its own line after the header.
  ASSERT_TRUE(qz::WriteModelLibrary(kLibrary, List(qz::ModelKind::bjt, {u".model A NPN", u".model"})));
  EXPECT_EQ(GetFile(kLibrary), HeaderBytes(cases[0].kindText) + ".model A NPN\r\n.model\r\n");
}

TEST_F(ModelLibrary, AWrittenLibraryReadsBackAsItsStatements) {
  struct Case {
    const char* what;
    std::vector<std::u16string> statements;
    bool wide;
  } cases[] = {
      {"8-bit characters", {u".model A\u00FF NPN(mfg=Gr\u00FCn) ; remark", u".model", u".model B PNP"}, false},
      {"a character above U+00FF", {u".model A NPN", u".model \u03A9 D(Is=1n)"}, true},
      {"a U+0000 character", {u".model A NPN", std::u16string(u".model B\0", 9)}, true},
  };
  // A zero byte in the output marks 16-bit text. The flag is set where a statement holds a
  // character above U+00FF or a U+0000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(qz::WriteModelLibrary(kLibrary, List(qz::ModelKind::diode, c.statements)));
    std::string bytes = GetFile(kLibrary);
    EXPECT_EQ(bytes.find('\0') != std::string::npos, c.wide);
    auto back = qz::ReadModelLibrary(kLibrary, qz::ModelKind::diode);
    ASSERT_TRUE(back);
    EXPECT_EQ(Texts(*back), c.statements);
  }
  // The last case was written as 16-bit text, so its header is 16-bit too.
  EXPECT_EQ(GetFile(kLibrary).substr(0, 6), Wide("* Q"));  // the header is 16-bit as well
  EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(ModelLibrary, AReadOnlyLibraryIsReplaced) {
  PutFile(kLibrary, "old");
  // SetReadOnly returns false on success, as the ASSERT_FALSE calls throughout rely on.
  ASSERT_FALSE(win::SetReadOnly(kLibrary, true));
  ASSERT_TRUE(qz::WriteModelLibrary(kLibrary, List(qz::ModelKind::bjt, {u".model A NPN"})));
  // The old read-only contents are gone; the last line is the new statement.
  EXPECT_EQ(SplitCrLf(GetFile(kLibrary)).back(), ".model A NPN");
  EXPECT_TRUE(StrayFiles().empty());
}

// A failure anywhere in the write leaves the old library whole: a partly
// written one would be backed up over the good copy by the next update.
TEST_F(ModelLibrary, AFailedWriteLeavesTheLibraryAsItWas) {
  struct Case {
    const char* what;
    void (*arm)();
  } cases[] = {
      {"the new file cannot be created", [] { win::faults::FailNth(Op::open, 1, win::FileErrorKind::accessDenied); }},
      {"the write fails", [] { win::faults::FailNth(Op::write, 1, win::FileErrorKind::hardIO); }},
      {"the write falls short", [] { win::faults::ShortWritesAfter(100); }},
      {"the close fails", [] { win::faults::FailNth(Op::close, 1, win::FileErrorKind::diskFull); }},
      {"the rename fails", [] { win::faults::FailNth(Op::rename, 1, win::FileErrorKind::sharingViolation, 2); }},
  };
  qz::ModelRecordList list = List(qz::ModelKind::bjt, {});
  // 500 statements make the output far longer than 100 bytes, so ShortWritesAfter(100) cuts the
  // write partway.
  for (int i = 0; i < 500; ++i) list.records.push_back(qz::MakeModelRec(qz::ModelKind::bjt, u"Q", u".model Q NPN"));
  // Each failure is repeated on a read-only library, which must keep its attribute after the
  // failed write.
  for (bool readOnly : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (readOnly ? ", read-only library" : ""));
      PutFile(kLibrary, "* the user's library\r\n.model MINE NPN\r\n");
      ASSERT_FALSE(win::SetReadOnly(kLibrary, readOnly));
      c.arm();
      EXPECT_FALSE(qz::WriteModelLibrary(kLibrary, list));
      // Faults are cleared before the checks, so the checking reads are not failed themselves.
      win::faults::Reset();
      EXPECT_EQ(GetFile(kLibrary), "* the user's library\r\n.model MINE NPN\r\n");
      EXPECT_EQ(win::GetFileStatus(kLibrary)->readOnly, readOnly);
      EXPECT_TRUE(StrayFiles().empty());
      // Clearing read-only lets the next case's PutFile overwrite the library.
      ASSERT_FALSE(win::SetReadOnly(kLibrary, false));
    }
  }
}

TEST_F(ModelLibrary, AnOutputThatCannotBeWrittenFails) {
  qz::ModelRecordList list = List(qz::ModelKind::bjt, {u".model A NPN"});
  EXPECT_FALSE(qz::WriteModelLibrary(u"", list));
  EXPECT_FALSE(qz::WriteModelLibrary(u"C:\\no\\such\\folder\\standard.bjt", list));
  // A folder stands where the library should be; the failed write must leave it a folder.
  ASSERT_FALSE(win::CreateDirectory(kLibrary));  // a folder in the library's place
  EXPECT_FALSE(qz::WriteModelLibrary(kLibrary, list));
  EXPECT_TRUE(win::IsDirectory(kLibrary));
}

TEST_F(ModelLibrary, NarrowingRewrites16BitTextOnlyWhenEveryCharacterFits) {
  struct Case {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"every character fits", Wide("* a\r\n.model \xB5 D\r\n"), "* a\r\n.model \xB5 D\r\n"},
      {"a character above U+00FF", Wide(".model ") + "\xA9\x03", Wide(".model ") + "\xA9\x03"},
      {"an odd size", Wide(".model A") + "x", Wide(".model A") + "x"},
      {"an empty file", "", ""},
      {"8-bit text", ".model A NPN", ".model A NPN"},
      // As 8-bit text the 0 byte would make the reader take it for 16-bit text.
      {"a U+0000 character", Wide(".model A") + std::string(2, '\0'), Wide(".model A") + std::string(2, '\0')},
  };
  // 16-bit text is narrowed only if it has an even size and every character is from U+0001 to
  // U+00FF; otherwise the bytes stay as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile(kLibrary, c.before);
    qz::NarrowTextFile(kLibrary);
    EXPECT_EQ(GetFile(kLibrary), c.after);
    EXPECT_TRUE(StrayFiles().empty());
  }
  // On a missing file NarrowTextFile must not create one.
  qz::NarrowTextFile(u"C:\\lib\\cmp\\missing.bjt");
  EXPECT_FALSE(HostExists(u"C:\\lib\\cmp\\missing.bjt"));
}

TEST_F(ModelLibrary, ANarrowingThatFailsLeavesTheComplete16BitFile) {
  // 40000 bytes of 16-bit text, so a rewrite cut after 5000 bytes stops partway through.
  std::string wide = Wide(std::string(20000, 'q'));
  struct Case {
    const char* what;
    void (*arm)();
    bool readOnly;
  } cases[] = {
      {"the rewrite falls short", [] { win::faults::ShortWritesAfter(5000); }, false},
      {"the close fails", [] { win::faults::FailNth(Op::close, 1, win::FileErrorKind::diskFull); }, false},
      {"the read fails", [] { win::faults::FailNth(Op::read, 1, win::FileErrorKind::hardIO); }, false},
      {"the file is read-only", [] {}, true},
  };
  // Every failure, including a read-only file, must leave all 40000 bytes and no extra file in the
  // folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile(kLibrary, wide);
    ASSERT_FALSE(win::SetReadOnly(kLibrary, c.readOnly));
    c.arm();
    qz::NarrowTextFile(kLibrary);
    win::faults::Reset();
    EXPECT_TRUE(GetFile(kLibrary) == wide);
    EXPECT_TRUE(StrayFiles().empty());
    ASSERT_FALSE(win::SetReadOnly(kLibrary, false));
  }
}

}  // namespace
