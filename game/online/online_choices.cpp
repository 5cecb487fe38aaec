/*
 * Reads and saves the pilot's last online mode, vehicles and options. Reads go through `stored`,
 * which yields an empty file when nothing can be loaded, so defaults follow without a separate
 * error path. Both saves share `write`, which checks its arguments before the file is touched and
 * makes its changes inside one `update_config` call.
 */
#include "game/online/online_choices.hpp"

#include <string>

#include "game/core/settings_writer.hpp"
#include "game/online/match_options.hpp"
#include "game/online/modes.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game::online_choices {

namespace {

bool online_mode(std::string_view mode) { return modes::definition(mode) != nullptr; }

// The online section of the pilot's file as stored (main file, else backup); empty otherwise.
ConfigFile stored(std::string_view profile) {
    const std::string path = profiles::profile_path(profile);
    if (path.empty()) return {};
    profiles::LoadedConfig loaded = profiles::load_config(path);
    return loaded.loaded() ? std::move(loaded.config) : ConfigFile{};
}

// The model is checked again on reading, since the file may hold an id that is not allowed online.
int stored_vehicle(const ConfigFile& file, std::string_view mode) {
    const auto vehicle = records::as_integer(file.get_value(SECTION, "vehicle_" + std::string(mode)));
    return vehicle && modes::online_model(static_cast<int>(*vehicle)) ? static_cast<int>(*vehicle) : 0;
}

// A null `options` leaves the stored options of the mode alone. Each write also makes `mode` the
// last one chosen, but the vehicles of the other modes keep their keys.
Status write(std::string_view mode, int vehicle, const Record* options, std::string_view profile) {
    if (!online_mode(mode) || !modes::online_model(vehicle)) return Status::InvalidParameter;
    const std::string path = profiles::profile_path(profile);
    if (path.empty()) return Status::InvalidParameter;
    return profiles::update_config(path, [&](ConfigFile& file) {
        file.set_value(SECTION, "mode", std::string(mode));
        file.set_value(SECTION, "vehicle_" + std::string(mode), vehicle);
        if (options) file.set_value(SECTION, "options_" + std::string(mode), match_options::clean(mode, *options));
        return Status::Ok;
    });
}

}  // namespace

Record read(std::string_view profile) {
    const ConfigFile file = stored(profile);
    const std::string mode = file.get_text(SECTION, "mode");
    Record vehicles = Record::object();
    for (std::string_view id : modes::ORDER) vehicles[std::string(id)] = stored_vehicle(file, id);
    // An unknown stored mode is replaced only in `mode`; the three vehicles are still reported as
    // stored.
    return Record{{"mode", online_mode(mode) ? mode : std::string(modes::KING)}, {"vehicles", vehicles}};
}

Status save(std::string_view mode, int vehicle, std::string_view profile) {
    return write(mode, vehicle, nullptr, profile);
}

Record read_options(std::string_view mode, std::string_view profile) {
    const Record value = stored(profile).get_value(SECTION, "options_" + std::string(mode));
    // Anything but a record becomes an empty one first, so `clean` is given an object in every
    // case.
    return match_options::clean(mode, value.is_object() ? value : Record::object());
}

Status save_options(std::string_view mode, int vehicle, const Record& value, std::string_view profile) {
    return write(mode, vehicle, &value, profile);
}

}  // namespace velkstra::game::online_choices
