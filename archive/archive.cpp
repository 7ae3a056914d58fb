/*
 * Reads and writes the object archive format laid out in archive.h: little-endian integers, count
 * and length prefixes that escalate to wider forms, 8-bit or UTF-16 strings, and tagged entries
 * that introduce a class descriptor, reuse an earlier class by index, or refer back to an earlier
 * object. Every read goes through ReadBytes and every write through WriteBytes. Both stop at the
 * first failure and record it, so later calls yield zeros or do nothing. Loading keeps each class
 * and object in loaded_ at its index. Storing maps each class and object pointer to its index in
 * stored_, so both sides number in the same order.
 */
#include "archive/archive.h"

#include <bit>
#include <cstring>

#include "platform/win/code_page.h"

namespace qz {
namespace {

constexpr uint16_t kNullTag = 0x0000;
// A 16-bit tag of 0x7FFF means the real tag follows as a u32.
constexpr uint16_t kLongTag = 0x7FFF;
constexpr uint16_t kNewClassTag = 0xFFFF;
// The class bit of a 16-bit tag, and where that bit sits in the 32-bit form.
constexpr uint16_t kClassTag16 = 0x8000;
constexpr uint32_t kClassTag32 = 0x80000000;
constexpr uint32_t kIndexLimit = 0x3FFFFFFE;
// After a 0xFF length byte, this word marks UTF-16 text instead of a 16-bit length.
constexpr uint16_t kUnicodeMarker = 0xFFFE;
constexpr size_t kMaxClassName = 63;
constexpr uint64_t kMaxStringLength = 0x7FFFFFFF;

// True when every code unit is at most 0xFF, so the text can go out one byte per unit: 0xE9 fits,
// 0x3A9 does not.
bool FitsLatin1(std::u16string_view text) {
  for (char16_t c : text)
    if (c > 0x00FF) return false;
  return true;
}

}  // namespace

const char* ArchiveErrorName(ArchiveError error) {
  switch (error) {
    case ArchiveError::none: return "none";
    case ArchiveError::generic: return "generic";
    case ArchiveError::endOfFile: return "end of file";
    case ArchiveError::badClass: return "bad class";
    case ArchiveError::badSchema: return "bad schema";
    case ArchiveError::badIndex: return "bad index";
  }
  return "unknown";
}

CArchive::CArchive(ArchiveSource& source, const ClassRegistry& classes) : source_(&source), classes_(&classes) {
  loaded_.push_back(Slot{});  // index 0: no object
}

CArchive::CArchive(ArchiveSink& sink) : sink_(&sink) {}

// Keeps only the first archive error. A file error already recorded also makes Failed() true, so
// it blocks this too.
void CArchive::Fail(ArchiveError error) {
  if (!Failed()) failure_.archive = error;
}

// ---- bytes and numbers ------------------------------------------------------

bool CArchive::ReadBytes(void* buffer, size_t size) {
  if (Failed() || !source_) return false;
  // Checking Remaining first reports a short file as endOfFile before any partial read.
  if (size > source_->Remaining()) {
    Fail(ArchiveError::endOfFile);
    return false;
  }
  if (source_->Read(buffer, size) == size) return true;
  // A short read keeps the source's file error when there is one, and otherwise counts as end of
  // file.
  if (win::FileError e = source_->Error()) {
    failure_.file = e;
  } else {
    Fail(ArchiveError::endOfFile);
  }
  return false;
}

void CArchive::WriteBytes(const void* buffer, size_t size) {
  if (Failed() || !sink_) return;
  if (sink_->Write(buffer, size)) return;
  failure_.file = sink_->Error();
  // A failed write that reports no error is recorded as disk full, so that Failed() still turns
  // true.
  if (!failure_.file) failure_.file = {win::FileErrorKind::diskFull, 0};
}

uint8_t CArchive::ReadU8() {
  unsigned char b[1] = {};
  // The byte stays zero when the read fails, so a failed read yields 0.
  return ReadBytes(b, 1) ? b[0] : 0;
}

uint16_t CArchive::ReadU16() {
  unsigned char b[2] = {};
  // Low byte first: the bytes 34 12 give 0x1234.
  return ReadBytes(b, 2) ? uint16_t(b[0] | (b[1] << 8)) : 0;
}

uint32_t CArchive::ReadU32() {
  unsigned char b[4] = {};
  if (!ReadBytes(b, 4)) return 0;
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

uint64_t CArchive::ReadU64() {
  // The two halves are read in separate statements so that the low word is certainly read first.
  // Inside one expression the order of the calls would be unspecified.
  uint64_t low = ReadU32();
  uint64_t high = ReadU32();
  return low | (high << 32);
}

void CArchive::WriteU8(uint8_t v) { WriteBytes(&v, 1); }

void CArchive::WriteU16(uint16_t v) {
  unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
  WriteBytes(b, 2);
}

void CArchive::WriteU32(uint32_t v) {
  unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  WriteBytes(b, 4);
}

void CArchive::WriteU64(uint64_t v) {
  WriteU32(uint32_t(v));
  WriteU32(uint32_t(v >> 32));
}

float CArchive::ReadFloat() { return std::bit_cast<float>(ReadU32()); }
void CArchive::WriteFloat(float value) { WriteU32(std::bit_cast<uint32_t>(value)); }
uint32_t CArchive::ReadUInt32() { return ReadU32(); }
void CArchive::WriteUInt32(uint32_t value) { WriteU32(value); }

// Written as a division so that count * entryBytes cannot overflow: 10 entries of 4 bytes need at
// least 40 bytes remaining.
bool CArchive::CanHold(uint64_t count, uint64_t entryBytes) {
  if (Failed()) return false;
  uint64_t remaining = source_ ? source_->Remaining() : 0;
  if (entryBytes == 0 || count <= remaining / entryBytes) return true;
  Fail(ArchiveError::endOfFile);
  return false;
}

bool CArchive::Flush() {
  if (Failed()) return false;
  if (sink_ && !sink_->Flush()) {
    failure_.file = sink_->Error();
    if (!failure_.file) failure_.file = {win::FileErrorKind::diskFull, 0};
  }
  return !Failed();
}

// ---- counts -----------------------------------------------------------------

uint32_t CArchive::ReadCount() {
  // 0xFFFF escapes to a u32 count. WriteCount also uses the escape for 0xFFFF itself.
  uint16_t n = ReadU16();
  return n == 0xFFFF ? ReadU32() : n;
}

// Counts from 0xFFFF up take six bytes: 70000 is written FF FF 70 11 01 00.
void CArchive::WriteCount(uint32_t count) {
  if (count < 0xFFFF) {
    WriteU16(uint16_t(count));
  } else {
    WriteU16(0xFFFF);
    WriteU32(count);
  }
}

// ---- strings ----------------------------------------------------------------

std::u16string CArchive::ReadString() {
  // Example: FF FE FF 03 followed by six bytes reads three UTF-16 code units, while 05 followed by
  // five bytes reads five ANSI bytes.
  bool wide = false;
  uint64_t length = ReadU8();
  if (length == 0xFF) {
    uint16_t w = ReadU16();
    if (w == kUnicodeMarker) {
      wide = true;
      length = ReadU8();
      // After the marker a 0xFFFE is a plain length: there is no second marker.
      w = length == 0xFF ? ReadU16() : 0;
    }
    // A length byte of 0xFF defers to w. Below 0xFFFF, w is the length itself; otherwise a u32
    // follows, and a u32 of 0xFFFFFFFF escapes once more to a u64.
    if (length == 0xFF) {
      if (w != 0xFFFF) {
        length = w;
      } else if (uint32_t d = ReadU32(); d != 0xFFFFFFFF) {
        length = d;
      } else {
        length = ReadU64();
        if (!Failed() && length > kMaxStringLength) Fail(ArchiveError::generic);
      }
    }
  }
  if (Failed()) return {};
  // The length is checked against what the file still holds before any room
  // is made for the text.
  const uint64_t bytes = wide ? length * 2 : length;
  if (bytes > source_->Remaining()) {
    Fail(ArchiveError::endOfFile);
    return {};
  }
  // The raw bytes go through one buffer that every string of the archive
  // reuses, so a string costs one allocation (its text) at most.
  std::string& raw = stringBytes_;
  raw.resize(size_t(bytes));
  if (!ReadBytes(raw.data(), raw.size())) return {};
  if (!wide) return win::AnsiToWide(raw);
  std::u16string text(size_t(length), u'\0');
  // Each pair of bytes is joined low byte first, the layout WriteString produces.
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = char16_t(uint8_t(raw[2 * i]) | (uint8_t(raw[2 * i + 1]) << 8));
  return text;
}

// Each boundary value takes the next wider form: 254 is the single byte FE, while 255 becomes FF
// FF 00.
void CArchive::WriteLength(uint64_t n) {
  if (n < 0xFF) {
    WriteU8(uint8_t(n));
    return;
  }
  WriteU8(0xFF);
  // 0xFFFE is escaped to the u32 form, because ReadString would take it for the Unicode marker.
  if (n < 0xFFFE) {
    WriteU16(uint16_t(n));
    return;
  }
  WriteU16(0xFFFF);
  if (n < 0xFFFFFFFF) {
    WriteU32(uint32_t(n));
    return;
  }
  WriteU32(0xFFFFFFFF);
  WriteU64(n);
}

void CArchive::WriteString(std::u16string_view text) {
  std::string& bytes = stringBytes_;  // reused from string to string
  // A single unit above 0xFF switches the whole string to FF FE FF, a length, and UTF-16LE bytes.
  if (FitsLatin1(text)) {
    WriteLength(text.size());
    bytes.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = char(uint8_t(text[i]));
    WriteBytes(bytes.data(), bytes.size());
    return;
  }
  WriteU8(0xFF);
  WriteU16(kUnicodeMarker);
  WriteLength(text.size());
  bytes.resize(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = char(uint8_t(text[i]));
    bytes[2 * i + 1] = char(uint8_t(text[i] >> 8));
  }
  WriteBytes(bytes.data(), bytes.size());
}

// ---- objects ----------------------------------------------------------------

bool CArchive::HandOutIndex(Slot slot) {
  // loaded_ grows in step with nextIndex_, so loaded_[i] is always the slot of index i.
  if (nextIndex_ >= kIndexLimit) {
    Fail(ArchiveError::badIndex);
    return false;
  }
  loaded_.push_back(slot);
  ++nextIndex_;
  return true;
}

// Writing keeps no slot list: classes and objects share one numbering, keyed by their pointers.
bool CArchive::StoreIndex(const void* key) {
  if (nextIndex_ >= kIndexLimit) {
    Fail(ArchiveError::badIndex);
    return false;
  }
  stored_[key] = nextIndex_++;
  return true;
}

const win::CRuntimeClass* CArchive::ReadClassDescriptor() {
  uint16_t schema = ReadU16();
  uint16_t length = ReadU16();
  if (Failed()) return nullptr;
  if (length > kMaxClassName) {
    Fail(ArchiveError::badClass);
    return nullptr;
  }
  // The length is at most 63 here, so the name fits. The name is not zero-terminated, hence the
  // string_view built with the length.
  char name[kMaxClassName] = {};
  if (!ReadBytes(name, length)) return nullptr;
  const win::CRuntimeClass* cls = classes_ ? classes_->Find(std::string_view(name, length)) : nullptr;
  if (!cls) {
    Fail(ArchiveError::badClass);
    return nullptr;
  }
  if (cls->schema != schema) {
    Fail(ArchiveError::badSchema);
    return nullptr;
  }
  return cls;
}

win::CObject* CArchive::ReadNewObject(const win::CRuntimeClass* cls) {
  win::CObject* object = cls->createObject();
  if (!object) {
    Fail(ArchiveError::badClass);
    return nullptr;
  }
  // The object takes its index before its fields are read, so references inside its own fields can
  // reach it.
  if (!HandOutIndex(Slot{cls, object})) {
    delete object;
    return nullptr;
  }
  const uint32_t index = nextIndex_ - 1;
  object->Serialize(*this);
  // A failed object is cleared from its slot and deleted, so no later reference returns it. Its
  // index stays used.
  if (Failed()) {
    loaded_[index] = Slot{};
    delete object;
    return nullptr;
  }
  return object;
}

win::CObject* CArchive::ReadObject(bool* isNew) {
  if (isNew) *isNew = false;
  const uint16_t tag = ReadU16();
  // Both tag forms become one 32-bit value with the class bit at 0x80000000. Tag 0x8003 becomes
  // 0x80000003 (class 3), tag 0x0005 stays 5 (object 5), and 0x7FFF takes the following u32 as it
  // is.
  const uint32_t t = tag == kLongTag ? ReadU32() : (uint32_t(tag & 0x7FFF) | (uint32_t(tag & kClassTag16) << 16));
  if (Failed()) return nullptr;
  if (!(t & kClassTag32)) {
    // An object reference; index 0 is the null tag.
    if (t >= nextIndex_ || (t != 0 && !loaded_[t].object)) {
      Fail(ArchiveError::badIndex);
      return nullptr;
    }
    return loaded_[t].object;
  }
  const win::CRuntimeClass* cls = nullptr;
  if (tag == kNewClassTag) {
    cls = ReadClassDescriptor();
    if (!cls || !HandOutIndex(Slot{cls, nullptr})) return nullptr;
  } else {
    const uint32_t c = t & ~kClassTag32;
    // A class reference must name a class slot: not 0, already handed out, and holding no object.
    if (c == 0 || c >= nextIndex_ || loaded_[c].object || !loaded_[c].cls) {
      Fail(ArchiveError::badIndex);
      return nullptr;
    }
    cls = loaded_[c].cls;
  }
  win::CObject* object = ReadNewObject(cls);
  if (object && isNew) *isNew = true;
  return object;
}

// Indices below 0x7FFF use the 16-bit form with class bit 0x8000. Larger ones use 0x7FFF followed
// by a u32 with class bit 0x80000000.
void CArchive::WriteReference(uint32_t index, bool toClass) {
  if (index < kLongTag) {
    WriteU16(uint16_t(index | (toClass ? kClassTag16 : 0)));
  } else {
    WriteU16(kLongTag);
    WriteU32(index | (toClass ? kClassTag32 : 0));
  }
}

void CArchive::WriteObject(win::CObject* object) {
  if (Failed()) return;
  if (!object) {
    WriteU16(kNullTag);
    return;
  }
  // An object already written goes out only as a back reference, and its fields are not repeated.
  if (auto it = stored_.find(object); it != stored_.end()) {
    WriteReference(it->second, false);
    return;
  }
  const win::CRuntimeClass* cls = object->GetRuntimeClass();
  if (auto it = stored_.find(cls); it != stored_.end()) {
    WriteReference(it->second, true);
  } else {
    const size_t length = std::strlen(cls->className);
    if (length > kMaxClassName) {
      Fail(ArchiveError::badClass);
      return;
    }
    WriteU16(kNewClassTag);
    WriteU16(cls->schema);
    WriteU16(uint16_t(length));
    WriteBytes(cls->className, length);
    // The class takes its index before the object, the same order in which ReadObject hands
    // indices out.
    if (!StoreIndex(cls)) return;
  }
  // The object's index is stored before Serialize, so fields that point back at it are written as
  // references.
  if (!StoreIndex(object)) return;
  object->Serialize(*this);
}

}  // namespace qz
