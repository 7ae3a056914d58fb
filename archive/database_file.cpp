/*
 * Reads, checks and writes whole database archive files for the three document kinds. Reading goes
 * in two steps, ReadArchiveBytes then ReadArchiveFromBytes, which ReadArchiveFile chains;
 * LoadDatabase and LoadDatabaseFromBytes then show any failure and give nothing for a document
 * without records. Writing goes through WriteArchiveFile, which serializes into a temporary file
 * in the target's folder and renames it over the target; SaveDatabase and SaveDatabaseBytes show
 * any failure it returns. CheckDatabaseHeaderOf looks at the leading bytes without loading the
 * archive.
 */
#include "archive/database_file.h"

#include <algorithm>

#include "archive/archive_stream.h"
#include "archive/database_messages.h"
#include "base/file_helpers.h"
#include "base/out_of_memory.h"
#include "platform/host/file_system.h"
#include "platform/host/machine.h"

namespace qz {
namespace {

constexpr size_t kHeaderBytes = 512;
constexpr uint16_t kMaxHeaderClassName = 32;

// Little-endian reads: bytes 0x34, 0x12 give 0x1234, and U32At joins two such halves with the low
// half first.
uint16_t U16At(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32At(const unsigned char* p) { return uint32_t(U16At(p)) | (uint32_t(U16At(p + 2)) << 16); }

Status WriteToFile(win::File& file, std::u16string_view path, const std::function<void(CArchive&)>& write) {
  FileSink sink(file);
  CArchive ar(sink);
  write(ar);
  if (!ar.Flush()) return Failure{ArchiveFailureText(ar.Failure(), path, DocumentAction::save)};
  if (!file.Sync() || !file.Close()) return Failure{FileErrorText(file.Error().kind, path)};
  return {};
}

}  // namespace

bool CheckDatabaseHeader(std::u16string_view path, std::string_view recordClassName) {
  return CheckDatabaseHeaderOf(path, recordClassName) == HeaderCheck::matches;
}

HeaderCheck CheckDatabaseHeaderOf(std::u16string_view path, std::string_view recordClassName) {
  win::File file = win::File::Open(path, win::OpenMode::read);
  if (!file) return HeaderCheck::unreadable;
  // Zero-filled, and the count of bytes read is not checked, so a file shorter than 512 bytes
  // reads as zeros past its end.
  unsigned char header[kHeaderBytes] = {};
  file.Read(header, sizeof header);
  if (file.Error()) return HeaderCheck::unreadable;
  file.Close();
  // The first two bytes hold the count; 0xFFFF marks a wider count in the next four bytes, which
  // moves the class descriptor from offset 2 to offset 6.
  uint32_t count = U16At(header);
  size_t descriptor = 2;
  if (count == 0xFFFF) {
    count = U32At(header + 2);
    descriptor = 6;
  }
  if (count == 0) return HeaderCheck::differs;
  // The name's length sits four bytes into the descriptor and the name follows it: with the
  // descriptor at 2 and a length of 5, the name spans bytes 8 to 12.
  const uint16_t length = U16At(header + descriptor + 4);
  // The cap keeps the name inside the buffer: it ends by offset 12 + 32 = 44 of 512.
  if (length > kMaxHeaderClassName) return HeaderCheck::differs;
  const char* name = reinterpret_cast<const char*>(header + descriptor + 6);
  // A NUL before the stated length ends the name early.
  const char* end = std::find(name, name + length, '\0');
  return std::string_view(name, size_t(end - name)) == recordClassName ? HeaderCheck::matches : HeaderCheck::differs;
}

// A failure of the first step is returned without calling the reader.
Status ReadArchiveFile(std::u16string_view path, const std::function<void(CArchive&)>& read) {
  Result<std::string> bytes = ExitIfOutOfMemory([&] { return ReadArchiveBytes(path); });
  if (!bytes) return bytes.Error();
  return ExitIfOutOfMemory([&] { return ReadArchiveFromBytes(*bytes, path, read); });
}

Result<std::string> ReadArchiveBytes(std::u16string_view path) {
  // A missing file gives no bytes, which ReadArchiveFromBytes takes as a successful read without
  // calling the reader.
  if (!FileExists(path)) return std::string();
  // Other writers are kept out while the size is taken and the bytes are read.
  win::File file = win::File::Open(path, win::OpenMode::read, win::Share::denyWrite);
  if (!file) return Failure{FileErrorText(file.Error().kind, path)};
  std::optional<uint64_t> size = file.Size();
  if (!size) return Failure{FileErrorText(file.Error().kind, path)};
  std::string bytes(size_t(*size), '\0');
  // A file that ended early reads as what it held, which the reader then
  // finds short.
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  if (file.Error()) return Failure{FileErrorText(file.Error().kind, path)};
  return bytes;
}

Status ReadArchiveFromBytes(std::string_view bytes, std::u16string_view path,
                            const std::function<void(CArchive&)>& read) {
  // No bytes means a missing or zero-byte file: success with nothing read.
  if (bytes.empty()) return {};
  MemorySource source(bytes);
  CArchive ar(source);
  read(ar);
  // The reader's failures are held by the archive and checked only after it returns.
  if (ar.Failed()) return Failure{ArchiveFailureText(ar.Failure(), path, DocumentAction::load)};
  return {};
}

Status WriteArchiveFile(std::u16string_view path, const std::function<void(CArchive&)>& write) {
  // The full path gives both the folder for the temporary file and the target of the rename.
  const std::u16string full = win::FullWindowsPath(path);
  if (full.empty()) return Failure{FileErrorText(win::FileErrorKind::badPath, path)};
  // Held while the new file is written, so that the path is known to be
  // writable (not read-only, not a directory, not in use) before any work.
  win::File current;
  // Only an existing file is held; a new path has nothing to open.
  if (win::GetFileStatus(full)) {
    current = win::File::Open(full, win::OpenMode::readWrite, win::Share::denyAll);
    if (!current) return Failure{FileErrorText(current.Error().kind, path)};
  }
  std::u16string temporary;
  win::File file = win::CreateTemporaryFile(&temporary, ParentDirectory(full));
  if (!file) return Failure{FileErrorText(file.Error().kind, path)};
  Status written = ExitIfOutOfMemory([&] { return WriteToFile(file, path, write); });
  // The hold is released before the rename, which replaces the very file it held.
  current.Close();
  if (written) {
    if (win::FileError e = win::RenameFile(temporary, full, true)) written = Failure{FileErrorText(e.kind, path)};
  }
  // On any failure, including a failed rename, the temporary file is closed and removed and the
  // target keeps its old bytes.
  if (!written) {
    file.Close();
    win::RemoveFile(temporary);
  }
  return written;
}

template <class Doc>
std::unique_ptr<Doc> LoadDatabase(std::u16string_view path) {
  Result<std::unique_ptr<Doc>> read = ReadDatabase<Doc>(path);
  if (!read) {
    ShowMessageText(read.Error().message);
    return nullptr;
  }
  // Only a failed read shows a message; a document without records gives nothing silently.
  if (read.Value()->Records().empty()) return nullptr;
  return std::move(read).Value();
}

template <class Doc>
std::unique_ptr<Doc> LoadDatabaseFromBytes(std::string_view bytes, std::u16string_view path) {
  // The read is wrapped here because ReadDatabaseFromBytes calls ReadArchiveFromBytes directly,
  // while ReadDatabase goes through ReadArchiveFile, which wraps its own steps.
  Result<std::unique_ptr<Doc>> read = ExitIfOutOfMemory([&] { return ReadDatabaseFromBytes<Doc>(bytes, path); });
  if (!read) {
    ShowMessageText(read.Error().message);
    return nullptr;
  }
  if (read.Value()->Records().empty()) return nullptr;
  return std::move(read).Value();
}

template <class Doc>
bool SaveDatabase(Doc& doc, std::u16string_view path) {
  Status written = WriteArchiveFile(path, [&doc](CArchive& ar) { doc.Serialize(ar); });
  if (!written) ShowMessageText(written.Error().message);
  return written.Ok();
}

bool SaveDatabaseBytes(std::string_view bytes, std::u16string_view path) {
  // The bytes go into the archive as they are, so bytes from DatabaseBytes give the file
  // SaveDatabase would write for that document.
  Status written = WriteArchiveFile(path, [bytes](CArchive& ar) { ar.WriteBytes(bytes.data(), bytes.size()); });
  if (!written) ShowMessageText(written.Error().message);
  return written.Ok();
}

// Explicit instantiations for the three document kinds, matching the header's extern declarations.
template std::unique_ptr<CCapacitorDoc> LoadDatabase<CCapacitorDoc>(std::u16string_view);
template std::unique_ptr<CCapacitorDoc> LoadDatabaseFromBytes<CCapacitorDoc>(std::string_view, std::u16string_view);
template std::unique_ptr<CInductorDoc> LoadDatabase<CInductorDoc>(std::u16string_view);
template std::unique_ptr<CInductorDoc> LoadDatabaseFromBytes<CInductorDoc>(std::string_view, std::u16string_view);
template std::unique_ptr<CResistorDoc> LoadDatabase<CResistorDoc>(std::u16string_view);
template std::unique_ptr<CResistorDoc> LoadDatabaseFromBytes<CResistorDoc>(std::string_view, std::u16string_view);
template bool SaveDatabase<CCapacitorDoc>(CCapacitorDoc&, std::u16string_view);
template bool SaveDatabase<CInductorDoc>(CInductorDoc&, std::u16string_view);
template bool SaveDatabase<CResistorDoc>(CResistorDoc&, std::u16string_view);

}  // namespace qz
