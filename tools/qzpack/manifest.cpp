/*
 * Builds the manifest of a product tree and writes it only when it has changed. TreeManifest lists
 * the tree with ListTree, so it applies the same checks and walk order as packing. It then hashes
 * every file with OpenSSL's SHA-256 on several threads, through Digests and FileDigest, and joins
 * one tab-separated line per file. WriteManifest compares the result with the file's current
 * contents and, only when they differ, replaces the file through a .partial copy and a rename.
 */
#include "manifest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "packer.h"

namespace qzpack {
namespace fs = std::filesystem;

namespace {

struct Digest {
  std::string sha256;  // hexadecimal
  uint64_t size = 0;
};

// The SHA-256 and length of a file's bytes, read in blocks.
Digest FileDigest(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError("cannot read " + file.string());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || !EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr)) throw PackError("SHA-256 is not available");
  Digest result;
  std::vector<char> block(1 << 16);
  // Reads in 64 KiB blocks; the short last read sets failbit and ends the loop after gcount has
  // counted its bytes.
  while (in) {
    in.read(block.data(), std::streamsize(block.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(context.get(), block.data(), size_t(in.gcount()));
    // The size is the number of bytes actually hashed, not the size ListTree recorded.
    result.size += uint64_t(in.gcount());
  }
  // Only bad() means a read error; eof and fail alone are the normal end of the file.
  if (in.bad()) throw PackError("cannot read " + file.string());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  // Two lowercase hex digits per byte, high nibble first, so a 32-byte digest gives 64 characters.
  static const char kHex[] = "0123456789abcdef";
  for (unsigned int i = 0; i < length; ++i) {
    result.sha256 += kHex[digest[i] >> 4];
    result.sha256 += kHex[digest[i] & 15];
  }
  return result;
}

// The digests of all entries, on as many threads as the machine has cores;
// the first failure in walk order is thrown.
std::vector<Digest> Digests(const std::vector<PackedEntry>& entries) {
  std::vector<Digest> digests(entries.size());
  std::vector<std::exception_ptr> errors(entries.size());
  // The shared counter hands each index to exactly one thread, and each thread writes only its own
  // slots, so no lock is needed.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < entries.size();) {
      try {
        digests[i] = FileDigest(entries[i].source);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  // hardware_concurrency may return 0; the clamp allows at least one thread and at most sixteen.
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
  std::vector<std::thread> helpers;
  try {
    // The calling thread is one of the workers, and no more helpers start than there are entries.
    for (size_t t = 1; t < threads && t < entries.size(); ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the ones started and this one do all the work.
  }
  work();
  for (std::thread& h : helpers) h.join();
  // Errors are rethrown in index order, not in the order they happened.
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
  return digests;
}

}  // namespace

std::string TreeManifest(const fs::path& root) {
  const std::vector<PackedEntry> entries = ListTree(root);
  const std::vector<Digest> digests = Digests(entries);
  std::string manifest;
  for (size_t i = 0; i < entries.size(); ++i)
    manifest += digests[i].sha256 + '\t' + std::to_string(entries[i].readOnly) + '\t' +
                std::to_string(digests[i].size) + '\t' + entries[i].path + '\n';
  return manifest;
}

bool WriteManifest(const fs::path& root, const fs::path& file) {
  const std::string manifest = TreeManifest(root);
  std::error_code ec;
  // A folder or other non-regular file at that path is refused rather than replaced.
  if (fs::exists(fs::symlink_status(file, ec)) && !fs::is_regular_file(file, ec))
    throw PackError("not a regular file: " + file.string());
  // Equal contents return false without writing, so the file's time stays unchanged for the build.
  if (std::ifstream old{file, std::ios::binary}) {
    if (std::string(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()) == manifest) return false;
  }
  fs::path partial = file;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(manifest.data(), std::streamsize(manifest.size()));
    out.close();
    if (!out) {
      fs::remove(partial, ec);
      throw PackError("cannot write " + partial.string());
    }
  }
  // The manifest is written under its own name only by renaming a complete .partial file.
  fs::rename(partial, file, ec);
  if (ec) {
    // The .partial file is removed on either failure so that none is left behind.
    fs::remove(partial, ec);
    throw PackError("cannot write " + file.string());
  }
  return true;
}

}  // namespace qzpack
