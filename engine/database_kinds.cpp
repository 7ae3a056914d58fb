/*
 * Holds the static table of the eight component-database kinds and looks a kind up by its
 * catalogue path. Small templates adapt the model-library functions, which take a ModelKind, to
 * the table's plain function-pointer types. Archive databases are recognised by the class name of
 * their record type. Kinds are handed out as pointers into this table, and the lookahead matches
 * its jobs to kinds by those addresses.
 */
#include "engine/database_kinds.h"

#include "archive/archive_merge.h"
#include "archive/database_file.h"
#include "models/model_library.h"
#include "models/model_merge.h"
#include "platform/base/text.h"

namespace qz {
namespace {

// A file counts as the kind when its database header names the class of Doc's record type.
template <class Doc>
bool HoldsDatabase(std::u16string_view file) {
  return CheckDatabaseHeader(file, Doc::Record::ThisClass()->className);
}

template <ModelKind kind>
bool HoldsLibrary(std::u16string_view file) {
  return LooksLikeModelLibrary(file, kind);
}

// Instantiated once per model kind, so that mergePrepared gets a pointer with the
// PreparedMergeFunction signature.
template <ModelKind kind>
bool MergeLibrary(std::u16string_view output, std::u16string_view shipped, std::u16string_view installed,
                  const PreparedMerge* prepared) {
  return MergeModelLibrary(output, shipped, installed, kind, prepared);
}

template <ModelKind kind>
std::optional<PreparedMerge> PrepareLibrary(std::string installed, std::string shipped) {
  return PrepareModelMerge(std::move(installed), std::move(shipped), kind);
}

// Each archive kind names one merge function for both merge and mergePrepared, and each field
// takes the overload whose signature matches its pointer type. The bead kind reuses the inductor
// document and merge under its own path, description and failure text.
constexpr DatabaseKind kKinds[] = {
    {u".\\lib\\cmp\\standard.bjt", u"bjt", u"BJT model library", MergeBjtLibrary,
     u"Trouble merging BJT databases.\n    ...overwriting", HoldsLibrary<ModelKind::bjt>, false,
     MergeLibrary<ModelKind::bjt>, PrepareLibrary<ModelKind::bjt>},
    {u".\\lib\\cmp\\standard.mos", u"mos", u"MOSFET model library", MergeMosfetLibrary,
     u"Trouble merging MOSFET databases.\n    ...overwriting", HoldsLibrary<ModelKind::mosfet>, false,
     MergeLibrary<ModelKind::mosfet>, PrepareLibrary<ModelKind::mosfet>},
    {u".\\lib\\cmp\\standard.jft", u"jft", u"JFET model library", MergeJfetLibrary,
     u"Trouble merging JFET databases.\n    ...overwriting", HoldsLibrary<ModelKind::jfet>, false,
     MergeLibrary<ModelKind::jfet>, PrepareLibrary<ModelKind::jfet>},
    {u".\\lib\\cmp\\standard.dio", u"dio", u"diode model library", MergeDiodeLibrary,
     u"Trouble merging diode databases.\n    ...overwriting", HoldsLibrary<ModelKind::diode>, false,
     MergeLibrary<ModelKind::diode>, PrepareLibrary<ModelKind::diode>},
    {u".\\lib\\cmp\\standard.cap", u"cap", u"capacitor database", MergeCapacitorDatabase,
     u"Trouble merging capacitor databases.\n    ...overwriting", HoldsDatabase<CCapacitorDoc>, true,
     MergeCapacitorDatabase, PrepareDatabaseMerge<CCapacitorDoc>},
    {u".\\lib\\cmp\\standard.res", u"res", u"resistor database", MergeResistorDatabase,
     u"Trouble merging resistor databases.\n    ...overwriting", HoldsDatabase<CResistorDoc>, true,
     MergeResistorDatabase, PrepareDatabaseMerge<CResistorDoc>},
    {u".\\lib\\cmp\\standard.ind", u"ind", u"inductor database", MergeInductorDatabase,
     u"Trouble merging inductor databases.\n    ...overwriting", HoldsDatabase<CInductorDoc>, true,
     MergeInductorDatabase, PrepareDatabaseMerge<CInductorDoc>},
    {u".\\lib\\cmp\\standard.bead", u"bead", u"ferrite bead database", MergeInductorDatabase,
     u"Trouble merging ferrite bead databases.\n    ...overwriting", HoldsDatabase<CInductorDoc>, true,
     MergeInductorDatabase, PrepareDatabaseMerge<CInductorDoc>},
};

}  // namespace

std::span<const DatabaseKind> DatabaseKinds() { return kKinds; }

// A linear scan comparing ASCII letters without regard to case, so ".\LIB\CMP\Standard.CAP" finds
// the capacitor kind. The pointer returned stays valid for the whole program.
const DatabaseKind* FindDatabaseKind(std::u16string_view relativePath) {
  for (const DatabaseKind& k : kKinds)
    if (win::EqualsNoCaseAscii(k.path, relativePath)) return &k;
  return nullptr;
}

}  // namespace qz
