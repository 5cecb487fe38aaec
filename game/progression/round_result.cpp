/*
 * Converts a round between its typed form and the one record the journal keeps; both directions
 * use the same three reserved keys, so a change to one needs its match in the other.
 */
#include "game/progression/round_result.hpp"

namespace velkstra::game {

namespace {

constexpr const char* EXIT_KEY = "_exit_status";
constexpr const char* SEASON_KEY = "_season";
constexpr const char* CAREER_KEY = "_career";

}  // namespace

Record RoundResult::payload() const {
    Record out = facts.is_object() ? facts : Record::object();
    // Reserved keys are written over the copied facts, so a field that is set replaces a fact of
    // the same name.
    if (exit == Exit::Abandoned) out[EXIT_KEY] = "abandoned";
    if (season) out[SEASON_KEY] = *season;
    if (career) out[CAREER_KEY] = *career;
    return out;
}

RoundResult RoundResult::from_payload(std::string_view profile, std::string_view mode, std::string_view event_id,
                                      const Record& payload, std::string_view source) {
    RoundResult r{std::string(profile), std::string(mode), std::string(event_id), std::string(source)};
    if (!payload.is_object()) return r;
    r.facts = payload;
    if (r.facts.contains(EXIT_KEY)) {
        // Only the abandoned mark is an exit; any other value stays a fact, as it was written.
        if (r.facts[EXIT_KEY] == "abandoned") {
            r.exit = Exit::Abandoned;
            r.facts.erase(EXIT_KEY);
        }
    }
    // Each binding key is erased once read; left in the facts, it would be written back even after
    // the field was cleared.
    if (r.facts.contains(SEASON_KEY)) {
        r.season = r.facts[SEASON_KEY];
        r.facts.erase(SEASON_KEY);
    }
    if (r.facts.contains(CAREER_KEY)) {
        r.career = r.facts[CAREER_KEY];
        r.facts.erase(CAREER_KEY);
    }
    return r;
}

}  // namespace velkstra::game
