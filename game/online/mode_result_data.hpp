// The records an online Coliseum or Fugitif result screen is rebuilt from: the server's result
// packets ({facts, snapshot, history, result (Fugitif)}) turned into the rounds of the match,
// a Coliseum combat state and a Fugitif result.
//
// Facts come from the server and are checked row by row before anything is built from them: a
// Coliseum row holds whole, finite counts (`kills`, `assists`, `rank` from 1, each of `victims` a
// seat), finite non-negative `distance`, `damage`, `survival` and `health`, a `vehicle` of the
// catalogue and a `health_ratio` from 0 to 1 (divided by only above 0); a Fugitif row holds
// finite non-negative `seconds` and `distance` and a whole `defenses`; `won` and `draw` are
// bools. A row that fails is dropped (a null in its seat's place), never indexed or divided by;
// a key a row lacks stays absent.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/coliseum/combat.hpp"

namespace velkstra::game::mode_result_data {

/// One fact row cleaned for `mode` in a match of `seats` seats; null when it fails.
Record clean_fact(const std::string& mode, const Record& row, int seats);
/// Every row of a facts list cleaned (a failing row becomes null); an empty list for a non-list.
Record clean_facts(const std::string& mode, const Record& facts, int seats);

struct Round {
    int number = 0;
    Record packet;  ///< the received result, or {facts} rebuilt from a later result's history
};
/// The match's rounds up to `number`, oldest first: the rounds of the packet's history that the
/// cache lacks are added to it with their facts only, then the packet itself as round `number`.
std::vector<Round> collect(const Record& packet, int number, std::map<int, Record>& cache);

/// The Coliseum combat state of a result in local order (`order[i]` is the seat shown as car i).
Combat coliseum_combat(const Record& packet, const std::vector<int>& order);
/// One received Coliseum round as the series records it (players and a comparison renumbered to
/// `number`, rows by local car): a metric neither the fact nor the snapshot holds is a null cell,
/// and a row without health, or out of health without survival, is marked `ranked` false.
Record coliseum_round(const Record& packet, int number, const std::vector<int>& order);
/// The round's FugitiveResult: the packet's own when it is a record, else rebuilt from its facts.
Record fugitive_result(const Record& packet);

}  // namespace velkstra::game::mode_result_data
