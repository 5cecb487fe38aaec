#include "game/coliseum/coliseum_launch.hpp"

#include <algorithm>

#include "game/catalog/vehicle_trials.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/match/solo_series.hpp"

namespace velkstra::game::coliseum_launch {

namespace cfg = coliseum_config;

std::string clean_surface(std::string_view value) {
    return cfg::valid_surface(value) ? std::string(value) : std::string("earth");
}

namespace {

// An integer field, its default when absent; nothing when present but not an integer.
std::optional<std::int64_t> integer_or(const Record& value, const char* key, std::int64_t fallback) {
    if (!value.contains(key)) return fallback;
    return records::as_integer(value[key]);
}

}  // namespace

bool valid(const Record& value) {
    if (!value.is_object()) return false;
    const auto difficulty = integer_or(value, "difficulty", 1);
    if (!difficulty || *difficulty < 0 || *difficulty > 2) return false;
    const auto rounds = integer_or(value, "rounds", 1);
    if (!rounds || std::find(SoloSeries::COUNTS.begin(), SoloSeries::COUNTS.end(), *rounds) == SoloSeries::COUNTS.end())
        return false;
    if (value.contains("surface") && (!value["surface"].is_string() || !cfg::valid_surface(value["surface"].get<std::string>())))
        return false;
    if (!value.contains("mode") || value["mode"] != "coliseum") return false;
    if (!value.contains("count")) return false;
    const auto count = records::as_integer(value["count"]);
    if (!count || !cfg::valid_count(static_cast<int>(*count))) return false;
    const auto duration = integer_or(value, "duration_seconds", 90);
    if (!duration || *duration != 90) return false;
    if (value.contains("rules_version") && value["rules_version"] != cfg::RULES_VERSION) return false;
    if (!value.contains("profile") || !value["profile"].is_object()) return false;
    const Record& profile = value["profile"];
    const auto vehicle = profile.contains("vehicle") ? records::as_integer(profile["vehicle"]) : std::nullopt;
    // Weekly loans are a stand-in here: no weekly service lends a vehicle yet.
    if (!vehicle || *vehicle < 0 || *vehicle >= cfg::MODEL_COUNT || !vehicle_trials::available(static_cast<int>(*vehicle)))
        return false;
    if (records::get_text(profile, "profile_id").empty()) return false;
    if (!value.contains("ledger") || !value["ledger"].is_object()) return false;
    return true;
}

}  // namespace velkstra::game::coliseum_launch
