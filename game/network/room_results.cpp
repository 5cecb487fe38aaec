/*
 * Loads and extends the history of finished rounds without holding state between calls: both
 * functions go back to the file each time. Adding a result runs through the loader first, so the
 * entries it compares and rewrites are already limited to objects with a string id. Either way an
 * empty path argument selects the per-user file. Failures come back as an empty array or false,
 * not as exceptions of this code's own.
 */
#include "game/network/room_results.hpp"

#include <unordered_set>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"

namespace velkstra::game::room_results {

Record read(const std::string& where) {
    const std::filesystem::path path = where.empty() ? files::user_path(FILE_NAME) : std::filesystem::path(where);
    if (path.empty()) return Record::array();
    const files::ReadResult file = files::read_file(path, MAX_BYTES);
    if (!file.ok()) {
        if (file.status != files::ReadStatus::Absent)
            log::warning(std::string(FILE_NAME) + ": " + files::read_status_word(file.status) + ", started afresh");
        return Record::array();
    }
    Record parsed = Record::parse(file.bytes, nullptr, false);
    if (!parsed.is_array()) return Record::array();
    // Keep only well-formed entries, each id once, the newest MAX_ENTRIES.
    Record out = Record::array();
    std::unordered_set<std::string> seen;
    for (const auto& entry : parsed) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) continue;
        // The first entry with an id wins: ids a, b, a come out as a, b, with the older a kept.
        if (!seen.insert(entry["id"].get<std::string>()).second) continue;
        out.push_back(entry);
    }
    while (out.size() > MAX_ENTRIES) out.erase(out.begin());
    return out;
}

bool cache(const Record& result, const std::string& build, const std::string& where) {
    if (!result.is_object() || !result.contains("id") || !result["id"].is_string() || result["id"].get<std::string>().empty())
        return false;
    const std::string id = result["id"];
    Record entries = read(where);
    // Handing in a result twice succeeds without a second write. The id needs no check here, since
    // the loader dropped entries lacking one.
    for (const auto& entry : entries)
        if (entry["id"] == id) return true;
    entries.push_back(Record{{"id", id},
                             {"build", build},
                             {"match", result.contains("match") ? result["match"] : Record::object()},
                             {"names", result.contains("names") ? result["names"] : Record::array()}});
    while (entries.size() > MAX_ENTRIES) entries.erase(entries.begin());
    const std::filesystem::path path = where.empty() ? files::user_path(FILE_NAME) : std::filesystem::path(where);
    if (path.empty() || !files::write_file_replacing(path, entries.dump())) {
        log::warning(std::string(FILE_NAME) + ": could not be written");
        return false;
    }
    return true;
}

}  // namespace velkstra::game::room_results
