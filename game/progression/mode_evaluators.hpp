// The modes' evaluators, as the ledger writer and the statistics see them. The King rule is the
// records' own (achievements); Coliseum and Fugitif register theirs at start-up, so the records
// never include a mode. A mode that registered nothing has its results refused
// ("invalid_result"), never credited by a guess.
//
// Registration happens on the main thread before any result is committed; later calls only read.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/progression/round_result.hpp"

namespace velkstra::game::mode_evaluators {

struct Evaluator {
    // The XP report of one round: {ok, duplicate, ledger, gain, ...} as the writer's commit
    // report describes; the round says whose it is and carries the mode's facts.
    std::function<Record(const Record& ledger, const RoundResult& round)> evaluate;
    // Whether the mode's own rules accept a round for the statistics (the Coliseum's car
    // counts, the Fugitif result check); its `source` is "solo" or "local".
    std::function<bool(const RoundResult& round)> countable;
    // The mode's own check of a committed payload: "" when it passes, else its reason word (the
    // Fugitif result check, which the generation career reads before it trusts an envelope).
    std::function<std::string(const Record& payload)> result_error;
};

// Installs (or replaces) the evaluator of a progression mode key ("coliseum", "fugitive").
void install(std::string_view mode, Evaluator evaluator);
// The evaluator of `mode`, or null when none was installed.
const Evaluator* find(std::string_view mode);
// Forgets every evaluator (tests).
void clear();

}  // namespace velkstra::game::mode_evaluators
