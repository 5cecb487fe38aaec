/*
 * Turns two static tables, one for music and one for the other sounds, into a single map from
 * sound id to its playback settings and file path. The map is built on the first call of assets()
 * and not changed afterwards; find looks ids up in it. group_of gives the name under which
 * variants of a sound belong together, and in_race_playlist asks a separate list that is not
 * derived from the tables.
 */
#include "game/audio/audio_catalog.hpp"

#include <algorithm>
#include <initializer_list>

namespace velkstra::game::audio_catalog {
namespace {

using Assets = std::map<std::string, SoundAsset, std::less<>>;

// One table line: several ids that share every field; "<id>" in the file is replaced by each id.
struct Line {
    // The list doesn't own its ids. That works because LINES is a static aggregate, whose backing
    // arrays live as long as the table; a Line built and returned by a function would be left with
    // dangling ids.
    std::initializer_list<std::string_view> ids;
    std::string_view category;
    bool loop;
    double gain_db;
    // Four int fields follow each other from here, and rows are filled by position, so two swapped
    // numbers still compile.
    int priority;
    int cooldown_ms;
    int max_instances;
    int pitch_cents;
    // Copied as written; build does not open the asset, so a replaced file of another length needs
    // a new number here.
    double duration_s;
    // Empty for a sound without variants; group_of then falls back to the id.
    std::string_view group;
    // Relative to "audio/", which build puts in front. Without the placeholder, all ids of the
    // line play the same file, as end_victory and end_champion do.
    std::string_view file;
};

// Holds only what differs between tracks; build fills in the cooldown, instance limit, pitch,
// category and group.
struct MusicLine {
    std::string_view id;
    bool loop;
    double gain_db;
    int priority;
    double duration_s;
    std::string_view file;
};

// The two tension tracks have priority 25 where the other rows have 10.
constexpr MusicLine MUSIC[] = {
    {"mus_race_anthem_2_20261003", false, -12.6, 10, 60.0293877551, "music/velkstra_anthem_2.ogg"},
    {"mus_race_velkstra_3", false, -14.3, 10, 60.0293877551, "music/velkstra_3.ogg"},
    {"mus_race_anthem_20260927", false, -14.7, 10, 120.032625, "music/velkstra_anthem_20260927.ogg"},
    {"mus_race_extra_20260927", false, -13.3, 10, 120.032625, "music/velkstra_extra_20260927.ogg"},
    {"mus_race_theme_20260927", false, -13.4, 10, 120.032625, "music/velkstra_theme_20260927.ogg"},
    {"mus_race_velkstra_2", false, -15.4, 10, 60.029375, "music/velkstra_2.ogg"},
    {"mus_race_velkstra_1", false, -15.5, 10, 60.029375, "music/velkstra_1.ogg"},
    {"mus_race_velkstra", false, -15.6, 10, 60.029375, "music/velkstra.ogg"},
    {"mus_race_arcade", false, -14.7, 10, 30.040792, "music/velkstra_arcade.ogg"},
    {"mus_startup_anthem", false, -15.5, 10, 30.040792, "music/racing_anthem.ogg"},
    {"mus_menu_garage", true, -8, 10, 61.93547916666667, "rock/rock_menu_garage.ogg"},
    {"mus_race_king", false, -8, 10, 46.82927083333333, "rock/rock_race_king.ogg"},
    {"mus_race_fugitive", true, -8, 10, 51.891895833333336, "rock/rock_race_fugitive.ogg"},
    {"mus_results", true, -8, 10, 32.0, "rock/rock_results.ogg"},
    {"mus_tension_king", true, -15, 25, 7.5, "music/mus_tension_king.ogg"},
    {"mus_tension_fugitive", true, -15, 25, 6.666667, "music/mus_tension_fugitive.ogg"},
};

// Ids can share a line only if every number fits them all: king_hold_1 to king_hold_4 stand apart
// because their lengths run from 0.195 to 0.24 s. Looping sounds have a cooldown of 0 here and the
// one-shot sounds a positive one. Variants such as impact_light_01 to 03 name a common group.
const Line LINES[] = {
    {{"ui_move"}, "ui", false, -13, 60, 80, 1, 0, 0.085, "", "ui/<id>.wav"},
    {{"ui_confirm"}, "ui", false, -13, 60, 100, 1, 0, 0.23, "", "ui/<id>.wav"},
    {{"ui_back"}, "ui", false, -13, 60, 100, 1, 0, 0.2, "", "ui/<id>.wav"},
    {{"ui_unavailable"}, "ui", false, -13, 60, 400, 1, 0, 0.24, "", "ui/<id>.wav"},
    {{"ui_pause", "ui_resume"}, "ui", false, -13, 60, 250, 1, 0, 0.35, "", "ui/<id>.wav"},
    {{"ui_equip"}, "ui", false, -13, 60, 180, 1, 0, 0.34, "", "ui/<id>.wav"},
    {{"net_join", "net_leave", "net_ready", "net_connection_lost", "net_reconnected"}, "multiplayer", false, -11, 85, 700,
     1, 0, 0.65, "", "multiplayer/<id>.wav"},
    {{"race_count_3", "race_count_2", "race_count_1"}, "race", false, -7, 95, 600, 1, 0, 0.24, "", "race/<id>.wav"},
    {{"race_go"}, "race", false, -5, 99, 1200, 1, 0, 0.5, "", "race/<id>.wav"},
    {{"race_time_warning"}, "race", false, -10, 87, 3000, 1, 0, 0.44, "", "race/<id>.wav"},
    {{"end_victory", "end_champion"}, "stinger", false, -5, 100, 2000, 1, 0, 3.2, "", "rock/rock_win.ogg"},
    {{"end_defeat"}, "stinger", false, -5, 100, 2000, 1, 0, 2.45, "", "rock/rock_lose.ogg"},
    {{"end_draw"}, "stinger", false, -5, 100, 2000, 1, 0, 1.8, "", "stingers/<id>.wav"},
    {{"end_timeout"}, "stinger", false, -5, 100, 2000, 1, 0, 1.5, "", "stingers/<id>.wav"},
    {{"end_record"}, "stinger", false, -5, 100, 2000, 1, 0, 1.7, "", "stingers/<id>.wav"},
    {{"engine_compact_idle", "engine_compact_run", "engine_muscle_idle", "engine_muscle_run", "engine_truck_idle",
      "engine_truck_run"},
     "vehicle", true, -16, 40, 0, 4, 0, 2.0, "", "vehicles/<id>.ogg"},
    {{"vehicle_ignition"}, "vehicle", false, -12, 55, 900, 2, 51, 1.1, "", "vehicles/<id>.wav"},
    {{"vehicle_rev"}, "vehicle", false, -13, 35, 800, 1, 51, 0.65, "", "vehicles/<id>.wav"},
    {{"vehicle_brake"}, "vehicle", false, -13, 50, 400, 2, 51, 0.34, "", "vehicles/<id>.wav"},
    {{"vehicle_skid_loop"}, "vehicle", true, -18, 45, 0, 2, 0, 2.0, "", "vehicles/<id>.ogg"},
    {{"road_asphalt_loop", "road_gravel_loop", "road_snow_loop", "road_wet_loop"}, "vehicle", true, -24, 20, 0, 1, 0, 2.0,
     "", "vehicles/<id>.ogg"},
    {{"impact_light_01", "impact_light_02", "impact_light_03"}, "impact", false, -13, 45, 100, 3, 76, 0.23, "impact_light",
     "impacts/<id>.wav"},
    {{"impact_medium_01", "impact_medium_02", "impact_medium_03"}, "impact", false, -9, 65, 100, 3, 76, 0.42,
     "impact_medium", "impacts/<id>.wav"},
    {{"impact_heavy_01", "impact_heavy_02", "impact_heavy_03"}, "impact", false, -5, 85, 100, 3, 76, 0.64, "impact_heavy",
     "impacts/<id>.wav"},
    {{"ramp_entry_01", "ramp_entry_02"}, "ramp", false, -10, 65, 300, 2, 43, 0.3, "ramp_entry", "ramp/<id>.wav"},
    {{"ramp_roll_loop"}, "ramp", true, -19, 35, 0, 2, 0, 2.0, "", "ramp/<id>.ogg"},
    {{"ramp_landing"}, "ramp", false, -8, 70, 220, 2, 51, 0.48, "", "ramp/<id>.wav"},
    {{"ramp_fall"}, "ramp", false, -11, 70, 600, 2, 51, 0.48, "", "ramp/<id>.wav"},
    {{"hold_clock"}, "mode", true, -7, 85, 0, 1, 0, 1.0, "", "modes/<id>.wav"},
    {{"king_hold_begin"}, "mode", false, -11, 82, 600, 1, 0, 0.34, "", "modes/<id>.wav"},
    {{"king_hold_1"}, "mode", false, -9, 90, 700, 1, 0, 0.195, "", "modes/<id>.wav"},
    {{"king_hold_2"}, "mode", false, -9, 90, 700, 1, 0, 0.21, "", "modes/<id>.wav"},
    {{"king_hold_3"}, "mode", false, -9, 90, 700, 1, 0, 0.225, "", "modes/<id>.wav"},
    {{"king_hold_4"}, "mode", false, -9, 90, 700, 1, 0, 0.24, "", "modes/<id>.wav"},
    {{"king_hold_broken"}, "mode", false, -11, 86, 350, 1, 0, 0.31, "", "modes/<id>.wav"},
    {{"king_rival_holding"}, "mode", false, -14, 78, 1200, 1, 0, 0.34, "", "modes/<id>.wav"},
    {{"truck_horn"}, "truck", false, -12, 64, 1600, 1, 51, 0.62, "", "truck/<id>.wav"},
    {{"truck_accelerate"}, "truck", false, -10, 75, 500, 1, 51, 0.7, "", "truck/<id>.wav"},
    {{"truck_swerve"}, "truck", false, -10, 73, 500, 1, 51, 0.53, "", "truck/<id>.wav"},
    {{"truck_air_brake"}, "truck", false, -12, 55, 500, 1, 51, 0.45, "", "truck/<id>.wav"},
    {{"defense_ready"}, "truck", false, -12, 83, 1000, 1, 0, 0.4, "", "truck/<id>.wav"},
    {{"defense_unavailable"}, "truck", false, -13, 78, 600, 1, 0, 0.26, "", "truck/<id>.wav"},
    {{"truck_damage_critical"}, "truck", false, -11, 88, 3500, 1, 0, 0.75, "", "truck/<id>.wav"},
    {{"amb_construction_loop", "amb_canyon_loop", "amb_forest_loop", "amb_alpine_loop", "amb_viaduct_loop"}, "ambience",
     true, -29, 5, 0, 1, 0, 8.0, "", "ambiences/<id>.ogg"},
};

// Ids must be unique across both tables: emplace keeps the first entry and drops a later one
// silently, and music goes in first.
Assets build() {
    Assets out;
    // Each track gets cooldown 0, one instance, no pitch change, category "music" and no group.
    for (const MusicLine& m : MUSIC)
        out.emplace(std::string(m.id), SoundAsset{m.loop, m.gain_db, m.priority, 0, 1, 0, m.duration_s, "music", "",
                                                  "audio/" + std::string(m.file)});
    for (const Line& l : LINES) {
        for (std::string_view id : l.ids) {
            std::string file(l.file);
            // The 4 is the length of "<id>", and only its first occurrence is replaced. For
            // ui_pause, "ui/<id>.wav" becomes "ui/ui_pause.wav" and is stored as
            // "audio/ui/ui_pause.wav".
            if (const auto at = file.find("<id>"); at != std::string::npos) file.replace(at, 4, id);
            out.emplace(std::string(id), SoundAsset{l.loop, l.gain_db, l.priority, l.cooldown_ms, l.max_instances,
                                                    l.pitch_cents, l.duration_s, l.category, l.group, "audio/" + file});
        }
    }
    return out;
}

}  // namespace

// The function-local static is built once, on first use, and every caller shares it.
const Assets& assets() {
    static const Assets table = build();
    return table;
}

// Null for an unknown id. Otherwise the pointer refers into the static table, so callers may keep
// it and must not free it. The map's transparent comparison allows the search without making a
// string from the view.
const SoundAsset* find(std::string_view id) {
    const Assets& a = assets();
    const auto it = a.find(id);
    return it == a.end() ? nullptr : &it->second;
}

// Gives impact_light_02 the name "impact_light", shared with its siblings, while ui_move stays
// "ui_move". The result is a view that borrows from id or from row, so it must not outlive them.
std::string_view group_of(std::string_view id, const SoundAsset& row) {
    return row.variant_group.empty() ? id : row.variant_group;
}

// Looks only at RACE_PLAYLIST: a "mus_race_" prefix doesn't make an id part of it, and a match
// does not prove that the id is in the asset table.
bool in_race_playlist(std::string_view id) {
    return std::find(RACE_PLAYLIST.begin(), RACE_PLAYLIST.end(), id) != RACE_PLAYLIST.end();
}

}  // namespace velkstra::game::audio_catalog
