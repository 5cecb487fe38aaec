// round_end_data: the RoundEndSummary of a round of each mode, the record the round-end
// announcement shows: {mode, number, total, title, names, pilot, subtitle, reason, winners, id}.
// Texts are picked by locale when the summary is built; the announcement never translates them
// again. `id` names the announcement: a round is announced once per id.
//
// Each mode hands in the facts of its scene (the scenes live above this layer).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game {
class MatchState;
}

namespace velkstra::game::round_end_data {

std::string text(std::string_view fr, std::string_view en);

// The common part: names and pilot of the winners found in `pilots`, title and subtitle.
Record summary(const std::string& mode, int number, int total, const std::vector<int>& winners, const Record& pilots, int local,
               const std::string& reason);

struct KingFacts {
    const MatchState* match = nullptr;
    Record pilot_roster = Record::array();
    std::vector<std::string> driver_names;
    std::string progression_match_id;
    // A network match: the session's local slot, id and epoch.
    bool in_network_match = false;
    int local_slot = 0;
    std::string session_id;
    long long epoch = 0;
};
Record king(const KingFacts& scene);

struct ColiseumFacts {
    int winner = -2;  // a seat, -1 for a draw, -2 while running
    std::string finish_reason;
    int series_number = 1;
    int series_total = 1;
    Record pilot_roster = Record::array();
    std::string match_id;
};
// A negative `number` or `total` takes the series' value.
Record coliseum(const ColiseumFacts& scene, int number = -1, int total = -1);

struct FugitiveFacts {
    Record result = Record::object();  // a FugitiveResult
    int rigs = 0;
    Record public_pilots = Record::array();  // public_pilot(slot) of each rig
    int local_slot = 0;
    bool duel = false;
    int series_number = 1;
    int series_total = 1;
    std::string session_id;
    long long result_revision = 0;
};
Record fugitive(const FugitiveFacts& scene, int number = -1, int total = -1);

}  // namespace velkstra::game::round_end_data
