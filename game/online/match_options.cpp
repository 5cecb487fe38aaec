/*
 * Builds a fresh settings record instead of editing the given one, so unknown keys drop out.
 * `read` fetches a key and `whole` turns what it holds into an integer; `one_of` then swaps a
 * value outside its list for a default, while a clamp moves it to the nearest bound. Cleaning a
 * result again for the same mode changes nothing, so callers may do it twice.
 */
#include "game/online/match_options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "game/coliseum/coliseum_config.hpp"
#include "game/online/modes.hpp"

namespace velkstra::game::match_options {

namespace {

// Far beyond any option, small enough that the cast to an integer is defined.
constexpr double NUMBER_LIMIT = 1e12;

// A number read as an integer with its fraction cut toward zero; a text holding a number reads
// as that number; anything else (booleans, lists, non-finite numbers) reads as 0.
std::int64_t whole(const Record& v) {
    double number = 0.0;
    if (const auto n = records::as_number(v)) {
        number = *n;
    } else if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        double parsed = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // The number must fill the text: "12" reads as 12 but "12 cars" as 0. The parser also
        // accepts "inf" and "nan", hence the finite test.
        if (error == std::errc() && end == text.data() + text.size() && std::isfinite(parsed)) number = parsed;
    }
    return static_cast<std::int64_t>(std::trunc(std::clamp(number, -NUMBER_LIMIT, NUMBER_LIMIT)));
}

std::int64_t read(const Record& value, const char* key, std::int64_t fallback) {
    if (!value.is_object()) return fallback;
    const auto it = value.find(key);
    // The fallback covers a missing key, not an unreadable one: a "difficulty" holding a list
    // reads as 0, which is easy, not the default 1.
    return it == value.end() ? fallback : whole(*it);
}

std::int64_t one_of(std::int64_t v, std::initializer_list<std::int64_t> allowed, std::int64_t fallback) {
    return std::find(allowed.begin(), allowed.end(), v) != allowed.end() ? v : fallback;
}

}  // namespace

Record clean(std::string_view mode, const Record& value) {
    // An unlisted value goes to the default, not to its neighbour: 4 rounds become 1.
    const std::int64_t rounds = one_of(read(value, "rounds", 1), {1, 2, 3, 5}, 1);
    const std::int64_t difficulty = std::clamp<std::int64_t>(read(value, "difficulty", 1), 0, 2);
    Record out = Record::object();
    out["bot_version"] = 1;
    if (mode == modes::COLISEUM) {
        const std::int64_t count = one_of(read(value, "count", 10), {6, 8, 10, 12, 15}, 10);
        std::string track = "earth";
        if (value.is_object() && value.contains("track") && value["track"].is_string()) {
            const std::string& given = value["track"].get_ref<const std::string&>();
            if (given == "earth" || given == "glacier" || given == "dune" || given == "promontoire") track = given;
        }
        out["mode"] = modes::COLISEUM;
        out["track"] = track;
        out["count"] = count;
        out["participants"] = std::min<std::int64_t>(6, count);
        out["rounds"] = rounds;
        out["duration"] = static_cast<int>(coliseum_config::MATCH_SECONDS);
        out["difficulty"] = difficulty;
        if (track == "dune") out["dune_version"] = 1;
        return out;
    }
    // Coliseum has returned by now, so the track is an index here; an arena name such as "dune"
    // reads as 0.
    const std::int64_t track = std::clamp<std::int64_t>(read(value, "track", 0), 0, 5);
    if (mode == modes::FUGITIF) {
        out["mode"] = modes::FUGITIF;
        out["track"] = track;
        out["bots"] = one_of(read(value, "bots", 4), {4, 6}, 4);
        out["participants"] = 2;
        out["rounds"] = rounds;
        out["duration"] = 120;
    } else {
        out["mode"] = modes::KING;
        out["track"] = track;
        out["participants"] = std::clamp<std::int64_t>(read(value, "participants", 6), 1, 6);
        out["rounds"] = rounds;
        out["duration"] = read(value, "duration", 60) == 90 ? 90 : 60;
    }
    out["difficulty"] = difficulty;
    if (track == 3) out["selene_version"] = 3;  // the moon base's relief
    return out;
}

}  // namespace velkstra::game::match_options
