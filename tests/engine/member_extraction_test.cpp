/*
 * Checks how an entry's stored bytes reach their destination. WriteEntryFile writes the stored
 * bytes and, for a gzip member, decompresses them through a temporary file and copies the result
 * back. WriteInstalledEntry writes bytes that MemberInflater already inflated in memory, and
 * otherwise ends as WriteEntryFile does. OwnedEntry and MakeEntry keep the stored bytes alive
 * beside the PayloadEntry that points at them. Fault cases reset win::faults, fail the nth open,
 * read, write or close, compare the result's kind, text and file error, and check that the
 * temporary file is gone.
 */
#include "engine/member_extraction.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "base/file_helpers.h"
#include "engine/member_inflate.h"
#include "packer.h"
#include "platform/host/fault_injection.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"
#include "tests/support/temp_machine.h"

namespace {

using qz::EntryWriteKind;

// An entry whose stored bytes live in the fixture.
struct OwnedEntry {
  // entry.data points into this vector, so the vector must live as long as the entry; returning
  // the struct moves the vector, which keeps that buffer.
  std::vector<unsigned char> stored;
  qz::PayloadEntry entry{};
};

OwnedEntry MakeEntry(const std::string& content, bool gzip) {
  OwnedEntry e;
  std::vector<unsigned char> bytes(content.begin(), content.end());
  e.stored = gzip ? qzpack::GzipMember(bytes) : bytes;
  // A plain entry records 0 as its compressed size and a gzip entry records the member's length.
  // For example, "abc" stored plain gives {".\x", 0, 3, 0, 0, data}.
  e.entry = {".\\x", 0, uint32_t(content.size()), gzip ? uint32_t(e.stored.size()) : 0u, 0, e.stored.data()};
  return e;
}

class MemberExtraction : public qztest::TempMachine {
 protected:
  // This is where the decompression's temporary file lives, and each test expects it to be gone
  // afterwards.
  static std::u16string TempName() { return win::TemporaryDirectory() + u"tmp1"; }
};

// Neither C:\new\deep nor C:\other exists beforehand, so the write must create the directories.
// The last character of the content tells the plain result from the gzip one.
TEST_F(MemberExtraction, WritesPlainAndGzipEntriesBelowMissingDirectories) {
  std::string text(5000, 'z');
  for (bool gzip : {false, true}) {
    OwnedEntry e = MakeEntry(text + (gzip ? "g" : "p"), gzip);
    std::u16string dest = gzip ? u"C:\\new\\deep\\g.txt" : u"C:\\other\\p.txt";
    EXPECT_EQ(qz::WriteEntryFile(e.entry, dest).kind, EntryWriteKind::written);
    EXPECT_EQ(GetFile(dest), text + (gzip ? "g" : "p"));
  }
  // The temporary file of the decompression is gone.
  EXPECT_FALSE(HostExists(TempName()));
}

TEST_F(MemberExtraction, ReplacesReadOnlyDestination) {
  PutFile(u"C:\\d\\ro.asy", "old");
  ASSERT_FALSE(win::SetReadOnly(u"C:\\d\\ro.asy", true));
  OwnedEntry e = MakeEntry("new bytes", false);
  EXPECT_EQ(qz::WriteEntryFile(e.entry, u"C:\\d\\ro.asy").kind, EntryWriteKind::written);
  EXPECT_EQ(GetFile(u"C:\\d\\ro.asy"), "new bytes");
}

std::vector<std::u16string> gUnregistered;
void RecordUnregistration(std::u16string_view path) { gUnregistered.emplace_back(path); }

// Only paths that are absolute, by drive or by leading backslash, and that end in .dll in any
// letter case go to the callback and are followed by a pause of 500. The relative DLL and the
// .dllx file get neither, yet every open succeeds.
TEST_F(MemberExtraction, AbsoluteDllPathsAreUnregisteredAndPaused) {
  gUnregistered.clear();
  for (std::u16string path : {u"C:\\p\\ASCx64.dll", u"\\p\\ASYx64.DLL", u".\\rel.dll", u"C:\\p\\x.dllx"})
    EXPECT_TRUE(qz::OpenForWriting(path, RecordUnregistration)) << win::WideToUtf8(path);
  EXPECT_EQ(gUnregistered, (std::vector<std::u16string>{u"C:\\p\\ASCx64.dll", u"\\p\\ASYx64.DLL"}));
  EXPECT_EQ(Sleeps(), (std::vector<unsigned>{500, 500}));
}

// A holder that denies writing makes the open fail, and the existing bytes stay.
TEST_F(MemberExtraction, HeldDllCannotBeOpened) {
  PutFile(u"C:\\p\\ASCx64.dll", "in use");
  win::File holder = win::File::Open(u"C:\\p\\ASCx64.dll", win::OpenMode::read, win::Share::denyWrite);
  ASSERT_TRUE(holder);
  OwnedEntry e = MakeEntry("new", false);
  EXPECT_EQ(qz::WriteEntryFile(e.entry, u"C:\\p\\ASCx64.dll").kind, EntryWriteKind::openFailed);
  EXPECT_EQ(GetFile(u"C:\\p\\ASCx64.dll"), "in use");
}

TEST_F(MemberExtraction, BadCrcLeavesTheMemberAndGivesZlibsText) {
  OwnedEntry e = MakeEntry(std::string(3000, 'c'), true);
  e.stored[e.stored.size() - 8] ^= 0xFF;  // the trailer's CRC-32
  // The member is copied before the write so that the destination can be compared with the damaged
  // member.
  std::vector<unsigned char> member = e.stored;
  qz::EntryWriteResult r = qz::WriteEntryFile(e.entry, u"C:\\bad.txt");
  EXPECT_EQ(r.kind, EntryWriteKind::decompressionFailed);
  // The text is the destination path followed by zlib's message for the CRC-32 mismatch.
  EXPECT_EQ(r.errorText, u"C:\\bad.txt: incorrect data check");
  EXPECT_EQ(GetFile(u"C:\\bad.txt"), std::string(member.begin(), member.end()));
  EXPECT_FALSE(HostExists(TempName()));
}

// Each step's failure gives its text; where the system said that the disk
// is full, the text says so in place of its guess.
TEST_F(MemberExtraction, FailuresOfEachStepGiveTheirTexts) {
  using win::FileErrorKind;
  using win::faults::Op;
  OwnedEntry e = MakeEntry(std::string(3000, 'c'), true);
  const std::u16string full = u"The disk is full: free some space on it and run the installer again.";
  // Opens in order: 1 the destination, 2 the gzip reader, 3 the temporary
  // file, which is held and never opened again, 4 the destination of the
  // copy back (and 5 once more after clearing a read-only mark). Writes: 1
  // the member, 2 the first decompressed block, 3 the copy back.
  struct Case {
    Op op;
    // nth picks which occurrence of the operation fails, and times says how many occurrences fail
    // from there.
    uint64_t nth, times;
    FileErrorKind error;
    EntryWriteKind kind;
    std::u16string text;
  } cases[] = {
      {Op::open, 1, 3, FileErrorKind::accessDenied, EntryWriteKind::openFailed, u""},  // every attempt
      {Op::open, 1, 3, FileErrorKind::diskFull, EntryWriteKind::openFailed, u""},
      {Op::write, 1, 1, FileErrorKind::diskFull, EntryWriteKind::writeFailed, u""},
      {Op::close, 1, 1, FileErrorKind::hardIO, EntryWriteKind::writeFailed, u""},
      {Op::open, 2, 1, FileErrorKind::hardIO, EntryWriteKind::decompressionFailed,
       u"Could not open uncompression input file: \"C:\\f.txt\""},
      {Op::open, 3, 1, FileErrorKind::accessDenied, EntryWriteKind::decompressionFailed,
       u"Could not open uncompression output file: \"" + TempName() + u"\""},
      {Op::write, 2, 1, FileErrorKind::hardIO, EntryWriteKind::decompressionFailed, u"uncompress(): failed fwrite"},
      {Op::write, 2, 1, FileErrorKind::diskFull, EntryWriteKind::decompressionFailed,
       u"Could not write \"" + TempName() + u"\".\n" + full},
      {Op::read, 1, 1, FileErrorKind::hardIO, EntryWriteKind::decompressionFailed, u"C:\\f.txt: read error"},
      {Op::open, 4, 2, FileErrorKind::accessDenied, EntryWriteKind::decompressionFailed,
       u"Trouble uncompressing file: \"C:\\f.txt\"\n    Disk full?  Permission problem?\nThis might be curable with fresh reboot."},
      {Op::write, 3, 1, FileErrorKind::diskFull, EntryWriteKind::decompressionFailed,
       u"Trouble uncompressing file: \"C:\\f.txt\"\n" + full},
  };
  // Open and write failures of the destination carry only a file error and no text, while the
  // decompression steps give texts in which a full disk replaces the guess. For example, a hardIO
  // failure of the second write gives "uncompress(): failed fwrite", but a diskFull one names the
  // temporary file.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(win::faults::NameOf(c.op)) + " " + std::to_string(c.nth) + ", " +
                 win::FileErrorKindName(c.error));
    // Reset clears the previous case's faults and counters, so nth counts from the start of this
    // call.
    win::faults::Reset();
    win::faults::FailNth(c.op, c.nth, c.error, c.times);
    qz::EntryWriteResult r = qz::WriteEntryFile(e.entry, u"C:\\f.txt");
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.errorText, c.text);
    // Only the openFailed and writeFailed kinds report the system's error kind.
    if (c.kind == EntryWriteKind::openFailed || c.kind == EntryWriteKind::writeFailed) {
      EXPECT_EQ(r.fileError, c.error);
    }
    EXPECT_FALSE(HostExists(TempName()));
  }
}

// ---- the direct write of installation entries -------------------------------------

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<unsigned char> Gzip(const std::string& content) { return qzpack::GzipMember(Bytes(content)); }

std::vector<unsigned char> Joined(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A member whose header carries a header CRC (FHCRC), right or wrong.
std::vector<unsigned char> WithHeaderCrc(const std::string& content, bool right) {
  std::vector<unsigned char> m = Gzip(content);
  // This sets FHCRC, bit 0x02 of the gzip flag byte at offset 3.
  m[3] |= 0x02;
  // The header CRC is the low 16 bits of the CRC-32 over the header bytes before it, here the ten
  // fixed bytes with the flag already set. It goes in at offset 10, low byte first.
  unsigned crc = unsigned(crc32(0L, m.data(), 10)) & 0xFFFF;
  // Flipping bits makes the stored CRC disagree with the header.
  if (!right) crc ^= 0x5A5A;
  m.insert(m.begin() + 10, {static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8)});
  return m;
}

// For every form a stored member can take, the direct write leaves the
// destination, the result and the text exactly as WriteEntryFile does; the
// inflater takes only the whole, sound members and leaves the rest to the
// sequence through the file.
TEST_F(MemberExtraction, DirectWriteEndsAsTheSequenceThroughTheFile) {
  const std::string text = std::string(7000, 'q') + "tail";
  std::vector<unsigned char> badCrc = Gzip(text);
  badCrc[badCrc.size() - 8] ^= 0x01;
  std::vector<unsigned char> badData = Gzip(text);
  // Offset 12 lies in the deflate data past the ten-byte header, so decoding fails or yields other
  // bytes.
  badData[12] ^= 0x40;
  std::vector<unsigned char> truncated = Gzip(text);
  // This cuts three bytes from the end of the eight-byte trailer of CRC-32 and size.
  truncated.resize(truncated.size() - 3);
  struct Case {
    const char* name;
    std::vector<unsigned char> stored;
    uint32_t size;  // the entry's size, as the catalogue states it
    // This says whether the inflater accepts the member. A stated size above the real one is
    // accepted, but one below it is not.
    bool taken;
  } cases[] = {
      {"whole member", Gzip(text), uint32_t(text.size()), true},
      {"size stated larger", Gzip(text), uint32_t(text.size() + 100), true},
      {"size stated smaller", Gzip(text), uint32_t(text.size() - 1), false},
      {"bad CRC-32", badCrc, uint32_t(text.size()), false},
      {"bad data", badData, uint32_t(text.size()), false},
      {"truncated", truncated, uint32_t(text.size()), false},
      {"two members", Joined(Gzip(text), Gzip("second")), uint32_t(text.size() + 6), false},
      {"trailing bytes", Joined(Gzip(text), Bytes("junk after the member")), uint32_t(text.size()), false},
      {"not gzip at all", Bytes(text), uint32_t(text.size()), false},
      {"right header CRC", WithHeaderCrc(text, true), uint32_t(text.size()), true},
      {"wrong header CRC", WithHeaderCrc(text, false), uint32_t(text.size()), false},
      {"empty content", Gzip(""), 0, true},
  };
  // One inflater and one buffer serve every case in turn.
  qz::MemberInflater inflater;
  qz::MemberBuffer buffer;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    qz::PayloadEntry entry{".\\x", 0, c.size, uint32_t(c.stored.size()), 0, c.stored.data()};
    const std::u16string viaFile = u"C:\\file\\x.txt", direct = u"C:\\direct\\x.txt";
    // The sequence through the file gives the reference result and bytes.
    qz::EntryWriteResult expected = qz::WriteEntryFile(entry, viaFile);
    const bool taken = inflater.Inflate(entry, buffer);
    EXPECT_EQ(taken, c.taken);
    std::span<const unsigned char> bytes = buffer.Bytes();
    // A declined member passes nullptr, which leaves WriteInstalledEntry to end as the sequence
    // through the file does.
    qz::EntryWriteResult r = qz::WriteInstalledEntry(entry, direct, taken ? &bytes : nullptr);
    EXPECT_EQ(r.kind, expected.kind);
    std::u16string expectedText = expected.errorText;
    // Error texts name the destination, so the reference path is swapped for the direct one before
    // comparing.
    if (size_t at = expectedText.find(viaFile); at != std::u16string::npos) expectedText.replace(at, viaFile.size(), direct);
    EXPECT_EQ(r.errorText, expectedText);
    EXPECT_EQ(GetFile(direct), GetFile(viaFile));
    EXPECT_FALSE(HostExists(TempName()));
  }
}

// A member the inflater took costs one open and one write of the
// destination; its failures are those of the destination's open, write and
// close.
TEST_F(MemberExtraction, DirectWriteFailsAsTheDestinationFails) {
  using win::faults::Op;
  OwnedEntry e = MakeEntry(std::string(3000, 'c'), true);
  qz::MemberInflater inflater;
  qz::MemberBuffer buffer;
  // The member is inflated once, and every case writes the same buffer.
  ASSERT_TRUE(inflater.Inflate(e.entry, buffer));
  std::span<const unsigned char> bytes = buffer.Bytes();
  struct Case {
    Op op;
    uint64_t times;
    EntryWriteKind kind;
  } cases[] = {
      {Op::open, 3, EntryWriteKind::openFailed},
      {Op::write, 1, EntryWriteKind::writeFailed},
      {Op::close, 1, EntryWriteKind::writeFailed},
      {Op::read, 1, EntryWriteKind::written},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.op));
    win::faults::Reset();
    win::faults::FailNth(c.op, 1, win::FileErrorKind::diskFull, c.times);
    qz::EntryWriteResult r = qz::WriteInstalledEntry(e.entry, u"C:\\f.txt", &bytes);
    EXPECT_EQ(r.kind, c.kind);
    // Failures of the direct write carry no text.
    EXPECT_TRUE(r.errorText.empty());
  }
  win::faults::Reset();
  EXPECT_EQ(qz::WriteInstalledEntry(e.entry, u"C:\\f.txt", &bytes).kind, EntryWriteKind::written);
  // After the Reset, the clean write costs one write and one open, and it leaves no temporary
  // file.
  EXPECT_EQ(win::faults::Count(Op::write), 1u);
  EXPECT_EQ(win::faults::Count(Op::open), 1u);
  EXPECT_FALSE(HostExists(TempName()));
}

}  // namespace
