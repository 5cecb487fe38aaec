/*
 * Keeps the equipped badge in the pilot's file and stores a new one only after the pilot proves to
 * be listed and the ledger to hold the badge.
 */
#include "game/badges/badge_identity.hpp"

#include "game/core/settings_writer.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game::badge_identity {
namespace {

// A key in the map is enough: the value stored under it is not looked at. The same name is then
// read again as a list, where entries that are not text are passed over.
bool holds(const Record& ledger, const char* map, const std::string& id) {
    const Record m = records::get_record(ledger, map);
    if (m.contains(id)) return true;
    // Retained badges may be kept as a list of ids as well.
    const Record list = records::get_list(ledger, map);
    for (const Record& v : list)
        if (v.is_string() && v.get<std::string>() == id) return true;
    return false;
}

}  // namespace

std::string badge(const Record&, std::string_view pilot) {
    const std::string path = profiles::profile_path(pilot);
    if (path.empty()) return "";
    const profiles::LoadedConfig loaded = profiles::load_config(path);
    if (!loaded.loaded()) return "";
    // A value that is not text reads as no badge, so callers need not check its type.
    const Record v = loaded.config.get_value("identity", "badge");
    return v.is_string() ? v.get<std::string>() : "";
}

Status equip(std::string_view badge_id, std::string_view pilot, const Record& ledger) {
    const std::string id(badge_id);
    if (id.empty() || !profiles::listed(pilot)) return Status::InvalidParameter;
    // The ledger is consulted before the file is opened for writing, so a refused badge leaves the
    // equipped one as it was.
    if (!holds(ledger, "unlocked", id) && !holds(ledger, "retained_badges", id)) return Status::InvalidParameter;
    const std::string path = profiles::profile_path(pilot);
    if (path.empty()) return Status::InvalidParameter;
    return profiles::update_config(path, [&](ConfigFile& file) {
        file.set_value("identity", "badge", id);
        return Status::Ok;
    });
}

}  // namespace velkstra::game::badge_identity
