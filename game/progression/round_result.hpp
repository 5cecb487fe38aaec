// RoundResult: one round as the ledger writer takes it, typed. The records read its binding
// (whose it is, which mode and event, solo or local room, how it ended, its season binding and
// career stamp) as fields; `facts` is the mode's own record of the round, which only that mode's
// evaluator reads, so the records never include a mode.
//
// The journal keeps a round as its payload record (the facts, with "_exit_status": "abandoned",
// "_season" and "_career" beside them when set); `payload()` writes it and `from_payload` reads
// one back, so a replayed entry reaches the evaluator the same way a live round does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/record.hpp"

namespace velkstra::game {

struct RoundResult {
    enum class Exit { Played, Abandoned };

    std::string profile;           // the pilot it is credited to
    std::string mode;              // progression key: "ramp", "coliseum", "fugitive"
    std::string event_id;          // credited once
    std::string source = "solo";   // "solo" or "local"
    Exit exit = Exit::Played;
    std::optional<Record> season;  // the season binding captured at the round's start
    std::optional<Record> career;  // the career stamp (series, round, completion)
    Record facts = Record::object();

    RoundResult() = default;
    RoundResult(std::string profile, std::string mode, std::string event_id, std::string source = "solo")
        : profile(std::move(profile)), mode(std::move(mode)), event_id(std::move(event_id)), source(std::move(source)) {}

    Record payload() const;
    // Splits a payload into the binding fields and the mode's facts; a payload that is not an
    // object gives empty facts (the evaluator then refuses it).
    static RoundResult from_payload(std::string_view profile, std::string_view mode, std::string_view event_id,
                                    const Record& payload, std::string_view source = "solo");
};

}  // namespace velkstra::game
