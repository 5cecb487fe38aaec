/*
 * Reads a device id from its file, or creates and saves one when the file is absent or its content
 * was set aside. The three getters share this path and differ only in the file name, while
 * new_guest skips the reading and always mints.
 */
#include "game/account/device_identity.hpp"

#include <filesystem>
#include <system_error>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "game/account/private_file.hpp"

namespace velkstra::game::device_identity {

namespace {

std::string_view trim(std::string_view v) {
    const auto first = v.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = v.find_last_not_of(" \t\r\n");
    return v.substr(first, last - first + 1);
}

// The id is returned only after it was written; otherwise the caller could register an id that the
// next run would not find.
std::string mint(std::string_view name) {
    auto id = random::secure_hex(32);
    if (!valid_id(id)) return {};
    return ok(private_file::write(name, id)) ? id : std::string();
}

std::string read_or_make(std::string_view name) {
    const auto path = files::user_path(name);
    const auto read = files::read_file(path, 4096);
    if (read.ok()) {
        const auto value = trim(read.bytes);
        if (valid_id(value)) return std::string(value);
        std::error_code ec;
        // The damaged file must be moved before minting, since the write would replace it. If the
        // move fails, no id is given.
        std::filesystem::rename(path, path.string() + ".damaged", ec);
        if (ec) {
            log::warning("device id file " + std::string(name) + " is damaged and cannot be kept aside");
            return {};
        }
        log::warning("device id file " + std::string(name) + " was damaged; kept aside as .damaged, a new id replaces it");
    } else if (read.status == files::ReadStatus::TooLarge) {
        // An id needs 64 characters, so a file over 4096 bytes is handled as damaged.
        std::error_code ec;
        std::filesystem::rename(path, path.string() + ".damaged", ec);
        if (ec) return {};
        log::warning("device id file " + std::string(name) + " was damaged; kept aside as .damaged, a new id replaces it");
    } else if (read.status != files::ReadStatus::Absent) {
        return {};
    }
    return mint(name);
}

}  // namespace

// Upper-case digits pass too, and the value is returned as stored, without folding its case.
bool valid_id(std::string_view value) {
    if (value.size() != 64) return false;
    for (const char c : value)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::string get_id() { return read_or_make(GUEST_FILE); }
std::string get_login_id() { return read_or_make(LOGIN_FILE); }
std::string get_room_id() { return read_or_make(ROOM_FILE); }
std::string new_guest() { return mint(GUEST_FILE); }

}  // namespace velkstra::game::device_identity
