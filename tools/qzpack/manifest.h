// The manifest of a product tree: what the packed catalogue depends on, so
// that a build repacks exactly when the catalogue would change.
#pragma once

#include <filesystem>
#include <string>

namespace qzpack {

// One line per file in walk order: its SHA-256, read-only mark, size and
// catalogue path, separated by tabs. Throws PackError for a tree that
// cannot be packed (as ListTree) or a file that cannot be read.
std::string TreeManifest(const std::filesystem::path& root);

// Writes the manifest of the tree to the file unless the file already
// holds it, so that its time changes only with the tree; true when written.
bool WriteManifest(const std::filesystem::path& root, const std::filesystem::path& file);

}  // namespace qzpack
