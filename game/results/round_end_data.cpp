/*
 * Builds the record that a round-end announcement shows. king, coliseum and fugitive each reduce
 * their scene facts to a winner list, a pilot array and a reason text, and hand these to summary
 * for the shared fields. They then add the id and overwrite the fields whose wording differs when
 * nobody won or the mode has outcomes of its own, so those overwrites must follow the call to
 * summary. Nothing is kept between calls.
 */
#include "game/results/round_end_data.hpp"

#include <algorithm>

#include "game/core/numbers.hpp"
#include "game/results/result_text.hpp"
#include "game/round/match_state.hpp"

namespace velkstra::game::round_end_data {

std::string text(std::string_view fr, std::string_view en) { return result_text::txt(fr, en); }

// Seats outside `pilots` are skipped for the names and the portrait, but the title and the
// returned `winners` use the list as given. In English, winners {1, 3} where seat 1 is "Ana" and
// seat 3 has no name give names "Ana · Driver" and the title SHARED VICTORY.
Record summary(const std::string& mode, int number, int total, const std::vector<int>& winners, const Record& pilots, int local,
               const std::string& reason) {
    std::string names;
    Record pilot = Record::object();
    const std::size_t seats = pilots.is_array() ? pilots.size() : 0;
    for (const int seat : winners) {
        if (seat < 0 || static_cast<std::size_t>(seat) >= seats) continue;
        std::string name = records::get_text(pilots[static_cast<std::size_t>(seat)], "name");
        if (name.empty()) name = text("Pilote", "Driver");
        names += (names.empty() ? "" : " · ") + name;
    }
    // Only a sole winner gets a portrait. Otherwise `pilot` stays an empty object, which makes
    // RoundEndTransition::fill hide the avatar.
    if (winners.size() == 1 && winners.front() >= 0 && static_cast<std::size_t>(winners.front()) < seats &&
        pilots[static_cast<std::size_t>(winners.front())].is_object())
        pilot = pilots[static_cast<std::size_t>(winners.front())];
    // `shared` is tested before `mine` below, so a local player among several winners reads SHARED
    // VICTORY. An empty list falls through to ROUND OVER, which king and coliseum then replace.
    const bool shared = winners.size() > 1;
    const bool mine = std::find(winners.begin(), winners.end(), local) != winners.end();
    Record list = Record::array();
    for (const int w : winners) list.push_back(w);
    return Record{{"mode", mode},
                  {"number", number},
                  {"total", total},
                  {"title", shared ? text("VICTOIRE PARTAGÉE", "SHARED VICTORY")
                            : mine ? text("VICTOIRE !", "VICTORY!")
                                   : text("MANCHE TERMINÉE", "ROUND OVER")},
                  {"names", names},
                  {"pilot", pilot},
                  {"subtitle", shared ? text("remportent la manche", "win the round") : text("remporte la manche", "wins the round")},
                  {"reason", reason},
                  {"winners", list}};
}

// Without a match the defaults stand: round 1 of 1, no winners, and so the TIME UP title.
Record king(const KingFacts& scene) {
    Record pilots = scene.pilot_roster.is_array() ? scene.pilot_roster : Record::array();
    // Seats beyond the roster are filled from the driver names at the same index: one roster entry
    // and three names add names 1 and 2. A longer roster is left as it is.
    while (pilots.size() < scene.driver_names.size())
        pilots.push_back(Record{{"name", scene.driver_names[pilots.size()]}, {"avatar", "helmet"}});
    // Outside a network match the local player is seat 0, whatever `local_slot` holds.
    const int local = scene.in_network_match ? scene.local_slot : 0;
    std::string finish;
    int number = 1, total = 1;
    std::vector<int> winners;
    if (scene.match) {
        const MatchState& m = *scene.match;
        // An empty history leaves `finish` empty, and the chain below then ends in its last text,
        // "Time up".
        if (m.history.is_array() && !m.history.empty()) finish = records::get_text(m.history.back(), "reason");
        number = m.round_number;
        total = m.target_wins;
        winners = m.round_winners;
    }
    const std::string reason = finish == "hold"             ? text("Maintien validé · 5 secondes", "Hold confirmed · 5 seconds")
                             : finish == "overtime_fall"    ? text("Prolongation terminée · remorque libérée", "Overtime ended · trailer cleared")
                             : finish == "overtime_timeout" ? text("Temps de prolongation écoulé", "Overtime limit reached")
                                                            : text("Temps écoulé", "Time up");
    Record out = summary("VIVO ZA DOV ORIR", number, total, winners, pilots, local, reason);
    // RoundEndTransition::play refuses the id it announced last, so the part after the colon has
    // to tell rounds apart: the epoch in a network match, the round number otherwise. Match id "m"
    // in round 2 gives "m:2".
    out["id"] = scene.in_network_match ? scene.session_id + ":" + std::to_string(scene.epoch)
                                       : scene.progression_match_id + ":" + std::to_string(number);
    if (winners.empty()) {
        out["title"] = text("TEMPS ÉCOULÉ", "TIME UP");
        out["subtitle"] = text("Aucun vainqueur cette manche", "No winner this round");
    }
    return out;
}

Record coliseum(const ColiseumFacts& scene, int number, int total) {
    std::vector<int> winners;
    // Both negative values, draw and still running, leave the list empty and take the no-winner
    // wording below.
    if (scene.winner >= 0) winners.push_back(scene.winner);
    const std::string reason = scene.finish_reason == "time_limit" ? text("Temps écoulé · classement confirmé", "Time up · standings confirmed")
                             : scene.finish_reason == "double_ko"  ? text("Aucun survivant", "No survivors")
                                                                   : text("Dernier survivant", "Last car standing");
    // Zero counts as a given value; only a negative one falls back to the series. The local seat
    // is fixed at 0, so VICTORY! appears for seat 0 alone.
    Record out = summary("COLISEUM", number < 0 ? scene.series_number : number, total < 0 ? scene.series_total : total, winners,
                         scene.pilot_roster, 0, reason);
    out["id"] = scene.match_id;
    if (winners.empty()) {
        out["title"] = scene.finish_reason == "double_ko" ? text("DOUBLE K.-O.", "DOUBLE K.O.") : text("ÉGALITÉ", "DRAW");
        out["subtitle"] = text("Aucun vainqueur départagé", "No single winner");
    }
    return out;
}

Record fugitive(const FugitiveFacts& scene, int number, int total) {
    const Record& result = scene.result;
    Record pilots = Record::array();
    // The array gets exactly `rigs` entries, with empty objects where no public pilot exists. That
    // keeps the lookup by `local_slot` further down in range.
    for (int slot = 0; slot < scene.rigs; ++slot)
        pilots.push_back(scene.public_pilots.is_array() && static_cast<std::size_t>(slot) < scene.public_pilots.size()
                             ? scene.public_pilots[static_cast<std::size_t>(slot)]
                             : Record::object());
    std::vector<int> winners;
    const std::int64_t winner = records::get_int(result, "winner_slot", -1);
    // The upper bound is checked on the 64-bit value, before the narrowing to int could turn a
    // huge number into a plausible seat.
    if (winner >= 0 && winner < 64) winners.push_back(static_cast<int>(winner));
    const std::string finish = records::get_text(result, "reason");
    const std::string reason = finish == "time_limit" ? text("Temps écoulé", "Time up") : text("Capture confirmée", "Capture confirmed");
    Record out = summary("FUGITIF", number < 0 ? scene.series_number : number, total < 0 ? scene.series_total : total, winners, pilots,
                         scene.local_slot, reason);
    std::string id = records::get_text(result, "id");
    if (id.empty()) id = scene.session_id;
    out["id"] = id + ":" + std::to_string(scene.result_revision);
    // The result's own variant decides; `duel` is just the fallback when the result names none.
    const bool solo = records::get_text(result, "variant", scene.duel ? "duel" : "solo") != "duel";
    // Tested first, because summary may already have filled in a winner from `winner_slot`; names,
    // pilot, winners and reason are emptied again. The id stays.
    if (records::get_text(result, "status") != "finished") {
        out["title"] = text("PARTIE INTERROMPUE", "MATCH INTERRUPTED");
        out["subtitle"] = text("La manche est interrompue", "The round was interrupted");
        out["names"] = "";
        out["pilot"] = Record::object();
        out["winners"] = Record::array();
        out["reason"] = "";
    } else if (solo) {
        // Solo wording follows the reason, not the winner seat. The local pilot's name and
        // portrait replace those of the winner, unless `local_slot` lies outside the rigs.
        const bool escaped = finish == "time_limit";
        out["title"] = escaped ? text("ÉVASION RÉUSSIE", "ESCAPED!") : text("CAPTURÉ !", "CAUGHT!");
        out["subtitle"] = escaped ? text("a tenu jusqu’au bout", "held out to the end") : text("camion capturé", "truck captured");
        if (scene.local_slot >= 0 && scene.local_slot < scene.rigs) {
            const Record& mine = pilots[static_cast<std::size_t>(scene.local_slot)];
            out["pilot"] = mine;
            std::string name = records::get_text(mine, "name");
            out["names"] = name.empty() ? text("Pilote", "Driver") : name;
        }
    } else if (records::get_bool(result, "draw")) {
        // Reached only for a finished duel flagged as a draw; other finished duels keep the winner
        // wording from summary.
        out["title"] = text("ÉGALITÉ", "DRAW");
        out["subtitle"] = text("Aucun vainqueur départagé", "No single winner");
    }
    return out;
}

}  // namespace velkstra::game::round_end_data
