/*
 * Turns loose records into valid solo options and carries them to and from a pilot's file. Reading
 * and saving both pass through `clean`, so a value it rejects reaches neither the caller nor the
 * file. An empty id stands for the active pilot in both; an unlisted pilot reads as defaults and
 * is refused on save.
 */
#include "game/fugitif/solo_options.hpp"

#include <algorithm>

#include "game/core/settings_writer.hpp"
#include "game/match/solo_series.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game {

Record FugitiveSoloOptions::to_record() const {
    return Record{{"rounds", rounds}, {"bots", bots}, {"difficulty", difficulty}, {"track", track}};
}

namespace solo_options {
namespace {

// The value when it is an integer within [lo, hi] and accepted, else the fallback.
int integer(const Record& record, const char* key, int fallback, int lo, int hi) {
    if (!record.is_object() || !record.contains(key) || !record[key].is_number_integer()) return fallback;
    // Out-of-range values take the fallback, not the nearest bound: difficulty 7 gives 1, not 2.
    // Testing 64 bits before narrowing keeps 4294967298 from passing as 2.
    const std::int64_t v = record[key].get<std::int64_t>();
    return v < lo || v > hi ? fallback : static_cast<int>(v);
}

bool english(std::string_view locale) { return locale.rfind("en", 0) == 0; }

}  // namespace

FugitiveSoloOptions clean(const Record& value) {
    FugitiveSoloOptions o;
    o.rounds = SoloSeries::clean(value.is_object() && value.contains("rounds") ? value["rounds"] : Record(1));
    const int bots = integer(value, "bots", 4, 4, 6);
    // The range lets 5 through, so it is folded to 4 here.
    o.bots = bots == 6 ? 6 : 4;
    o.difficulty = integer(value, "difficulty", 1, 0, 2);
    o.track = integer(value, "track", 0, 0, 5);
    return o;
}

FugitiveSoloOptions read(std::string_view id) {
    const std::string pilot = id.empty() ? profiles::active() : std::string(id);
    if (pilot.empty() || !profiles::listed(pilot)) return clean(Record::object());
    const profiles::LoadedConfig loaded = profiles::load_config(profiles::profile_path(pilot));
    Record stored = Record::object();
    if (loaded.loaded())
        for (const char* key : {"rounds", "bots", "difficulty", "track"}) {
            const Record v = loaded.config.get_value(SECTION, key);
            // A key left out here gets its own default in `clean`; the others keep their stored
            // values.
            if (!v.is_null()) stored[key] = v;
        }
    return clean(stored);
}

Status save(const FugitiveSoloOptions& value, std::string_view id) {
    const std::string pilot = id.empty() ? profiles::active() : std::string(id);
    if (pilot.empty() || !profiles::listed(pilot)) return Status::DoesNotExist;
    // The fields are public and may hold any integers, so they are checked before being written.
    const FugitiveSoloOptions clean_value = clean(value.to_record());
    return profiles::update_config(profiles::profile_path(pilot), [&](ConfigFile& file) {
        file.set_value(SECTION, "rounds", clean_value.rounds);
        file.set_value(SECTION, "bots", clean_value.bots);
        file.set_value(SECTION, "difficulty", clean_value.difficulty);
        file.set_value(SECTION, "track", clean_value.track);
        return Status::Ok;
    });
}

std::string track_name(int index, std::string_view locale) {
    // The bound is the last index of the six names: -1 gives the first, 9 the last.
    const auto i = static_cast<std::size_t>(std::clamp(index, 0, 5));
    return std::string(english(locale) ? TRACK_NAMES_EN[i] : TRACK_NAMES[i]);
}

std::string level_name(int index, std::string_view locale) {
    const auto i = static_cast<std::size_t>(std::clamp(index, 0, 2));
    return std::string(english(locale) ? LEVELS_EN[i] : LEVELS[i]);
}

}  // namespace solo_options
}  // namespace velkstra::game
