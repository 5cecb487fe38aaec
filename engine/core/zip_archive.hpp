// ZIP archives (libzip): writing one of named entries, for reports a person hands over as one
// file, and reading one back. Entries are stored at the archive's root under the names given, in the order added,
// deflated. The archive replaces any file at its path only once it is complete: a failed write
// leaves no half archive behind. The archive file is its owner's only (0600), and so are the
// entries unless they say otherwise: reports hold what a person did, and an unzipped entry takes
// the mode it carries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkstra {

struct ZipEntry {
    std::string name;   // a plain file name; no directories
    std::string bytes;
    /// Unix permission bits: written as given; read as stored (0 when the archive stores none).
    unsigned mode = 0600;
};

// Writes `entries` to `path`. Returns "" on success, else a reason: "cant_open" (the archive
// cannot be created), "cant_write" (an entry cannot be started, written or finished), "cant_close"
// (the finished archive cannot be saved).
std::string write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// The entries of the archive at `path`, in archive order; nullopt when it cannot be read (or an
// entry is larger than `max_entry_bytes`).
std::optional<std::vector<ZipEntry>> read_zip(const std::filesystem::path& path, std::size_t max_entry_bytes = 64u << 20);

}  // namespace velkstra
