/*
 * Reads model libraries through ModelLibraryReader into record lists, and writes lists back as a
 * header followed by one statement per CR LF line. Reading keeps only the statements that
 * IsModelStatement accepts, each named by ModelNameOf, and gives nothing when the reader reports a
 * failed read. Writing makes 8-bit bytes when every character of the header and the records fits,
 * and 16-bit little-endian bytes otherwise. The bytes then go to ReplaceFileContents, which writes
 * them to a temporary file and renames it over the library. NarrowTextFile goes the other way for
 * a file already on disk: it rewrites 16-bit text as 8-bit only when every character allows it.
 */
#include "models/model_library.h"

#include <string>

#include "base/out_of_memory.h"
#include "models/file_replacement.h"
#include "models/model_reader.h"
#include "platform/base/text.h"
#include "platform/host/file_system.h"
#include "platform/host/local_time.h"

namespace qz {
namespace {

// Room for the first records, so that a small library fills its list without early reallocations.
constexpr size_t kInitialListRoom = 32;

ModelRecordList ReadStatements(ModelLibraryReader& reader, ModelKind kind) {
  ModelRecordList list(kind);
  list.records.reserve(kInitialListRoom);
  while (std::optional<std::u16string_view> statement = reader.ReadModelStatement()) {
    if (!IsModelStatement(*statement)) continue;
    list.records.push_back(MakeModelRec(kind, std::u16string(ModelNameOf(*statement)), std::u16string(*statement)));
  }
  // Frees the reader's line and statement buffers once the list is built.
  reader.Reset();
  return list;
}

std::optional<ModelRecordList> ReadRecords(std::u16string_view path, ModelKind kind) {
  if (path.empty()) return std::nullopt;
  win::File file = win::File::Open(path, win::OpenMode::read);
  if (!file) return std::nullopt;
  ModelLibraryReader reader(file);
  ModelRecordList list = ReadStatements(reader, kind);
  if (reader.Failed()) return std::nullopt;
  return list;
}

// A 0 byte in the first 4096 bytes makes the reader take a file for 16-bit
// text, so a text holding U+0000 stays 16-bit to read back the same.
bool FitsInEightBits(std::u16string_view text) {
  for (char16_t c : text)
    if (c > 0xFF || c == 0) return false;
  return true;
}

std::string EncodeText(std::u16string_view text) {
  std::string bytes;
  if (FitsInEightBits(text)) {
    bytes.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = char(text[i]);
    return bytes;
  }
  bytes.resize(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = char(text[i] & 0xFF);
    bytes[2 * i + 1] = char(text[i] >> 8);
  }
  return bytes;
}

std::u16string LibraryText(std::u16string_view header, const ModelRecordList& list) {
  std::u16string text(header);
  size_t length = text.size();
  // The header plus each record's text and its two-character CR LF, so the string grows only once:
  // a 60-character header with records of 20 and 30 characters gives 114.
  for (const auto& record : list.records) length += record->Text().size() + 2;
  text.reserve(length);
  for (const auto& record : list.records) {
    text += record->Text();
    text += u"\r\n";
  }
  return text;
}

// Keeps only the low byte of each character, so it is called only on text that FitsInEightBits has
// passed.
void AppendNarrowed(std::string& bytes, std::u16string_view text) {
  const size_t old = bytes.size();
  bytes.resize(old + text.size());
  char* out = bytes.data() + old;
  for (size_t i = 0; i < text.size(); ++i) out[i] = char(text[i]);
}

// The file's bytes: EncodeText(LibraryText(...)), made without the 16-bit
// text in between when every character fits in 8 bits, the common case.
std::string LibraryBytes(const ModelRecordList& list, int year) {
  const std::u16string header = ModelLibraryHeader(list.kind, year);
  bool narrow = FitsInEightBits(header);
  size_t length = header.size();
  for (const auto& record : list.records) {
    length += record->Text().size() + 2;
    narrow = narrow && FitsInEightBits(record->Text());
  }
  if (!narrow) return EncodeText(LibraryText(header, list));
  std::string bytes;
  bytes.reserve(length);
  AppendNarrowed(bytes, header);
  for (const auto& record : list.records) {
    AppendNarrowed(bytes, record->Text());
    bytes += "\r\n";
  }
  return bytes;
}

std::optional<std::string> ReadWholeFile(std::u16string_view path) {
  win::File file = win::File::Open(path, win::OpenMode::read);
  if (!file) return std::nullopt;
  std::optional<uint64_t> size = file.Size();
  if (!size) return std::nullopt;
  // The buffer is sized from the file's reported size, and a read shorter than that gives nothing,
  // so a file is never narrowed from part of its bytes.
  std::string bytes(size_t(*size), '\0');
  if (file.Read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
  return bytes;
}

// Every other byte of 16-bit text whose characters all fit in 8 bits, or
// nothing when one does not (U+0000 included: see FitsInEightBits).
std::optional<std::string> NarrowedBytes(std::string_view wide) {
  std::string narrow(wide.size() / 2, '\0');
  for (size_t i = 0; i < narrow.size(); ++i) {
    if (wide[2 * i + 1] != '\0' || wide[2 * i] == '\0') return std::nullopt;
    narrow[i] = wide[2 * i];
  }
  return narrow;
}

void NarrowFile(std::u16string_view path) {
  std::optional<std::string> wide = ReadWholeFile(path);
  // An empty file, or one with an odd byte count that cannot be whole 16-bit characters, is left
  // alone.
  if (!wide || wide->empty() || wide->size() % 2 != 0) return;
  // A file that starts with the 16-bit byte-order mark FF FE has 0xFE as the high byte of its
  // first character, so NarrowedBytes declines it and the file stays 16-bit.
  std::optional<std::string> narrow = NarrowedBytes(*wide);
  if (!narrow) return;
  // A read-only file could not be rewritten either: it stays 16-bit.
  (void)ReplaceFileContents(path, *narrow, ReadOnlyTarget::keep);
}

}  // namespace

std::u16string ModelLibraryHeader(ModelKind kind, int year) {
  return win::Format(u"* Quenda Zorvel %ls model library (%ls), %d\r\n"
                     u"* One .model statement per line.\r\n",
                     ModelKindShortName(kind), ModelKindDeviceName(kind), year);
}

std::optional<ModelRecordList> ReadModelLibrary(std::u16string_view path, ModelKind kind) {
  return ExitIfOutOfMemory([&] { return ReadRecords(path, kind); });
}

ModelRecordList ParseModelLibrary(std::string_view bytes, ModelKind kind) {
  ModelLibraryReader reader(bytes);
  return ReadStatements(reader, kind);
}

// A file that cannot be read, or an empty list whose file status cannot be read, counts as no
// library.
bool LooksLikeModelLibrary(std::u16string_view path, ModelKind kind) {
  std::optional<ModelRecordList> list = ReadModelLibrary(path, kind);
  if (!list) return false;
  std::optional<win::FileStatus> status = win::GetFileStatus(path);
  return !list->records.empty() || (status && status->size == 0);
}

bool WriteModelLibrary(std::u16string_view path, const ModelRecordList& list) {
  if (path.empty()) return false;
  return ExitIfOutOfMemory(
      [&] { return WriteModelLibraryBytes(path, LibraryBytes(list, win::GetLocalTime().wYear)); });
}

std::string ModelLibraryBytes(const ModelRecordList& list, int year) { return LibraryBytes(list, year); }

// ReadOnlyTarget::replace lets this write go over a read-only library, where NarrowFile's keep
// leaves a read-only file untouched.
bool WriteModelLibraryBytes(std::u16string_view path, std::string_view bytes) {
  if (path.empty()) return false;
  return ReplaceFileContents(path, bytes, ReadOnlyTarget::replace);
}

void NarrowTextFile(std::u16string_view path) {
  ExitIfOutOfMemory([&] { NarrowFile(path); });
}

}  // namespace qz
