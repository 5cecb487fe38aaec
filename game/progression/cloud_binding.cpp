#include "game/progression/cloud_binding.hpp"

#include "engine/core/files.hpp"
#include "game/core/pilot_id.hpp"
#include "game/core/settings_writer.hpp"

namespace velkstra::game::cloud_binding {

std::string path(std::string_view pilot) {
    if (!pilot_id::names_pilot(pilot)) return {};
    return pilot_id::file_name("cloud_", pilot, ".cfg");
}

Record state(std::string_view pilot) {
    const std::string name = path(pilot);
    if (name.empty()) return Record::object();
    const auto loaded = profiles::load_config(name);
    if (!loaded.loaded()) return Record::object();
    return loaded.config.get_record("sync", "state");
}

bool exists(std::string_view pilot) {
    const std::string name = path(pilot);
    return !name.empty() && files::exists(files::user_path(name));
}

Status persist(std::string_view pilot, const Record& state) {
    const std::string name = path(pilot);
    if (name.empty() || !state.is_object()) return Status::InvalidParameter;
    ConfigFile file;
    file.set_value("sync", "state", state);
    return profiles::save_config(file, name);
}

}  // namespace velkstra::game::cloud_binding
