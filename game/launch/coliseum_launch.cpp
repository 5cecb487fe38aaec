/*
 * Carries a Coliseum round from the garage page to the arena scene and back. Solo and weekly
 * launches both build a preparation record, check it, and pass it to hand_over, which places it in
 * the tree's LaunchContext before asking for the scene. The solo launch also saves its choices in
 * the pilot's file, where choices reads them back. On the way out, back settles a weekly ticket
 * and leaves a note telling the menu where to open. Scene changes go through one process-wide
 * function, which has to be installed before a launch can succeed.
 */
#include "game/launch/coliseum_launch.hpp"

#include <algorithm>
#include <optional>

#include "engine/core/scene_tree.hpp"
#include "engine/core/utf8.hpp"
#include "game/catalog/car_number.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/launch/launch_context.hpp"
#include "game/progression/achievements.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/profiles.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/match/solo_series.hpp"

namespace velkstra::game::coliseum_launch {

namespace cfg = coliseum_config;

namespace {

// The range is tested first, so the trials lookup is never asked about an index outside the
// catalog.
bool drivable(int vehicle) {
    return vehicle >= 0 && vehicle < vehicle_catalog::COUNT && vehicle_trials::available(vehicle);
}

int stored_int(const ConfigFile& file, std::string_view section, std::string_view key, int fallback) {
    const auto v = records::as_integer(file.get_value(section, key, Record(fallback)));
    return v ? static_cast<int>(*v) : fallback;
}

}  // namespace

Choices choices(std::string_view mode, int fallback) {
    // Without a profile path an empty config is used, and each read below gives its default.
    const std::string path = profiles::profile_path();
    const profiles::LoadedConfig loaded = path.empty() ? profiles::LoadedConfig{} : profiles::load_config(path);
    const ConfigFile& file = loaded.config;
    const std::string section = "mode_" + std::string(mode);
    Choices c;
    c.vehicle = stored_int(file, section, "vehicle", fallback);
    // The caller's fallback passes through this test as well, so one that cannot be driven ends as
    // vehicle 0. TITAN is kept for "coliseum" alone.
    if (!drivable(c.vehicle) || (mode != "coliseum" && c.vehicle == vehicle_catalog::TITAN)) c.vehicle = 0;
    // From here on the section is fixed: for "ramp" the vehicle alone comes from its own section.
    c.count = stored_int(file, "mode_coliseum", "count", 8);
    if (!cfg::valid_count(c.count)) c.count = 8;
    const Record surface = file.get_value("mode_coliseum", "surface", Record("earth"));
    c.surface = clean_surface(surface.is_string() ? surface.get<std::string>() : std::string());
    c.rounds = SoloSeries::clean(file.get_value("mode_coliseum", "rounds", Record(1)));
    // Difficulty is clamped, not reset: a stored 7 reads as 2 and a stored -3 as 0, while a
    // missing one reads as 1.
    c.difficulty = std::clamp(stored_int(file, "mode_coliseum", "difficulty", 1), 0, 2);
    return c;
}

Status remember(std::string_view mode, int vehicle, int count, std::string_view surface, int rounds, int difficulty) {
    if (mode != "ramp" && mode != "coliseum") return Status::InvalidParameter;
    // Count, rounds and difficulty are checked for "ramp" too, although only "coliseum" writes
    // them. The surface is checked for "coliseum" alone.
    if (!drivable(vehicle) || !cfg::valid_count(count)) return Status::InvalidParameter;
    if (rounds != 0 && std::find(SoloSeries::COUNTS.begin(), SoloSeries::COUNTS.end(), rounds) == SoloSeries::COUNTS.end())
        return Status::InvalidParameter;
    if (difficulty < -1 || difficulty > 2) return Status::InvalidParameter;
    if (mode == "coliseum" && !surface.empty() && !cfg::valid_surface(surface)) return Status::InvalidParameter;
    const std::string path = profiles::profile_path();
    if (path.empty()) return Status::Unavailable;
    const std::string section = "mode_" + std::string(mode);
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

namespace {

SceneSwitch scene_switch_;

Status switch_to(SceneTree& tree, std::string_view scene) {
    return scene_switch_ ? scene_switch_(tree, scene) : Status::Unavailable;
}

bool in(const auto& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

// Example: "  Ana " has its first visible character at 2 and its last at 4, so 3 characters are
// kept. Blank text returns early, before the positions are subtracted.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A ledger that cannot be read becomes an empty object, so ownership is then judged as for a pilot
// with nothing recorded.
Record ledger_copy(std::string_view profile_id) {
    const achievements::LedgerRead read = achievements::read(profile_id);
    return read.readable && read.ledger.is_object() ? read.ledger : Record::object();
}

Record preparation(int count, std::string_view surface, int rounds, int difficulty, const Record& profile,
                   const Record& ledger) {
    return Record{{"schema", 1},
                  {"difficulty", difficulty},
                  {"mode", "coliseum"},
                  {"count", count},
                  {"surface", std::string(surface)},
                  {"rounds", rounds},
                  {"duration_seconds", 90},
                  {"rules_version", std::string(cfg::RULES_VERSION)},
                  {"profile", profile},
                  {"ledger", ledger},
                  {"simulation", true}};
}

// The arena may be the current scene itself or a node below it. One that was not launched from the
// menus gives null, so back takes no weekly result from it.
ArenaMatch* menu_arena(SceneTree& tree) {
    Node* scene = tree.current_scene();
    if (!scene) return nullptr;
    auto* arena = dynamic_cast<ArenaMatch*>(scene);
    if (!arena) arena = scene->find_child_as<ArenaMatch>("ColiseumArena", true);
    return arena && arena->launched_from_menus() ? arena : nullptr;
}

}  // namespace

Status hand_over(SceneTree& tree, const Record& preparation, EnteredFrom from) {
    LaunchContext& context = launch_context(tree);
    // The context is filled before the switch because the opening scene takes its data from there.
    // After a failure the two take calls are used just to clear what was written here.
    context.coliseum_preparation = preparation;
    context.entry = {"coliseum", from};
    const Status status = switch_to(tree, "coliseum/lab");
    if (!ok(status)) {
        context.take_coliseum_preparation();
        context.take_entry("coliseum");
    }
    return status;
}

void set_scene_switch(SceneSwitch change) { scene_switch_ = std::move(change); }

Record travelling_profile(const Record& card, std::string_view profile_id, const Record& ledger) {
    Record profile = card.is_object() ? card : Record::object();
    // Trimming comes before the cut, so leading blanks do not use up the 18 characters.
    const std::string name = utf8::prefix(trimmed(records::get_text(profile, "name")), 18);
    profile["name"] = name.empty() ? std::string("Pilote") : name;
    // Replaces whatever id the card carried.
    profile["profile_id"] = std::string(profile_id);
    profile["paint"] = car_paint::clean(profile.value("paint", Record()));
    profile["number"] = car_number::clean(profile.value("number", Record()));
    // A look the pilot does not own (a season reward not yet earned, an unknown id) travels as the
    // free one.
    for (const auto& [kind, free] : {std::pair{"livery", "plain"}, std::pair{"sticker", "none"}}) {
        // The id is cleaned first, so ownership is asked about the cleaned value. Example: a
        // livery missing from the pilot's ledger travels as "plain".
        const std::string id = store_access::clean(kind, profile.value(kind, Record()));
        profile[kind] = store_access::owned(ledger, kind, id) ? id : std::string(free);
    }
    if (!profile.contains("avatar") || !profile["avatar"].is_string()) profile["avatar"] = "helmet";
    return profile;
}

Record snapshot(const Garage& garage, int count, std::string_view surface, int rounds, int difficulty) {
    const int vehicle = garage.selected_vehicle();
    // A null record is the refusal. Difficulty -1, which remember accepts as unchanged, is refused
    // here because a launch needs an actual level.
    if (!cfg::valid_count(count) || !cfg::valid_surface(surface) || !drivable(vehicle) ||
        !in(SoloSeries::COUNTS, rounds) || difficulty < 0 || difficulty > 2)
        return Record();
    const std::string id = profiles::active();
    // One ledger copy serves both to judge the livery and sticker and to travel in the record, so
    // the two agree.
    const Record ledger = ledger_copy(id);
    Record profile = travelling_profile(garage.profile(), id, ledger);
    profile["vehicle"] = vehicle;
    return preparation(count, surface, rounds, difficulty, profile, ledger);
}

// The save comes after the checks, so a refused preparation changes nothing on disk, but a failure
// at "scene" leaves the choices saved. Success also carries the stage "scene": callers must look
// at the error to tell them apart.
LaunchReport launch_report(const Garage& garage, int count, std::string_view surface, int rounds, int difficulty) {
    if (garage.can_resume()) return {Status::Busy, "resume"};
    const Record prepared = snapshot(garage, count, surface, rounds, difficulty);
    if (prepared.is_null() || !valid(prepared)) return {Status::InvalidData, "profile"};
    const Status saved = remember("coliseum", garage.selected_vehicle(), count, surface, rounds, difficulty);
    if (!ok(saved)) return {saved, "save"};
    SceneTree* tree = garage.tree();
    if (!tree) return {Status::Unavailable, "scene"};
    return {hand_over(*tree, prepared, EnteredFrom::mode_chooser), "scene"};
}

Status launch_weekly(const Garage& garage, const Record& ticket, std::string_view profile_id) {
    const Record preset = records::get_record(ticket, "preset");
    // Busy answers both a match waiting to be resumed and a ticket for another mode.
    if (garage.can_resume() || records::get_text(preset, "mode") != "coliseum") return Status::Busy;
    const Record settings = records::get_record(preset, "settings");
    Record profile = records::get_record(ticket, "profile");
    profile["profile_id"] = std::string(profile_id);
    const Record card = garage.profile();
    // The pilot's data comes from the ticket; "feel" alone is taken from the garage card, or is 1
    // when the card has none.
    profile["feel"] = card.is_object() && card.contains("feel") ? card["feel"] : Record(1);
    const auto count = records::as_integer(settings.value("participants", Record()));
    Record prepared = preparation(count ? static_cast<int>(*count) : 0, records::get_text(settings, "track"), 1, 1, profile,
                                  ledger_copy(profiles::active()));
    // The ticket is added before the check, so valid sees the record exactly as it will be handed
    // over.
    prepared["weekly_local"] = ticket;
    if (!valid(prepared)) return Status::InvalidData;
    SceneTree* tree = garage.tree();
    if (!tree) return Status::Unavailable;
    return hand_over(*tree, prepared, EnteredFrom::weekly);
}

Status back(SceneTree& tree, std::string_view target) {
    if (WeeklyService* weekly = weekly_service()) {
        const Record ticket = weekly->active_ticket();
        if (!ticket.is_null() && records::get_text(records::get_record(ticket, "preset"), "mode") == "coliseum") {
            ArenaMatch* arena = menu_arena(tree);
            // The result has to be read before the scene changes, while the arena still exists.
            // Example: leaving at 12.5 seconds in an unfinished phase passes true as the second
            // argument, and leaving after Finished passes false. At 0 seconds no result is handed,
            // yet the ticket is still released.
            if (arena && !arena->weekly_ticket().is_null() && arena->elapsed() > 0.0) {
                weekly->hand_result(weekly_result(*arena, arena->phase() != MatchPhase::Finished));
            }
            weekly->release();
        }
    }
    LaunchContext& context = launch_context(tree);
    // Set before the switch so that it is already waiting when the main scene opens.
    context.menu_return = MenuReturn{"coliseum", std::string(target)};
    context.take_coliseum_preparation();
    return switch_to(tree, "main");
}

}  // namespace velkstra::game::coliseum_launch
