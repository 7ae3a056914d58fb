#include "packer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <fstream>
#include <sstream>

namespace qzpack {
namespace fs = std::filesystem;

namespace {

char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool FoldedEqual(const std::string& a, const std::string& b) { return !PathLess(a, b) && !PathLess(b, a); }

std::vector<unsigned char> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError("cannot read " + file.string());
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PackError("cannot read " + file.string());
  return data;
}

std::string CataloguePath(const fs::path& relative) {
  std::string path = ".";
  for (const fs::path& part : relative) path.append("\\").append(part.string());
  return path;
}

void CheckPath(const std::string& path, const fs::path& file) {
  for (unsigned char c : path)
    if (c < 0x20 || c > 0x7E) throw PackError("path is not printable ASCII: " + file.string());
  for (char c : std::string("<>:\"|?*"))
    if (path.find(c) != std::string::npos) throw PackError("path holds a character Windows forbids: " + file.string());
  if (path.size() > kMaxPathLength)
    throw PackError("path longer than " + std::to_string(kMaxPathLength) + " characters: " + file.string());
}

bool HasNoWritePermission(const fs::path& file) {
  std::error_code ec;
  fs::file_status status = fs::status(file, ec);
  constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  return !ec && fs::exists(status) && (status.permissions() & kWrite) == fs::perms::none;
}

void PutLe32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(v >> (8 * i)));
}

// The generated files belong together: each new one is written beside its
// old one first, and only when all are written do they replace the old ones.
class GeneratedFiles {
 public:
  ~GeneratedFiles() {
    std::error_code ec;
    for (const auto& [file, partial] : staged_) fs::remove(partial, ec);
  }

  void Stage(const fs::path& file, const std::string& contents) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec)) && !fs::is_regular_file(file, ec))
      throw PackError("not a regular file: " + file.string());
    std::ifstream old(file, std::ios::binary);
    if (old) {
      std::string existing((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
      if (existing == contents) return;
    }
    fs::path partial = file;
    partial += ".partial";
    staged_.emplace_back(file, partial);
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), std::streamsize(contents.size()));
    out.close();
    if (!out) throw PackError("cannot write " + partial.string());
  }

  void Commit() {
    for (const auto& [file, partial] : staged_) fs::rename(partial, file);
    staged_.clear();
  }

 private:
  std::vector<std::pair<fs::path, fs::path>> staged_;
};

// Reads and compresses every entry, on as many threads as the machine has
// cores: the members are the same whichever thread makes them. The error
// of each entry that failed, by position.
std::vector<std::exception_ptr> StoreAll(std::vector<PackedEntry>& entries) {
  std::vector<std::exception_ptr> errors(entries.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < entries.size();) {
      try {
        ChooseStoredForm(entries[i], ReadFile(entries[i].source));
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
  std::vector<std::thread> helpers;
  try {
    for (size_t t = 1; t < threads && t < entries.size(); ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the ones started and this one do all the work.
  }
  work();
  for (std::thread& h : helpers) h.join();
  return errors;
}

}  // namespace

bool PathLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return (unsigned char)FoldLower(x) < (unsigned char)FoldLower(y);
  });
}

std::vector<unsigned char> GzipMember(const std::vector<unsigned char>& data) {
  std::vector<unsigned char> out = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B};
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw PackError("deflateInit2 failed");
  uLong bound = deflateBound(&zs, uLong(data.size()));
  size_t header = out.size();
  out.resize(header + bound);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = uInt(data.size());
  zs.next_out = out.data() + header;
  zs.avail_out = uInt(bound);
  int rc = deflate(&zs, Z_FINISH);
  size_t produced = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw PackError("deflate failed");
  out.resize(header + produced);
  PutLe32(out, uint32_t(crc32(0L, data.data(), uInt(data.size()))));
  PutLe32(out, uint32_t(data.size()));
  return out;
}

void ChooseStoredForm(PackedEntry& entry, std::vector<unsigned char> content) {
  entry.size = uint32_t(content.size());
  entry.compressedSize = 0;
  if (content.size() > kPlainLimit) {
    std::vector<unsigned char> member = GzipMember(content);
    if (member.size() < content.size()) {
      entry.compressedSize = uint32_t(member.size());
      entry.stored = std::move(member);
    }
  }
  if (entry.compressedSize == 0) entry.stored = std::move(content);
  entry.checkValue = uint32_t(adler32(adler32(0L, nullptr, 0), entry.stored.data(), uInt(entry.stored.size())));
}

std::vector<PackedEntry> ListTree(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) throw PackError("not a directory: " + root.string());
  std::vector<PackedEntry> entries;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::directory_entry& item = *it;
    if (item.is_directory()) {
      // The walk does not enter a linked folder: its files would be missing.
      if (item.is_symlink()) throw PackError("link to a folder, whose files would be left out: " + item.path().string());
      continue;
    }
    if (!item.is_regular_file()) throw PackError("not a regular file: " + item.path().string());
    PackedEntry e;
    e.source = item.path();
    e.path = CataloguePath(fs::relative(item.path(), root));
    CheckPath(e.path, item.path());
    uintmax_t size = item.file_size();
    if (size == 0) throw PackError("empty file: " + item.path().string());
    if (size >= 0xFFFFFFFFu) throw PackError("file of 4 GiB or more: " + item.path().string());
    e.readOnly = HasNoWritePermission(item.path()) ? 1 : 0;
    entries.push_back(std::move(e));
  }
  if (ec) throw PackError("cannot list " + root.string() + ": " + ec.message());
  if (entries.empty()) throw PackError("no files in " + root.string());
  std::sort(entries.begin(), entries.end(), [](const PackedEntry& a, const PackedEntry& b) { return PathLess(a.path, b.path); });
  for (size_t i = 1; i < entries.size(); ++i)
    if (FoldedEqual(entries[i - 1].path, entries[i].path))
      throw PackError("two files differ only in letter case: " + entries[i - 1].source.string() + " and " +
                      entries[i].source.string());
  return entries;
}

std::vector<PackedEntry> PackTree(const fs::path& root) {
  std::vector<PackedEntry> entries = ListTree(root);
  StoreEntries(entries);
  return entries;
}

void StoreEntries(std::vector<PackedEntry>& entries) {
  const std::vector<std::exception_ptr> errors = StoreAll(entries);
  // In walk order, so that the error named is the one a walk file by file
  // would meet first.
  uint64_t total = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (errors[i]) std::rethrow_exception(errors[i]);
    total += entries[i].stored.size();
    if (total >= 0xFFFFFFFFu) throw PackError("stored payload of 4 GiB or more at " + entries[i].source.string());
  }
}

const std::vector<ProductFile>& MainExecutables() {
  static const std::vector<ProductFile> files = {
      {".\\Zorvelx64.exe", "the 64-bit main executable"},
      {".\\Zorvelx86.exe", "the 32-bit main executable"},
  };
  return files;
}

const std::vector<ProductFile>& ComponentDatabases() {
  static const std::vector<ProductFile> files = {
      {".\\lib\\cmp\\standard.bjt", "BJT model library"},
      {".\\lib\\cmp\\standard.mos", "MOSFET model library"},
      {".\\lib\\cmp\\standard.jft", "JFET model library"},
      {".\\lib\\cmp\\standard.dio", "diode model library"},
      {".\\lib\\cmp\\standard.cap", "capacitor database"},
      {".\\lib\\cmp\\standard.res", "resistor database"},
      {".\\lib\\cmp\\standard.ind", "inductor database"},
      {".\\lib\\cmp\\standard.bead", "ferrite bead database"},
  };
  return files;
}

std::vector<std::string> CheckProductFiles(const std::vector<PackedEntry>& entries) {
  // The installer finds its files whatever the letter case of their names.
  auto has = [&](const std::string& path) {
    return std::any_of(entries.begin(), entries.end(), [&](const PackedEntry& e) { return FoldedEqual(e.path, path); });
  };
  std::string missing;
  for (const ProductFile& file : MainExecutables())
    if (!has(file.path)) missing += (missing.empty() ? "" : " and ") + file.path.substr(2) + " (" + file.description + ")";
  if (!missing.empty())
    throw PackError("the tree lacks " + missing +
                    ": the product's main executables mark an installation and are linked and launched");
  std::vector<std::string> warnings;
  for (const ProductFile& file : ComponentDatabases())
    if (!has(file.path))
      warnings.push_back("the tree has no " + file.path.substr(2) + " (" + file.description +
                         "): an update keeps the installed one as it is, with nothing to merge");
  return warnings;
}

void WriteGeneratedSources(const std::vector<PackedEntry>& entries, const fs::path& outDir) {
  fs::create_directories(outDir);
  std::string blob;
  std::ostringstream table;
  table << "// Generated by qzpack: the payload catalogue. Do not edit.\n"
           "#include \"payload/embedded_catalogue.h\"\n\n"
           "extern \"C\" const unsigned char qz_payload_data[];\n\n"
           "namespace qz {\nnamespace {\n\n"
           "const PayloadEntry kEntries[] = {\n";
  for (const PackedEntry& e : entries) {
    std::string escaped;
    for (char c : e.path) {
      if (c == '\\' || c == '"') escaped += '\\';
      escaped += c;
    }
    table << "    {\"" << escaped << "\", " << e.readOnly << ", " << e.size << "u, " << e.compressedSize << "u, "
          << e.checkValue << "u, qz_payload_data + " << blob.size() << "},\n";
    blob.append(reinterpret_cast<const char*>(e.stored.data()), e.stored.size());
  }
  table << "};\n\nconst PayloadEntry* const kIndex[] = {\n";
  for (size_t i = 0; i < entries.size(); ++i) table << "    &kEntries[" << i << "],\n";
  table << "};\n\n}  // namespace\n\n"
           "PayloadCatalogue EmbeddedCatalogue() { return {kIndex, "
        << entries.size() << "u}; }\n\n}  // namespace qz\n";
  GeneratedFiles files;
  files.Stage(outDir / "payload_data.bin", blob);
  fs::path absoluteBlob = fs::absolute(outDir / "payload_data.bin");
  // One source for every target: ELF sections and symbol types on Linux,
  // a read-only data section and the leading underscore of C names on
  // 32-bit Windows (__USER_LABEL_PREFIX__).
  std::string assembly =
      "/* Generated by qzpack: the stored bytes of the payload. */\n"
      "#define QZ_CAT2(a, b) a##b\n"
      "#define QZ_CAT(a, b) QZ_CAT2(a, b)\n"
      "#define QZ_SYMBOL QZ_CAT(__USER_LABEL_PREFIX__, qz_payload_data)\n"
      "#if defined(__ELF__)\n"
      "  .section .rodata\n"
      "#else\n"
      "  .section .rdata,\"dr\"\n"
      "#endif\n"
      "  .balign 16\n"
      "  .globl QZ_SYMBOL\n"
      "#if defined(__ELF__)\n"
      "  .type QZ_SYMBOL, @object\n"
      "#endif\n"
      "QZ_SYMBOL:\n"
      "  .incbin \"" + absoluteBlob.string() + "\"\n"
      "  .byte 0\n"
      "#if defined(__ELF__)\n"
      "  .size QZ_SYMBOL, . - QZ_SYMBOL\n"
      "  .section .note.GNU-stack,\"\",@progbits\n"
      "#endif\n";
  files.Stage(outDir / "payload_data.S", assembly);
  files.Stage(outDir / "payload_catalogue.cpp", table.str());
  files.Commit();
}

}  // namespace qzpack
