/*
 * Finds the user data and asset directories and reads and writes whole files, reporting failure
 * through return values. Each directory is looked up afresh on every call, with an override set by
 * the program ahead of environment variables and defaults. write_file_replacing builds on
 * write_file and sync_path to swap in a complete new file.
 */
#include "engine/core/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#ifndef VELKSTRA_SOURCE_ASSETS
#define VELKSTRA_SOURCE_ASSETS ""
#endif

namespace velkstra::files {
namespace {

fs::path data_override;
fs::path assets_override;

fs::path executable_dir() {
    std::error_code ec;
    // Linux exposes the running program as this link. On failure the empty result makes the asset
    // lookup try "assets" under the working directory.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path{} : exe.parent_path();
}

}  // namespace

fs::path user_data_location() {
    fs::path dir;
    if (!data_override.empty()) {
        dir = data_override;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        // The `*xdg` test treats a variable that is set but empty as unset, and the next choice is
        // tried.
        dir = fs::path(xdg) / "velkstra";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = fs::path(home) / ".local" / "share" / "velkstra";
    } else {
        dir = fs::temp_directory_path() / "velkstra";
    }
    return dir;
}

fs::path user_data_dir() {
    const fs::path dir = user_data_location();
    std::error_code ec;
    // The error is dropped here; a directory that could not be made shows up when a file in it is
    // opened.
    fs::create_directories(dir, ec);
    return dir;
}

void set_user_data_dir(const fs::path& dir) { data_override = dir; }

fs::path user_path(std::string_view name) {
    if (name.starts_with("user://")) name.remove_prefix(7);
    const fs::path rel(name);
    // Joining an absolute path would replace the data directory altogether, so it is refused with
    // an empty path.
    if (rel.empty() || rel.is_absolute()) return {};
    // Compares whole components: "a/../b" is refused, while "a..b" is an ordinary name.
    for (const auto& part : rel)
        if (part == "..") return {};
    return user_data_dir() / rel;
}

fs::path assets_dir() {
    if (!assets_override.empty()) return assets_override;
    if (const char* env = std::getenv("VELKSTRA_ASSETS_DIR"); env && *env) return env;
    std::error_code ec;
    const fs::path beside = executable_dir() / "assets";
    if (fs::is_directory(beside, ec)) return beside;
    return fs::path(VELKSTRA_SOURCE_ASSETS);
}

void set_assets_dir(const fs::path& dir) { assets_override = dir; }

fs::path asset_path(std::string_view relative) {
    if (relative.starts_with("res://")) relative.remove_prefix(6);
    if (relative.starts_with("assets/")) relative.remove_prefix(7);
    return assets_dir() / fs::path(relative);
}

ReadResult read_file(const fs::path& path, std::uintmax_t max_bytes) {
    ReadResult r;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        r.status = ReadStatus::Absent;
        return r;
    }
    if (!fs::is_regular_file(status)) {
        r.status = ReadStatus::Unreadable;
        return r;
    }
    const auto size = fs::file_size(path, ec);
    if (ec) {
        r.status = ReadStatus::Unreadable;
        return r;
    }
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (size > max_bytes) {
        r.status = ReadStatus::TooLarge;
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.status = ReadStatus::Unreadable;
        return r;
    }
    r.bytes.resize(static_cast<std::size_t>(size));
    in.read(r.bytes.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives a short read; the bytes are dropped so no
    // partial content is returned.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        r.bytes.clear();
        r.status = ReadStatus::Unreadable;
        return r;
    }
    r.status = ReadStatus::Ok;
    return r;
}

bool write_file(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail only when they reach the system, so the flush must precede the state
    // check.
    out.flush();
    return static_cast<bool>(out);
}

bool sync_path(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool write_file_replacing(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    fs::path tmp = path;
    // The temporary file sits beside the target, because a rename cannot cross file systems.
    tmp += ".tmp";
    // The data is synced before the rename, so the final name does not come to refer to contents
    // not yet on disk.
    if (!write_file(tmp, bytes) || !sync_path(tmp)) {
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    // Syncs the directory to make the rename itself durable. The result is ignored, as the new
    // file is already in place.
    sync_path(path.has_parent_path() ? path.parent_path() : fs::path("."));
    return true;
}

bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

const char* read_status_word(ReadStatus status) {
    switch (status) {
        case ReadStatus::Ok: return "ok";
        case ReadStatus::Absent: return "absent";
        case ReadStatus::TooLarge: return "too_large";
        case ReadStatus::Unreadable: return "unreadable";
    }
    return "unreadable";
}

}  // namespace velkstra::files
