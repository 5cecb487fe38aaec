/*
 * Checks a launch record before a round may use it, and reads and saves the menu choices in the
 * active pilot's file. The two paths treat bad values differently: valid refuses the whole record,
 * while choices replaces or clamps a stored value so that the menus always get usable ones.
 * remember checks its arguments before it opens the file, and launch_error turns a failed stage
 * and its status into text for the player.
 */
#include "game/coliseum/coliseum_launch.hpp"

#include <algorithm>
#include <optional>

#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/profiles.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/match/solo_series.hpp"

namespace velkstra::game::coliseum_launch {

namespace cfg = coliseum_config;

// The match is exact, so an empty or unknown name becomes "earth".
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
    // An absent field passes with its default, but a present one of the wrong type gives an empty
    // optional and refuses the record. The optional must therefore be tested before it is read.
    const auto difficulty = integer_or(value, "difficulty", 1);
    if (!difficulty || *difficulty < 0 || *difficulty > 2) return false;
    const auto rounds = integer_or(value, "rounds", 1);
    if (!rounds || std::find(SoloSeries::COUNTS.begin(), SoloSeries::COUNTS.end(), *rounds) == SoloSeries::COUNTS.end())
        return false;
    // The type is tested before the text is taken, so a surface that is not a string is refused
    // without being converted.
    if (value.contains("surface") && (!value["surface"].is_string() || !cfg::valid_surface(value["surface"].get<std::string>())))
        return false;
    // Mode, count, profile and ledger have no default: a record without one of them is refused.
    if (!value.contains("mode") || value["mode"] != "coliseum") return false;
    if (!value.contains("count")) return false;
    const auto count = records::as_integer(value["count"]);
    // The online argument is left at false, so the solo counts 20 and 25 pass too.
    if (!count || !cfg::valid_count(static_cast<int>(*count))) return false;
    const auto duration = integer_or(value, "duration_seconds", 90);
    if (!duration || *duration != 90) return false;
    if (value.contains("rules_version") && value["rules_version"] != cfg::RULES_VERSION) return false;
    if (!value.contains("profile") || !value["profile"].is_object()) return false;
    const Record& profile = value["profile"];
    // The vehicle comes from the profile, not from the top level of the record.
    const auto vehicle = profile.contains("vehicle") ? records::as_integer(profile["vehicle"]) : std::nullopt;
    // Weekly loans are a stand-in here: no weekly service lends a vehicle yet.
    if (!vehicle || *vehicle < 0 || *vehicle >= cfg::MODEL_COUNT || !vehicle_trials::available(static_cast<int>(*vehicle)))
        return false;
    if (records::get_text(profile, "profile_id").empty()) return false;
    // Only the ledger's type is checked; its contents are not looked at.
    if (!value.contains("ledger") || !value["ledger"].is_object()) return false;
    return true;
}

namespace {

bool drivable(int vehicle) {
    // The range test comes first, so availability is asked only for ids inside the catalogue.
    return vehicle >= 0 && vehicle < vehicle_catalog::COUNT && vehicle_trials::available(vehicle);
}

// The fallback serves twice: when the key is absent, and when the stored value is not an integer.
int stored_int(const ConfigFile& file, std::string_view section, std::string_view key, int fallback) {
    const auto v = records::as_integer(file.get_value(section, key, Record(fallback)));
    return v ? static_cast<int>(*v) : fallback;
}

}  // namespace

// Only the vehicle is read from the mode's own section; count, surface, rounds and difficulty come
// from "mode_coliseum" even when the mode is "ramp". The fallback stands in for a vehicle that is
// absent or not an integer.
Choices choices(std::string_view mode, int fallback) {
    const std::string path = profiles::profile_path();
    const profiles::LoadedConfig loaded = path.empty() ? profiles::LoadedConfig{} : profiles::load_config(path);
    // This reference points into loaded, which must stay alive as long as file is used.
    const ConfigFile& file = loaded.config;
    const std::string section = "mode_" + std::string(mode);
    Choices c;
    c.vehicle = stored_int(file, section, "vehicle", fallback);
    // A vehicle that cannot be driven becomes 0, not the fallback, and the fallback itself passes
    // through the same test. TITAN is kept only for "coliseum".
    if (!drivable(c.vehicle) || (mode != "coliseum" && c.vehicle == vehicle_catalog::TITAN)) c.vehicle = 0;
    c.count = stored_int(file, "mode_coliseum", "count", 8);
    if (!cfg::valid_count(c.count)) c.count = 8;
    const Record surface = file.get_value("mode_coliseum", "surface", Record("earth"));
    c.surface = clean_surface(surface.is_string() ? surface.get<std::string>() : std::string());
    c.rounds = SoloSeries::clean(file.get_value("mode_coliseum", "rounds", Record(1)));
    // Difficulty is clamped, not reset: a stored 7 reads as 2 and a stored -4 as 0. A bad count
    // such as 9 goes back to 8 instead.
    c.difficulty = std::clamp(stored_int(file, "mode_coliseum", "difficulty", 1), 0, 2);
    return c;
}

// The count is checked for both modes though only "coliseum" stores it, so a "ramp" caller must
// still pass a valid one; the default 8 is. The surface is checked for "coliseum" alone.
Status remember(std::string_view mode, int vehicle, int count, std::string_view surface, int rounds, int difficulty) {
    if (mode != "ramp" && mode != "coliseum") return Status::InvalidParameter;
    if (!drivable(vehicle) || !cfg::valid_count(count)) return Status::InvalidParameter;
    if (rounds != 0 && std::find(SoloSeries::COUNTS.begin(), SoloSeries::COUNTS.end(), rounds) == SoloSeries::COUNTS.end())
        return Status::InvalidParameter;
    if (difficulty < -1 || difficulty > 2) return Status::InvalidParameter;
    if (mode == "coliseum" && !surface.empty() && !cfg::valid_surface(surface)) return Status::InvalidParameter;
    const std::string path = profiles::profile_path();
    if (path.empty()) return Status::Unavailable;
    const std::string section = "mode_" + std::string(mode);
    // A value meant to stay unchanged is simply not set. For "ramp" the vehicle is the only key
    // written.
    return profiles::update_config(path, [&](ConfigFile& file) {
        file.set_value(section, "vehicle", vehicle);
        if (mode == "coliseum") {
            file.set_value(section, "count", count);
            if (difficulty >= 0) file.set_value(section, "difficulty", difficulty);
            if (rounds != 0) file.set_value(section, "rounds", rounds);
            if (!surface.empty()) file.set_value(section, "surface", std::string(surface));
        }
        return Status::Ok;
    });
}

std::string launch_error(std::string_view stage, Status error, bool english) {
    std::string text;
    if (stage == "resume") {
        text = english ? "Quit or resume the current match." : "Quitte ou reprends la partie en cours.";
    } else if (stage == "profile") {
        text = english ? "Unable to prepare this pilot." : "Impossible de préparer ce pilote.";
    } else if (stage == "save") {
        text = english ? "Unable to save settings. Check free storage, then retry."
                       : "Impossible d’enregistrer les réglages. Vérifie l’espace libre puis réessaie.";
    } else if (stage == "scene") {
        text = english ? "Unable to load the mode. Restart the game or install the latest update."
                       : "Impossible de charger le mode. Relance le jeu ou installe la dernière mise à jour.";
    } else {
        text = english ? "Unable to start." : "Impossible de démarrer.";
    }
    // The stage name and the numeric status are appended even when the stage is unknown and the
    // text is the general one. The number is the enum's value, so reordering Status changes what
    // players see and report.
    return text + " [" + std::string(stage) + ":" + std::to_string(static_cast<int>(error)) + "]";
}

}  // namespace velkstra::game::coliseum_launch
