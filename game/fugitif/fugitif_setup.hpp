// FugitifSetup: what whoever hosts a Fugitif round decides before it enters the tree (the
// garage, a room, the online client, the match server, the tests), handed whole to
// FugitifMatch::configure. The match cleans the course choices when it builds (solo_options;
// a duel that is neither a LAN duel nor an online duel with settings plays the fixed duel
// course) and keeps the cleaned values; the record itself is never read again after the build.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {

class WorldLooks;

struct FugitifSetup {
    bool duel = false;
    /// Only an authority advances the round; a mirror's bodies stay where its host puts them.
    bool authority = true;
    /// The truck this device drives (a leave abandons it).
    int local_slot = 0;
    int track_id = 0;
    int bot_count = 4;
    int difficulty = 1;
    std::int64_t seed_value = 9027;
    /// Drawn afresh when empty.
    std::string session_id;
    /// A LAN room's duel: it keeps its cleaned course choices.
    bool local_network = false;
    /// An online duel whose options carry settings: it keeps its cleaned course choices.
    bool online_settings = false;
    /// Who draws the course's world pieces (the harbour, the decor models): a watched round's
    /// view hands its drawn looks; without them the course lays its colliders only.
    std::shared_ptr<WorldLooks> course_looks;
    /// The round waits (countdown held, bodies frozen) until its session lets it go.
    bool waiting = false;
    /// The pilot (profile id) of each truck slot whose result is credited; an empty id, a slot
    /// beyond the list or a match with a `network` credits nothing.
    std::vector<std::string> pilot_ids;
    /// The seats' PilotSource records when the host read them (the truck garage, with the look
    /// chosen there); a slot without one is read from `pilot_ids`.
    std::vector<Record> pilot_sources;
    /// Someone else (a room host, the match server) credits the pilots, never this match.
    bool network = false;
    /// A room duel's two member cards in slot order and the room's card cleaning: the seats are
    /// frozen from them (bound to no local pilot) instead of from `pilot_ids` / `pilot_sources`.
    Record public_cards;
    std::function<Record(const Record&)> clean_card;
    /// The series this round belongs to, and whether it is the series' last round.
    std::string series_id;
    int round_number = 1;
    bool last_round = true;
};

}  // namespace velkstra::game
