#include "archive/archive_merge.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "archive/database_file.h"
#include "base/backup_before_sync.h"
#include "base/file_helpers.h"
#include "platform/base/text.h"
#include "platform/host/file_system.h"

namespace qz {
namespace {

constexpr size_t kCopyBlock = 4096;

// ---- the lookup of the merge --------------------------------------------------

// Manufacturer and part number, compared and hashed with the ASCII letters
// folded; only records with both texts non-empty have one. The key views
// the record's own texts, so the lookup makes no copies.
struct PartKey {
  std::u16string_view manufacturer;
  std::u16string_view partNumber;
  bool operator==(const PartKey& o) const {
    return win::EqualsNoCaseAscii(manufacturer, o.manufacturer) && win::EqualsNoCaseAscii(partNumber, o.partNumber);
  }
};

struct PartKeyHash {
  static uint64_t Add(uint64_t hash, std::u16string_view text) {
    for (char16_t c : text) hash = (hash ^ win::FoldAsciiLower(c)) * 1099511628211ull;  // FNV-1a
    return hash;
  }
  size_t operator()(const PartKey& k) const {
    // The manufacturer's length keeps ("ab", "c") apart from ("a", "bc").
    uint64_t hash = Add(14695981039346656037ull, k.manufacturer);
    hash = (hash ^ k.manufacturer.size()) * 1099511628211ull;
    return size_t(Add(hash, k.partNumber));
  }
};

template <class Rec>
std::optional<PartKey> PartKeyOf(const Rec& r) {
  if (r.manufacturer.empty() || r.partNumber.empty()) return std::nullopt;
  return PartKey{r.manufacturer, r.partNumber};
}

// A resistor's three values as the float equality of the anonymous rule
// sees them: +0 and -0 are one value, and a NaN has no key because it
// equals nothing.
struct ValueKey {
  uint32_t resistance, powerRating, tolerance;
  bool operator==(const ValueKey&) const = default;
};

struct ValueKeyHash {
  size_t operator()(const ValueKey& k) const {
    return (size_t(k.resistance) * 0x9E3779B1u) ^ (size_t(k.powerRating) * 0x85EBCA6Bu) ^ k.tolerance;
  }
};

std::optional<uint32_t> FloatKey(float v) {
  if (v != v) return std::nullopt;
  return std::bit_cast<uint32_t>(v == 0.0f ? 0.0f : v);
}

std::optional<ValueKey> ValueKeyOf(const CResistorRec& r) {
  auto a = FloatKey(r.resistance), b = FloatKey(r.powerRating), c = FloatKey(r.tolerance);
  if (!a || !b || !c) return std::nullopt;
  return ValueKey{*a, *b, *c};
}

template <class Rec>
constexpr bool kHasValueRule = std::is_same_v<Rec, CResistorRec>;

// For every key, the position of the last shipped record that bears it.
// The keys view the shipped records, which outlive the lookup.
template <class Rec>
struct ShippedLookup {
  std::unordered_map<PartKey, size_t, PartKeyHash> lastWithPart;
  std::unordered_map<ValueKey, size_t, ValueKeyHash> lastWithValues;

  explicit ShippedLookup(const std::vector<std::unique_ptr<Rec>>& shipped) {
    lastWithPart.reserve(shipped.size());
    for (size_t i = 0; i < shipped.size(); ++i) {
      if (auto key = PartKeyOf(*shipped[i])) lastWithPart[*key] = i;
      if constexpr (kHasValueRule<Rec>) {
        if (auto key = ValueKeyOf(*shipped[i])) lastWithValues[*key] = i;
      }
    }
  }

  // Whether a shipped record after position `after` matches the record
  // (a user record is met by every shipped record: after = none).
  bool MatchedAfter(const Rec& r, std::optional<size_t> after) const {
    if (auto key = PartKeyOf(r)) {
      auto it = lastWithPart.find(*key);
      if (it != lastWithPart.end() && (!after || it->second > *after)) return true;
    }
    if constexpr (kHasValueRule<Rec>) {
      if (!r.IsAnonymous()) return false;
      if (auto key = ValueKeyOf(r)) {
        auto it = lastWithValues.find(*key);
        if (it != lastWithValues.end() && (!after || it->second > *after)) return true;
      }
    }
    return false;
  }
};

template <class Rec>
void SortAndRemoveDuplicates(std::vector<std::unique_ptr<Rec>>& list) {
  auto cmp = [](const Rec& a, const Rec& b) { return CompareRecords(a, b); };
  HeapSort(list, cmp);
  RemoveDuplicates(list, cmp);
}

// ---- one database file -----------------------------------------------------------

// An installed file that is read-only must still be replaced by the merge.
void MakeWritable(std::u16string_view path) {
  if (auto status = win::GetFileStatus(path); status && status->readOnly) win::SetReadOnly(path, false);
}

bool ShowReadFailure(const Result<std::string>& read) {
  ShowMessageText(read.Error().message);
  return false;
}

template <class Doc>
bool MergeAndSave(std::unique_ptr<Doc> user, Doc& shipped, std::u16string_view output) {
  MergeShippedRecords(*user, shipped);
  MakeWritable(output);
  const bool saved = SaveDatabase(*user, output);
  DiscardDatabase(std::move(user));
  return saved;
}

template <class Doc>
bool MergeLoadedFiles(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed,
                      const PreparedMerge* prepared);

template <class Doc>
bool MergeDatabaseFile(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed,
                       const PreparedMerge* prepared) {
  using Rec = typename Doc::Record;
  const char* className = Rec::ThisClass()->className;
  if (output.empty() || shipped.empty()) return false;
  // Only a header that was read and is not this kind's sends the shipped
  // file over the installed one unmerged and without a backup; a header that
  // could not be read is no reason to drop the user's database: the merge
  // below backs it up, and its loads report what keeps them from reading.
  if (installed.empty() || !FileExists(installed)) return CopyShippedFile(shipped, output);
  const HeaderCheck userHeader = CheckDatabaseHeaderOf(installed, className);
  if (userHeader == HeaderCheck::differs ||
      (userHeader == HeaderCheck::matches && CheckDatabaseHeaderOf(shipped, className) == HeaderCheck::differs))
    return CopyShippedFile(shipped, output);
  BackupBeforeSync(installed);
  return MergeLoadedFiles<Doc>(output, shipped, installed, prepared);
}

// Each file is read whole and then loaded from its bytes, in the order and
// with the messages of loading it from the file.
template <class Doc>
bool MergeLoadedFiles(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed,
                      const PreparedMerge* prepared) {
  Result<std::string> userBytes = ReadArchiveBytes(installed);
  if (!userBytes) return ShowReadFailure(userBytes);
  // A prepared merge read these bytes as a database with records, so loading
  // them can wait until they are known to be needed.
  const bool userPrepared = prepared && prepared->installed == *userBytes;
  std::unique_ptr<Doc> user;
  if (!userPrepared && !(user = LoadDatabaseFromBytes<Doc>(*userBytes, installed))) return false;
  Result<std::string> shippedBytes = ReadArchiveBytes(shipped);
  if (!shippedBytes) {
    DiscardDatabase(std::move(user));
    return ShowReadFailure(shippedBytes);
  }
  if (userPrepared && prepared->Matches(*userBytes, *shippedBytes, 0)) {
    MakeWritable(output);
    return SaveDatabaseBytes(prepared->output, output);
  }
  if (!user && !(user = LoadDatabaseFromBytes<Doc>(*userBytes, installed))) return false;
  std::unique_ptr<Doc> shippedDoc = LoadDatabaseFromBytes<Doc>(*shippedBytes, shipped);
  if (!shippedDoc) {
    DiscardDatabase(std::move(user));
    return false;
  }
  return MergeAndSave(std::move(user), *shippedDoc, output);
}

// The merged database's bytes, or nothing where the merge would not save
// one (a database that does not load or has no records).
template <class Doc>
std::optional<std::string> MergedDatabaseBytes(std::string_view installed, std::string_view shipped) {
  Result<std::unique_ptr<Doc>> user = ReadDatabaseFromBytes<Doc>(installed, {});
  if (!user || user.Value()->Records().empty()) return std::nullopt;
  Result<std::unique_ptr<Doc>> shippedDoc = ReadDatabaseFromBytes<Doc>(shipped, {});
  if (!shippedDoc || shippedDoc.Value()->Records().empty()) {
    DiscardDatabase(std::move(user).Value());
    return std::nullopt;
  }
  MergeShippedRecords(*user.Value(), *shippedDoc.Value());
  std::string bytes = DatabaseBytes(*user.Value());
  DiscardDatabase(std::move(user).Value());
  return bytes;
}

}  // namespace

template <class Doc>
void MergeShippedRecords(Doc& user, Doc& shipped) {
  using Rec = typename Doc::Record;
  auto& u = user.Records();
  auto& s = shipped.Records();
  const ShippedLookup<Rec> lookup(s);
  // The scan keeps the survivors in their order: the user's, then the
  // shipped records that no later shipped record replaced.
  std::vector<std::unique_ptr<Rec>> merged;
  merged.reserve(u.size() + s.size());
  for (auto& r : u)
    if (!lookup.MatchedAfter(*r, std::nullopt)) merged.push_back(std::move(r));
  for (size_t i = 0; i < s.size(); ++i)
    if (!lookup.MatchedAfter(*s[i], i)) merged.push_back(std::move(s[i]));
  u.clear();  // destroys the replaced records
  s.clear();
  u = std::move(merged);
  SortAndRemoveDuplicates(u);
}

template <class Doc>
void MergeShippedRecordsByScan(Doc& user, Doc& shipped) {
  auto& u = user.Records();
  for (auto& s : shipped.Records()) {
    std::erase_if(u, [&s](const auto& r) { return IsSamePart(*r, *s); });
    u.push_back(std::move(s));
  }
  shipped.Records().clear();
  SortAndRemoveDuplicates(u);
}

template void MergeShippedRecords<CCapacitorDoc>(CCapacitorDoc&, CCapacitorDoc&);
template void MergeShippedRecords<CInductorDoc>(CInductorDoc&, CInductorDoc&);
template void MergeShippedRecords<CResistorDoc>(CResistorDoc&, CResistorDoc&);
template void MergeShippedRecordsByScan<CCapacitorDoc>(CCapacitorDoc&, CCapacitorDoc&);
template void MergeShippedRecordsByScan<CInductorDoc>(CInductorDoc&, CInductorDoc&);
template void MergeShippedRecordsByScan<CResistorDoc>(CResistorDoc&, CResistorDoc&);

bool CopyShippedFile(std::u16string_view shipped, std::u16string_view output) {
  win::File in = win::File::Open(shipped, win::OpenMode::read);
  if (!in) return false;
  win::File out = OpenFileForWriting(output);
  if (!out) return false;
  char block[kCopyBlock];
  for (;;) {
    const size_t n = in.Read(block, sizeof block);
    // A read error must not pass for the end of the file.
    if (in.Error()) return false;
    if (n == 0) break;
    if (out.Write(block, n) != n) return false;
  }
  in.Close();
  return out.Close();
}

bool MergeCapacitorDatabase(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed) {
  return MergeDatabaseFile<CCapacitorDoc>(output, shipped, installed, nullptr);
}

bool MergeInductorDatabase(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed) {
  return MergeDatabaseFile<CInductorDoc>(output, shipped, installed, nullptr);
}

bool MergeResistorDatabase(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed) {
  return MergeDatabaseFile<CResistorDoc>(output, shipped, installed, nullptr);
}

bool MergeCapacitorDatabase(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed,
                            const PreparedMerge* prepared) {
  return MergeDatabaseFile<CCapacitorDoc>(output, shipped, installed, prepared);
}

bool MergeInductorDatabase(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed,
                           const PreparedMerge* prepared) {
  return MergeDatabaseFile<CInductorDoc>(output, shipped, installed, prepared);
}

bool MergeResistorDatabase(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed,
                           const PreparedMerge* prepared) {
  return MergeDatabaseFile<CResistorDoc>(output, shipped, installed, prepared);
}

template <class Doc>
std::optional<PreparedMerge> PrepareDatabaseMerge(std::string installed, std::string shipped) {
  std::optional<std::string> output = MergedDatabaseBytes<Doc>(installed, shipped);
  if (!output) return std::nullopt;
  return PreparedMerge{std::move(installed), std::move(shipped), 0, std::move(*output)};
}

template std::optional<PreparedMerge> PrepareDatabaseMerge<CCapacitorDoc>(std::string, std::string);
template std::optional<PreparedMerge> PrepareDatabaseMerge<CInductorDoc>(std::string, std::string);
template std::optional<PreparedMerge> PrepareDatabaseMerge<CResistorDoc>(std::string, std::string);

}  // namespace qz
