/*
 * Copies each entry of a profile object into the driver section of the active pilot's file,
 * turning away a non-object or an empty path before the update starts.
 */
#include "game/presentation/driver_profile_file.hpp"

#include "game/progression/profiles.hpp"
#include "game/progression/settings_writer.hpp"

namespace velkstra::game::driver_profile_file {

Status save(const Record& cleaned) {
    if (!cleaned.is_object()) return Status::InvalidParameter;
    const std::string path = profiles::profile_path();
    if (path.empty()) return Status::CantWrite;
    return profiles::update_config(path, [&](ConfigFile& file) {
        for (const auto& [key, value] : cleaned.items()) file.set_value(SECTION, key, value);
        return Status::Ok;
    });
}

}  // namespace velkstra::game::driver_profile_file
