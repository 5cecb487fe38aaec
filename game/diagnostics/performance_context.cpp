/*
 * Flattens what an ObservedScene reports into one Record, with fixed defaults for most absent
 * values so that callers need not test the scene again. snapshot takes two fields from track_name
 * and session_kind, and segment_key later joins five fields of the Record into a string. Nothing
 * is kept between calls, so a key depends on its snapshot alone.
 */
#include "game/diagnostics/performance_context.hpp"

#include <algorithm>

#include "game/diagnostics/observed_scene.hpp"

namespace velkstra::game::performance_context {

bool known_mode(const std::string& mode) { return mode == "king" || mode == "coliseum" || mode == "fugitif"; }

std::string track_name(int track_id) {
    static const char* const names[] = {"docks", "quarry", "canyon", "moon", "glacier", "forest"};
    return names[std::clamp(track_id, 0, 5)];
}

std::string session_kind(const ObservedScene& scene) {
    // The order settles overlapping facts: a local network outranks an online session, which
    // outranks the plain network checks. A network neither in a match nor active falls through to
    // solo.
    if (scene.observed_local_network().value_or(false)) return "lan";
    if (scene.observed_has_online_session()) return scene.observed_online_session_has_room() ? "lan" : "internet";
    if (scene.observed_has_network() && (scene.observed_network_in_match() || scene.observed_network_active()))
        return scene.observed_network_global_mode() || scene.observed_network_transport_kind() == "online" ? "internet"
                                                                                                         : "lan";
    return "solo";
}

Record snapshot(const ObservedScene& scene, const std::string& mode, bool details) {
    Record s = Record::object();
    const bool coliseum = mode == "coliseum";
    const bool king = mode == "king";
    const bool fugitif = mode == "fugitif";
    s["mode"] = mode;
    // Coliseum uses its surface name as the track. Elsewhere a missing id becomes 0 and reads as
    // docks, and an id of 9 is clamped to 5 and reads as forest.
    const std::string track =
        coliseum ? scene.observed_surface().value_or("") : track_name(scene.observed_track_id().value_or(0));
    s["track"] = track;
    s["surface"] = track;
    std::string phase = scene.observed_phase().value_or("unknown");
    // A king menu open before the session starts overrides the phase; after the start the phase
    // stays and the open menu shows only in paused.
    if (king && scene.observed_menu_open().value_or(false) && !scene.observed_session_started().value_or(false))
        phase = "menu";
    s["phase"] = phase;
    s["quarry_scenery_update"] = !coliseum && scene.observed_has_circuit() ? scene.observed_quarry_scenery_update() : Record();
    s["paused"] = king ? scene.observed_menu_open().value_or(false) : scene.observed_paused().value_or(false);
    s["session_kind"] = session_kind(scene);
    // Without details the counted fields stay present as 0, null or an empty array, so the Record
    // keeps one shape.
    s["cars"] = details ? scene.observed_cars().value_or(0) : 0;
    s["alive"] = details && !king && scene.observed_alive() ? Record(*scene.observed_alive()) : Record();
    Record models = Record::array();
    if (details)
        for (int m : scene.observed_models()) models.push_back(m);
    s["models"] = std::move(models);
    s["rigs"] = details && fugitif ? scene.observed_rigs().value_or(0) : 0;
    s["participant_unit"] = fugitif ? "pursuer_cars_plus_articulated_rigs" : "cars";
    s["alive_unit"] = coliseum ? "gladiators" : (fugitif ? "rigs" : "not_applicable");
    return s;
}

std::string segment_key(const Record& snapshot) {
    return records::get_text(snapshot, "mode") + "/" + records::get_text(snapshot, "track") + "/" +
           records::get_text(snapshot, "phase") + "/" + (records::get_bool(snapshot, "paused") ? "true" : "false") + "/" +
           records::get_text(snapshot, "session_kind");
}

}  // namespace velkstra::game::performance_context
