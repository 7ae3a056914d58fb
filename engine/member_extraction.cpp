#include "engine/member_extraction.h"

#include <memory>
#include <optional>
#include <vector>

#include "base/file_helpers.h"
#include "engine/member_inflate.h"
#include "platform/base/text.h"
#include "platform/win/runtime.h"

namespace qz {
namespace {

constexpr unsigned kGunzipBlock = 16384;
constexpr unsigned kDllPauseMs = 500;

bool HasDllExtension(std::u16string_view path) {
  size_t dot = path.rfind(u'.');
  return dot != std::u16string_view::npos && win::EqualsNoCaseAscii(path.substr(dot), u".dll");
}

bool IsAbsoluteForUnregistration(std::u16string_view path) {
  return (path.size() >= 2 && path[1] == u':') || (!path.empty() && path[0] == u'\\');
}

}  // namespace

win::File OpenForWriting(std::u16string_view path, const DllUnregistration& unregisterDll) {
  if (HasDllExtension(path) && IsAbsoluteForUnregistration(path)) {
    if (unregisterDll) unregisterDll(path);
    win::Sleep(kDllPauseMs);
  }
  return OpenFileForWriting(path);
}

namespace {

// Writes the bytes to the open destination and closes it.
EntryWriteResult WriteAndClose(win::File& file, std::span<const unsigned char> bytes) {
  if (file.Write(bytes.data(), bytes.size()) != bytes.size())
    return {EntryWriteKind::writeFailed, {}, file.Error().kind};
  // A close that fails loses the bytes as surely as a failed write.
  if (!file.Close()) return {EntryWriteKind::writeFailed, {}, file.Error().kind};
  return {};
}

// The stored bytes into the open destination, then a gzip member
// decompressed in place.
EntryWriteResult WriteStoredMember(win::File& file, const PayloadEntry& entry, std::u16string_view destination) {
  EntryWriteResult result = WriteAndClose(file, StoredBytes(entry));
  if (result.kind != EntryWriteKind::written) return result;
  if (entry.compressedSize != 0) {
    if (Status unpacked = GunzipInPlace(destination); !unpacked)
      return {EntryWriteKind::decompressionFailed, unpacked.Error().message};
  }
  return {};
}

}  // namespace

EntryWriteResult WriteEntryFile(const PayloadEntry& entry, std::u16string_view destination,
                                const DllUnregistration& unregisterDll) {
  win::File file = OpenForWriting(destination, unregisterDll);
  if (!file) return {EntryWriteKind::openFailed, {}, file.Error().kind};
  return WriteStoredMember(file, entry, destination);
}

EntryWriteResult WriteInstalledEntry(const PayloadEntry& entry, std::u16string_view destination,
                                     const std::span<const unsigned char>* installedBytes,
                                     const DllUnregistration& unregisterDll) {
  win::File file = OpenForWriting(destination, unregisterDll);
  if (!file) return {EntryWriteKind::openFailed, {}, file.Error().kind};
  if (entry.compressedSize == 0) return WriteAndClose(file, StoredBytes(entry));
  if (installedBytes) return WriteAndClose(file, *installedBytes);
  return WriteStoredMember(file, entry, destination);
}

namespace {

// The decompressed bytes into the output; then the reader is closed as
// GunzipToFile closes it, with its texts.
Status WriteInflated(std::span<const unsigned char> bytes, win::File& output, win::GzipReader& reader) {
  if (!bytes.empty() && output.Write(bytes.data(), bytes.size()) < bytes.size())
    return Failure{u"uncompress(): failed fwrite"};
  if (!reader.Close()) return Failure{u"uncompress(): failed close"};
  return {};
}

// The gzip member at the path, decompressed into a temporary file that
// this process holds from its creation until it is discarded: nothing
// another process does between this write and the copy back can reach it.
Result<HeldTemporaryFile> DecompressToHeldFile(std::u16string_view path) {
  std::u16string temporary = win::TemporaryFileName();
  if (temporary == path) {
    ShowMessage(u"Internal Error: duplicate tmp file names.");
    return Failure{u"Internal Error: duplicate tmp file names."};
  }
  win::GzipReader reader = win::GzipReader::Open(path);
  if (!reader) return Failure{win::Format(u"Could not open uncompression input file: \"%ls\"", path)};
  // A file that is one whole member that libdeflate takes is decompressed in
  // memory, several times faster than by zlib's reader, and written in one
  // write; anything else is left to the reader, from its first byte.
  std::optional<std::vector<unsigned char>> stored = reader.ReadStoredBytes(kMaxInflatedMember);
  if (!stored) return Failure{reader.ErrorText()};
  MemberBuffer inflated;
  const bool whole = InflateWholeMember(*stored, inflated);
  std::vector<unsigned char>().swap(*stored);
  // Created exclusively: a name that appeared since it was picked is skipped,
  // so nothing another process put there is written through.
  HeldTemporaryFile output = HeldTemporaryFile::CreateNamed(temporary);
  if (!output) return Failure{win::Format(u"Could not open uncompression output file: \"%ls\"", output.Name())};
  Status unpacked =
      whole ? WriteInflated(inflated.Bytes(), output.Handle(), reader) : GunzipToFile(reader, output.Handle());
  if (!unpacked) {
    if (output.Handle().Error().kind == win::FileErrorKind::diskFull)
      return Failure{win::Format(u"Could not write \"%ls\".\n%ls", output.Name(), kDiskFullText)};
    return unpacked.Error();
  }
  return output;
}

Failure TroubleUncompressing(std::u16string_view path, win::FileErrorKind error) {
  if (error == win::FileErrorKind::diskFull)
    return {win::Format(u"Trouble uncompressing file: \"%ls\"\n%ls", path, kDiskFullText)};
  return {win::Format(
      u"Trouble uncompressing file: \"%ls\"\n    Disk full?  Permission problem?\nThis might be curable with fresh reboot.",
      path)};
}

}  // namespace

Status GunzipInPlace(std::u16string_view path) {
  Result<HeldTemporaryFile> decompressed = DecompressToHeldFile(path);
  if (!decompressed) return decompressed.Error();
  if (win::FileError copyError; !CopyFileBytes(decompressed->Handle(), path, &copyError))
    return TroubleUncompressing(path, copyError.kind);
  return {};
}

Status GunzipInPlace(HeldTemporaryFile& file) {
  // The member is read by name, which is safe while this process holds the
  // file; the copy back goes through the held handle, the only writer.
  Result<HeldTemporaryFile> decompressed = DecompressToHeldFile(file.Name());
  if (!decompressed) return decompressed.Error();
  win::File& source = decompressed->Handle();
  if (!source.Seek(0) || !file.Handle().Truncate() || !win::CopyFileContents(source, file.Handle()))
    return TroubleUncompressing(file.Name(), file.Handle().Error().kind);
  return {};
}

EntryWriteResult WriteEntryToHeldFile(const PayloadEntry& entry, HeldTemporaryFile& file) {
  std::span<const unsigned char> bytes = StoredBytes(entry);
  if (!file.Handle().Seek(0) || !file.Handle().Truncate() ||
      file.Handle().Write(bytes.data(), bytes.size()) != bytes.size())
    return {EntryWriteKind::writeFailed, {}, file.Handle().Error().kind};
  if (entry.compressedSize != 0) {
    if (Status unpacked = GunzipInPlace(file); !unpacked)
      return {EntryWriteKind::decompressionFailed, unpacked.Error().message};
  }
  return {};
}

Status GunzipToFile(win::GzipReader& reader, win::File& output) {
  // Left uninitialised: every byte written out has been decompressed into it first.
  std::unique_ptr<unsigned char[]> block = std::make_unique_for_overwrite<unsigned char[]>(kGunzipBlock);
  for (;;) {
    int n = reader.Read(block.get(), kGunzipBlock);
    if (n < 0) return Failure{reader.ErrorText()};
    if (n == 0) {
      // The output stays open: its writer holds it until the bytes are read back.
      if (!reader.Close()) return Failure{u"uncompress(): failed close"};
      return {};
    }
    if (output.Write(block.get(), size_t(n)) < size_t(n)) return Failure{u"uncompress(): failed fwrite"};
  }
}

}  // namespace qz
