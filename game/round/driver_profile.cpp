/*
 * Builds a fresh profile from an arbitrary record: small typed getters read the known keys, and
 * what does not fit becomes a default or a clamped value. Simple ranges are handled here, while
 * vehicles, paints, numbers, cosmetics and badges go to their catalogues. Order matters in two
 * places: the marking falls back on the cleaned sticker, and the bot levels are measured against
 * the cleaned participant count.
 */
#include "game/round/driver_profile.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/progression/achievements.hpp"
#include "game/progression/experience.hpp"
#include "game/core/text.hpp"
#include "game/tracks/circuit.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_catalog.hpp"

namespace velkstra::game::driver_profile {

namespace {

// Returns a pointer into the given record, valid only while that record lives unchanged. A value
// that is not an object gives null, as a missing key does.
const Record* field(const Record& value, const char* key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

int whole_or(const Record& value, const char* key, int fallback) {
    const Record* f = field(value, key);
    return f ? whole(*f, fallback) : fallback;
}

std::string text_or(const Record& value, const char* key) {
    const Record* f = field(value, key);
    return f && f->is_string() ? f->get<std::string>() : std::string();
}

bool known_badge(const std::string& id) {
    if (id.empty() || text::length(id) > 32) return false;
    for (const auto& badge : achievements::catalog())
        if (badge.is_object() && badge.contains("id") && badge["id"].is_string() && badge["id"].get<std::string>() == id)
            return true;
    return false;
}

int clean_vehicle(const Record& value, const Record& preset) {
    const int given = whole_or(value, "vehicle", 0);
    // A match here skips the catalogue checks, so the range and TITAN tests must stand in this
    // condition. The -1 fallback keeps an unreadable preset vehicle from matching, since a missing
    // or unreadable choice in the profile reads as 0.
    if (preset.is_object() && preset.value("mode", Record()).is_string() && preset["mode"].get<std::string>() == "king" &&
        preset.contains("vehicle") && whole(preset["vehicle"], -1) == given && given != vehicle_catalog::TITAN &&
        given >= 0 && given < vehicle_catalog::COUNT)
        return given;
    // The catalogue's local check first, then King's own refusal of TITAN.
    return vehicle_catalog::clean_for_king(vehicle_catalog::clean_local(given));
}

}  // namespace

Record defaults() {
    return Record{{"name", DEFAULT_NAME}, {"vehicle", 0},       {"paint", "orange"}, {"number", 1},
                  {"livery", "plain"},    {"sticker", "none"},  {"marking", ""},     {"track", 0},
                  {"difficulty", 1},      {"feel", 1},          {"format", 1},       {"wins", 3},
                  {"participants", 6},    {"duration", 60}};
}

int whole(const Record& value, int fallback) {
    if (!value.is_number() || value.is_boolean()) return fallback;
    const double v = value.get<double>();
    if (!std::isfinite(v)) return fallback;
    const double cut = std::trunc(v);
    // The limits are applied before the cast because converting an out-of-range double to int is
    // undefined. So 1e12 gives the largest int, and -2.7 gives -2.
    if (cut > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (cut < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(cut);
}

Record clean(const Record& value, const Record& preset) {
    Record out = Record::object();
    // Trimming comes before the cut, so what it removes does not use up the name limit.
    std::string name = text::left(text::trim_control(text_or(value, "name")), NAME_LIMIT);
    if (name.empty()) name = std::string(DEFAULT_NAME);
    out["name"] = name;
    out["vehicle"] = clean_vehicle(value, preset);
    // Clamped first, so clean_track() is only handed an index that exists.
    out["track"] = Circuit::clean_track(std::clamp(whole_or(value, "track", 0), 0, Circuit::TRACK_COUNT - 1));
    out["difficulty"] = std::clamp(whole_or(value, "difficulty", 1), 0, 2);
    out["feel"] = std::clamp(whole_or(value, "feel", 1), 0, 2);
    out["format"] = std::clamp(whole_or(value, "format", 1), 0, 1);
    out["wins"] = std::clamp(whole_or(value, "wins", 3), 2, 5);
    const int participants = std::clamp(whole_or(value, "participants", 6), 1, 6);
    out["participants"] = participants;
    // Two durations exist: 90 stays, and any other value, such as 75 or 120, becomes 60.
    out["duration"] = whole_or(value, "duration", 60) == 90 ? 90 : 60;
    const Record* paint = field(value, "paint");
    out["paint"] = car_paint::clean(paint ? *paint : Record("orange"));
    const Record* number = field(value, "number");
    out["number"] = number ? car_number::clean(*number, 1) : 1;
    const Record* livery = field(value, "livery");
    // A missing cosmetic is passed on as null, which leaves the choice of fallback to
    // experience::clean; the same goes for sticker and avatar.
    out["livery"] = experience::clean("livery", livery ? *livery : Record());
    const Record* sticker = field(value, "sticker");
    const std::string sticker_id = experience::clean("sticker", sticker ? *sticker : Record());
    out["sticker"] = sticker_id;
    const std::string marking = text_or(value, "marking");
    // An unknown marking, including the empty one from defaults(), is resolved from the sticker:
    // "sticker" if one remains after cleaning, otherwise "number".
    if (marking == "none" || marking == "number" || marking == "sticker") out["marking"] = marking;
    else out["marking"] = sticker_id != "none" ? "sticker" : "number";
    const Record* avatar = field(value, "avatar");
    out["avatar"] = experience::clean("avatar", avatar ? *avatar : Record());
    const Record* level = field(value, "level");
    int lv = 0;
    if (level && level->is_number() && !level->is_boolean()) {
        const double l = level->get<double>();
        // An out-of-range level is dropped to 0 instead of clamped: 2000000 gives 0, while 3.9 is
        // cut to 3.
        if (std::isfinite(l) && l >= 1.0 && l <= LEVEL_LIMIT) lv = static_cast<int>(std::trunc(l));
    }
    out["level"] = lv;
    const std::string badge = text_or(value, "badge");
    out["badge"] = known_badge(badge) ? badge : std::string();
    const Record* levels = field(value, "bot_levels");
    // The length must equal the clamped count: a request for 9 participants becomes 6, so only a
    // list of six passes. Entries are not repaired; a single 1.5 or 3 rejects the list, and the
    // key is then left out of the result.
    if (levels && levels->is_array() && static_cast<int>(levels->size()) == participants) {
        Record list = Record::array();
        bool ok = true;
        for (const auto& entry : *levels) {
            if (!entry.is_number() || entry.is_boolean()) { ok = false; break; }
            const double v = entry.get<double>();
            if (!std::isfinite(v) || v != std::trunc(v) || v < 0 || v > 2) { ok = false; break; }
            list.push_back(static_cast<int>(v));
        }
        if (ok) out["bot_levels"] = list;
    }
    return out;
}

}  // namespace velkstra::game::driver_profile
