// File access: the per-user data directory, the read-only asset directory, and small helpers
// that read with a size limit and report why they failed (absent is not the same as unreadable).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velkstra::files {

namespace fs = std::filesystem;

// $XDG_DATA_HOME/velkstra, else ~/.local/share/velkstra (created on first use).
fs::path user_data_dir();
// The same directory, not created (readers that must leave no trace where nothing was saved).
fs::path user_data_location();
// Tests and tools point the data directory elsewhere; an empty path restores the default.
void set_user_data_dir(const fs::path& dir);
// A file name inside the user data directory; "user://a/b" and "a/b" both accepted. Names that
// would climb out of the directory ("..", absolute paths) give an empty path.
fs::path user_path(std::string_view name);

// The read-only assets: $VELKSTRA_ASSETS_DIR, else <executable dir>/assets, else the source tree's.
fs::path assets_dir();
void set_assets_dir(const fs::path& dir);
fs::path asset_path(std::string_view relative);

enum class ReadStatus { Ok, Absent, TooLarge, Unreadable };

struct ReadResult {
    ReadStatus status = ReadStatus::Absent;
    std::string bytes;
    bool ok() const { return status == ReadStatus::Ok; }
};

// Reads a whole file no larger than max_bytes.
ReadResult read_file(const fs::path& path, std::uintmax_t max_bytes = 16u << 20);
// Writes in place (creating parent directories); false on any failure.
bool write_file(const fs::path& path, std::string_view bytes);
// Writes `<path>.tmp`, flushes it to disk, then renames it over `path` and syncs the directory.
bool write_file_replacing(const fs::path& path, std::string_view bytes);
// fsync of a file or directory; false when it fails.
bool sync_path(const fs::path& path);
bool exists(const fs::path& path);

const char* read_status_word(ReadStatus status);

}  // namespace velkstra::files
