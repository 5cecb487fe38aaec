/*
 * Keeps deletion request ids by account in a process-wide map and mirrors that map into an INI
 * file. Recording updates memory first, then merges it over what the file holds and rewrites the
 * whole file, so entries of other accounts survive. If the read or the write fails, the request is
 * still in memory and pending() still reports it.
 */
#include "game/services/privacy_request.hpp"

#include <filesystem>
#include <map>
#include <system_error>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"

namespace velkstra::game::privacy_request {
namespace {

constexpr std::size_t MAX_BYTES = 64 * 1024;
constexpr const char* SECTION = "requests";

std::map<std::string, std::string, std::less<>>& memory() {
    static std::map<std::string, std::string, std::less<>> m;
    return m;
}

std::filesystem::path file() { return files::user_path(std::string(FILE_NAME)); }

// Ids go into an INI key and value: short printable text only.
bool plain(std::string_view text) {
    if (text.empty() || text.size() > 128) return false;
    for (const unsigned char c : text)
        if (c < 0x21 || c > 0x7e || c == '=' || c == '[' || c == ']' || c == ';' || c == '#') return false;
    return true;
}

Status load(ConfigFile& settings) {
    // A missing file is not a failure: settings stays empty and the caller carries on as with no
    // stored request.
    if (!files::exists(file())) return Status::Ok;
    return settings.load(file(), MAX_BYTES) ? Status::Ok : Status::CantRead;
}

Status write(const ConfigFile& settings) {
    return files::write_file_replacing(file(), settings.encode_to_text()) ? Status::Ok : Status::CantWrite;
}

}  // namespace

bool pending() { return !memory().empty() || files::exists(file()); }

Status remember(std::string_view uid, std::string_view id) {
    if (!plain(uid) || !plain(id)) return Status::InvalidParameter;
    memory()[std::string(uid)] = std::string(id);
    ConfigFile settings;
    if (const auto loaded = load(settings); !ok(loaded)) return loaded;
    // Writing every remembered entry, not just the new one, also saves requests whose earlier
    // write failed.
    for (const auto& [account, request] : memory()) settings.set_value(SECTION, account, request);
    return write(settings);
}

Status clear(std::string_view uid) {
    if (const auto it = memory().find(uid); it != memory().end()) memory().erase(it);
    if (!files::exists(file())) return Status::Ok;
    ConfigFile settings;
    // An unreadable file is left in place, so pending() stays true although the memory entry is
    // already gone.
    if (const auto loaded = load(settings); !ok(loaded)) return loaded;
    settings.erase_section_key(SECTION, uid);
    if (!settings.has_section(SECTION) || settings.section_keys(SECTION).empty()) {
        std::error_code error;
        std::filesystem::remove(file(), error);
        return error ? Status::CantWrite : Status::Ok;
    }
    return write(settings);
}

void reset() { memory().clear(); }

}  // namespace velkstra::game::privacy_request
