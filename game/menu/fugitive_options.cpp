/*
 * Carries the options of a solo Fugitif round between the active pilot's file and a plain struct.
 * Loading gathers the stored keys into a record and passes it through the cleaner; saving writes
 * the fields as they stand, so values are checked on the way in and not on the way out.
 */
#include "game/menu/fugitive_options.hpp"

#include "game/core/pilot_id.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game {

namespace {
// A number counts only without a fraction: 3.0 gives 3, while 2.5, a string or a missing key gives
// the fallback.
int whole(const Record& r, const char* key, int fallback) {
    if (!r.is_object() || !r.contains(key) || !r[key].is_number()) return fallback;
    const double v = r[key].get<double>();
    return v == static_cast<int>(v) ? static_cast<int>(v) : fallback;
}
}  // namespace

// Each field falls back alone: rounds 4 with bots 6 becomes rounds 1 with bots 6.
FugitiveSoloOptions FugitiveSoloOptions::clean(const Record& value) {
    FugitiveSoloOptions o;
    const int rounds = whole(value, "rounds", 1);
    o.rounds = rounds == 1 || rounds == 2 || rounds == 3 || rounds == 5 ? rounds : 1;
    const int bots = whole(value, "bots", 4);
    o.bots = bots == 4 || bots == 6 ? bots : 4;
    const int difficulty = whole(value, "difficulty", 1);
    o.difficulty = difficulty >= 0 && difficulty <= 2 ? difficulty : 1;
    const int track = whole(value, "track", 0);
    o.track = track >= 0 && track <= 5 ? track : 0;
    return o;
}

Record FugitiveSoloOptions::to_record() const {
    return Record{{"rounds", rounds}, {"bots", bots}, {"difficulty", difficulty}, {"track", track}};
}

FugitiveSoloOptions FugitiveSoloOptions::load() {
    const std::string id = profiles::active();
    if (!pilot_id::names_pilot(id)) return {};
    const profiles::LoadedConfig loaded = profiles::load_config(profiles::profile_path(id));
    if (!loaded.loaded()) return {};
    Record r = Record::object();
    // Unknown keys of the section are copied too; clean reads its four names and ignores the rest.
    for (const std::string& key : loaded.config.section_keys("mode_fugitive")) r[key] = loaded.config.get_value("mode_fugitive", key);
    return clean(r);
}

Status FugitiveSoloOptions::save() const {
    const std::string id = profiles::active();
    // No pilot yet (onboarding): there is no file the options could go to.
    if (!pilot_id::names_pilot(id)) return Status::CantWrite;
    const Record values = to_record();
    return profiles::update_config(profiles::profile_path(id), [&values](ConfigFile& file) {
        for (const auto& [key, value] : values.items()) file.set_value("mode_fugitive", key, value);
        return Status::Ok;
    });
}

}  // namespace velkstra::game
