// ArenaSetup: what the host of a Coliseum round (the lab, a room or online session, the match
// server, a test) fills before the match enters the tree or before start_match, handed over
// whole by ArenaMatch::set_up. The match keeps it as the set-up of the rounds it plays: a
// launch from the menus (prepare) and each accepted start_match write their count, vehicle and
// surface back into it, so what a view reads is what the round plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {

struct ArenaSetup {
    /// Only an authoritative round advances; a guest's mirrors its host's snapshots.
    bool authoritative = true;
    /// A room or online match: COUNTS, no TITAN bots.
    bool online = false;
    std::string surface = "earth";
    int count = 8;
    int selected_model = 1;
    /// `difficulty`, 0-2.
    int bot_difficulty = 1;
    /// One level per slot (0-2) where a preparation or a server gives them; empty otherwise.
    std::vector<int> bot_levels;
    /// Slot 0 is driven by its bot whatever its source (the diagnostic and timing runs).
    bool auto_player = false;
    /// A seeded match draws its id, bots and looks from this seed (peers and tests); 0 draws afresh.
    std::uint64_t match_seed = 0;
    std::string locale = "fr";
    /// One member record per slot for a room or online match (name, vehicle, paint, number,
    /// bot, feel...); empty offline.
    Record online_roster = Record::array();
    /// The online session's options (a "weekly" key binds the match to a weekly challenge).
    Record online_options = Record::object();
};

}  // namespace velkstra::game
