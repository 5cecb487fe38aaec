// ZipWriter: writes a ZIP archive of named entries (libzip), for reports a person hands over as
// one file. Entries are stored at the archive's root under the names given, in the order added,
// deflated. The archive replaces any file at its path only once it is complete: a failed write
// leaves no half archive behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkstra {

struct ZipEntry {
    std::string name;   // a plain file name; no directories
    std::string bytes;
};

// Writes `entries` to `path`. Returns "" on success, else a reason: "cant_open" (the archive
// cannot be created), "cant_write" (an entry cannot be started, written or finished), "cant_close"
// (the finished archive cannot be saved).
std::string write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

}  // namespace velkstra
