// Turns one catalogue entry into a file: the stored bytes are written to the
// destination and a gzip member is then decompressed in place.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/file_helpers.h"
#include "base/result.h"
#include "engine/payload_entry.h"
#include "platform/host/file_system.h"
#include "platform/host/gzip_reader.h"

namespace qz {

enum class EntryWriteKind { written, openFailed, writeFailed, decompressionFailed };

struct EntryWriteResult {
  EntryWriteKind kind = EntryWriteKind::written;
  std::u16string errorText;  // for decompressionFailed
  win::FileErrorKind fileError = win::FileErrorKind::none;  // for openFailed and writeFailed
};

// The silent unregistration of a preview DLL before it is overwritten;
// returns when it has finished. Empty: nothing to unregister.
using DllUnregistration = std::function<void(std::u16string_view dllPath)>;

// Writes the stored bytes to the destination (through OpenForWriting) and
// decompresses a gzip member in place.
EntryWriteResult WriteEntryFile(const PayloadEntry& entry, std::u16string_view destination,
                                const DllUnregistration& unregisterDll = {});

// The same result as WriteEntryFile with at most one write of file data:
// given the decompressed bytes of a gzip member (MemberInflater), the
// destination gets them straight away, with no stored member and no
// temporary file. Without them (a member the inflater declined) the member
// takes WriteEntryFile's way from the same open, so that a member that
// fails to decompress stays at the destination and gives zlib's text. A
// plain entry is written as WriteEntryFile writes it.
EntryWriteResult WriteInstalledEntry(const PayloadEntry& entry, std::u16string_view destination,
                                     const std::span<const unsigned char>* installedBytes,
                                     const DllUnregistration& unregisterDll = {});

// Opens a file of the product's tree for writing (created or cut to length
// 0). A preview DLL at an absolute path is unregistered first and given
// 500 ms; then as OpenFileForWriting.
win::File OpenForWriting(std::u16string_view path, const DllUnregistration& unregisterDll = {});

// Decompresses the gzip member at the path over the path itself, through a
// temporary file that this process holds from its creation until the copy
// back has read it (HeldTemporaryFile). The failure's message is zlib's
// text or the file's.
Status GunzipInPlace(std::u16string_view path);
// The same for a file that this process holds: the copy back goes through
// its handle.
Status GunzipInPlace(HeldTemporaryFile& file);
// Decompresses until the reader's end and closes the reader; the output
// stays open for whoever reads it back.
Status GunzipToFile(win::GzipReader& reader, win::File& output);

// WriteEntryFile's work for a file that this process holds instead of a
// path: the stored bytes go through its handle, and a gzip member is then
// decompressed in place. openFailed does not arise: the file is open.
EntryWriteResult WriteEntryToHeldFile(const PayloadEntry& entry, HeldTemporaryFile& file);

}  // namespace qz
