/*
 * Merges an installed model library with a shipped one and writes the result to an output path.
 * Both files are read whole into memory and parsed with ParseModelLibrary. MergeModelRecords then
 * combines them, with the installed list as the base, and ModelLibraryBytes writes the result out
 * with the current year. A PreparedMerge made earlier by PrepareModelMerge is used instead when
 * its check against the bytes just read and the year passes. The four kind-specific entry points
 * differ only in the ModelKind they pass.
 */
#include "models/model_merge.h"

#include "base/backup_before_sync.h"
#include "base/file_helpers.h"
#include "base/out_of_memory.h"
#include "models/model_library.h"
#include "models/model_record_merge.h"
#include "platform/host/file_system.h"
#include "platform/host/local_time.h"

namespace qz {
namespace {

constexpr size_t kReadBlock = 64 * 1024;

// The whole file, read the way the library reader reads it: in blocks up to
// a short read. Nothing when it cannot be opened or a read fails.
std::optional<std::string> ReadLibraryFile(std::u16string_view path) {
  win::File file = win::File::Open(path, win::OpenMode::read);
  if (!file) return std::nullopt;
  std::string bytes;
  for (;;) {
    const size_t old = bytes.size();
    // For example, a 150 KiB file takes reads of 64, 64 and 22 KiB, and one of exactly 128 KiB
    // takes a third read that returns 0.
    bytes.resize(old + kReadBlock);
    const size_t n = file.Read(bytes.data() + old, kReadBlock);
    bytes.resize(old + n);
    if (n < kReadBlock) break;
  }
  // A short read ends the loop both at the end of the file and on an error, so the error is told
  // apart here.
  if (file.Error()) return std::nullopt;
  return bytes;
}

std::string MergedLibraryBytes(std::string_view installed, std::string_view shipped, ModelKind kind, int year) {
  ModelRecordList merged = ParseModelLibrary(installed, kind);
  ModelRecordList shippedList = ParseModelLibrary(shipped, kind);
  MergeModelRecords(merged, shippedList);
  return ModelLibraryBytes(merged, year);
}

bool Merge(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed, ModelKind kind,
           const PreparedMerge* prepared) {
  if (output.empty() || shipped.empty() || installed.empty()) return false;
  if (!FileExists(installed)) return false;
  // The backup is made before anything is read or written, so it holds the installed library as it
  // was even when the output is that same file.
  BackupBeforeSync(installed);
  std::optional<std::string> installedBytes = ReadLibraryFile(installed);
  if (!installedBytes) return false;
  std::optional<std::string> shippedBytes = ReadLibraryFile(shipped);
  if (!shippedBytes) return false;
  // The year is read once, so the prepared check and a fresh merge's header use the same year.
  const int year = win::GetLocalTime().wYear;
  if (prepared && prepared->Matches(*installedBytes, *shippedBytes, year))
    return WriteModelLibraryBytes(output, prepared->output);
  return WriteModelLibraryBytes(output, MergedLibraryBytes(*installedBytes, *shippedBytes, kind, year));
}

}  // namespace

bool MergeModelLibrary(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed,
                       ModelKind kind, const PreparedMerge* prepared) {
  return ExitIfOutOfMemory([&] { return Merge(output, shipped, installed, kind, prepared); });
}

PreparedMerge PrepareModelMerge(std::string installed, std::string shipped, ModelKind kind) {
  // The year is fixed when the merge is prepared, and MergeModelLibrary compares it with its own
  // year before taking the output.
  PreparedMerge prepared{std::move(installed), std::move(shipped), win::GetLocalTime().wYear, {}};
  prepared.output = MergedLibraryBytes(prepared.installed, prepared.shipped, kind, prepared.year);
  return prepared;
}

bool MergeBjtLibrary(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed) {
  return MergeModelLibrary(output, shipped, installed, ModelKind::bjt);
}

bool MergeMosfetLibrary(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed) {
  return MergeModelLibrary(output, shipped, installed, ModelKind::mosfet);
}

bool MergeJfetLibrary(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed) {
  return MergeModelLibrary(output, shipped, installed, ModelKind::jfet);
}

bool MergeDiodeLibrary(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed) {
  return MergeModelLibrary(output, shipped, installed, ModelKind::diode);
}

}  // namespace qz
