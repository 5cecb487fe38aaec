// Checking a match state received from the host before it replaces the guest's own. The record
// is the form of MatchState::to_record; its rows are rebuilt key by key, so nothing unknown or
// malformed travels further.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "game/round/match_state.hpp"

namespace velkstra::game {

namespace {

// Upper bound for a slot's match score as well as for the real-valued telemetry.
constexpr double MAX_POINTS = 1000000.0;
// The finish reasons a history entry may carry. A reason that the round score can give but this
// list lacks makes restore() refuse the whole record, so the two have to change together.
const char* const REASONS[] = {"hold", "timeout", "overtime_fall", "overtime_timeout"};
// How a telemetry value is checked: Real is a number from 0 to MAX_POINTS, Count a whole number
// from 0 to 1000000, Flag strictly a boolean.
enum class Kind { Real, Count, Flag };
struct TelemetryKey {
    const char* key;
    Kind kind;
};
// In the order the match state writes them.
const TelemetryKey TELEMETRY[] = {
    {"occupied", Kind::Real},   {"distance", Kind::Real},  {"defenses", Kind::Count},   {"returns", Kind::Count},
    {"speed_ratio", Kind::Real}, {"speed_kmh", Kind::Real}, {"overtime", Kind::Flag},    {"reverse", Kind::Flag},
    {"attempts", Kind::Count},  {"boardings", Kind::Count}, {"useful_boardings", Kind::Count},
    {"collisions", Kind::Count}, {"best_hold", Kind::Real}};

// A number with both bounds inclusive. A missing key, a non-object and a boolean all give nullopt,
// so true never passes as 1.
std::optional<double> finite(const Record& r, const char* key, double lo, double hi) {
    if (!r.is_object() || !r.contains(key) || r.at(key).is_boolean()) return std::nullopt;
    const auto v = records::as_number(r.at(key));
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return v;
}

// Whole numbers from lo to hi; BAD for anything else (a plain int: optional<int> trips GCC's
// maybe-uninitialized analysis here).
constexpr int BAD = std::numeric_limits<int>::min();

// BAD cannot be mistaken for a value, because the lowest bound used in this code is -1.
int whole(const Record& v, int lo, int hi) {
    if (v.is_boolean()) return BAD;
    const auto i = records::as_integer(v);
    if (!i || *i < lo || *i > hi) return BAD;
    return static_cast<int>(*i);
}

// A missing key and a bad value both come back as BAD, so callers need a single test.
int whole_field(const Record& r, const char* key, int lo, int hi) {
    return r.is_object() && r.contains(key) ? whole(r.at(key), lo, hi) : BAD;
}

// The limit counts bytes. Longer text is refused, not cut short.
std::optional<std::string> text(const Record& r, const char* key, std::size_t max_size) {
    if (!r.is_object() || !r.contains(key) || !r.at(key).is_string()) return std::nullopt;
    const std::string& s = r.at(key).get_ref<const std::string&>();
    if (s.size() > max_size) return std::nullopt;
    return s;
}

// Distinct slots in increasing order.
std::optional<std::vector<int>> slot_list(const Record& v, int slots) {
    if (!v.is_array() || v.size() > static_cast<std::size_t>(slots)) return std::nullopt;
    std::vector<int> out;
    for (const Record& e : v) {
        const int s = whole(e, 0, slots - 1);
        // With four slots {1, 3} passes, while {3, 1} and {1, 1} fail on the comparison with the
        // last slot taken. The empty test comes first because back() needs an element.
        if (s == BAD || (!out.empty() && s <= out.back())) return std::nullopt;
        out.push_back(s);
    }
    return out;
}

// Unknown keys in a row are dropped without complaint, but a missing or malformed known key
// refuses the row. A new telemetry key must therefore be added to TELEMETRY, or it is lost on the
// way to the guest.
std::optional<Record> clean_row(const Record& row) {
    if (!row.is_object()) return std::nullopt;
    // An absent entry becomes a null record, which the object test then refuses. Binding the
    // temporary to a const reference keeps it alive to the end of the function.
    const Record& t = row.contains("telemetry") ? row.at("telemetry") : Record();
    if (!t.is_object()) return std::nullopt;
    Record telemetry = Record::object();
    for (const TelemetryKey& k : TELEMETRY) {
        if (k.kind == Kind::Flag) {
            if (!t.contains(k.key) || !t.at(k.key).is_boolean()) return std::nullopt;
            telemetry[k.key] = t.at(k.key);
        } else if (k.kind == Kind::Count) {
            const int v = whole_field(t, k.key, 0, 1000000);
            if (v == BAD) return std::nullopt;
            telemetry[k.key] = v;
        } else {
            const auto v = finite(t, k.key, 0.0, MAX_POINTS);
            if (!v) return std::nullopt;
            telemetry[k.key] = *v;
        }
    }
    // The size is tested before the loop, so an oversized list is refused without its entries
    // being read.
    if (!row.contains("bonuses") || !row.at("bonuses").is_array() || row.at("bonuses").size() > 5) return std::nullopt;
    Record bonuses = Record::array();
    for (const Record& b : row.at("bonuses")) {
        const auto kind = text(b, "kind", 64), metric = text(b, "metric", 64);
        const auto points = finite(b, "points", 0.0, 4.0);
        if (!kind || !metric || !points || !b.contains("shared") || !b.at("shared").is_boolean()) return std::nullopt;
        bonuses.push_back({{"kind", *kind}, {"points", *points}, {"metric", *metric}, {"shared", b.at("shared")}});
    }
    const auto hold = finite(row, "hold", 0.0, 5.0), bonus = finite(row, "bonus", 0.0, 10.0),
               earned = finite(row, "earned", 0.0, 10.0), total = finite(row, "total", 0.0, 30.0);
    // The range check alone would let values between the two ends through; the test below leaves
    // only 0 and VICTORY_POINTS, the two values close_round writes.
    const int victory = whole_field(row, "victory", 0, RoundScore::VICTORY_POINTS);
    if (!hold || !bonus || !earned || !total || (victory != 0 && victory != RoundScore::VICTORY_POINTS))
        return std::nullopt;
    return Record{{"telemetry", telemetry}, {"bonuses", bonuses}, {"hold", *hold}, {"bonus", *bonus},
                  {"earned", *earned}, {"victory", victory}, {"total", *total}};
}

// Demands exactly one row per slot, and a single bad row refuses the whole list.
std::optional<Record> clean_rows(const Record& v, std::size_t slots) {
    if (!v.is_array() || v.size() != slots) return std::nullopt;
    Record rows = Record::array();
    for (const Record& row : v) {
        auto clean = clean_row(row);
        if (!clean) return std::nullopt;
        rows.push_back(std::move(*clean));
    }
    return rows;
}

}  // namespace

// Works in two stages: everything is read into locals, then all fields are assigned together. Each
// refusal lies in the first stage, which is what keeps the old state whole. The slot count comes
// from scores, so that list is checked before whatever refers to slots.
MatchState::Restored MatchState::restore(const Record& r) {
    auto refuse = [](const char* reason) { return Restored{false, reason}; };
    if (!r.is_object()) return refuse("invalid_match_state");
    const auto phase_text = text(r, "phase", 16);
    const std::optional<MatchPhase> read_phase = phase_text ? phase_from_name(*phase_text) : std::nullopt;
    if (!read_phase) return refuse("invalid_phase");
    const int target = whole_field(r, "target_wins", 1, 5);
    const int round = whole_field(r, "round_number", 1, 5);
    // The current round may equal the target but not pass it: round 3 of 3 is accepted, round 4 of
    // 3 is not.
    if (target == BAD || round == BAD || round > target) return refuse("invalid_rounds");

    const Record& s = r.contains("scores") ? r.at("scores") : Record();
    const Record& v = r.contains("victories") ? r.at("victories") : Record();
    if (!s.is_array() || !v.is_array() || s.size() != v.size() || s.size() > 6) return refuse("invalid_scores");
    const bool idle = *read_phase == MatchPhase::Idle;
    // Only an idle match may have no slots, as a MatchState is before start(); other phases need
    // at least one.
    if (s.empty() && !idle) return refuse("invalid_scores");
    const int slots = static_cast<int>(s.size());
    std::vector<double> new_scores;
    std::vector<int> new_victories;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto points = s[i].is_boolean() ? std::nullopt : records::as_number(s[i]);
        const int wins = whole(v[i], 0, 5);
        if (!points || *points < 0.0 || *points > MAX_POINTS || wins == BAD) return refuse("invalid_scores");
        new_scores.push_back(*points);
        new_victories.push_back(wins);
    }

    // With no slots the upper bound is -1 too, so an idle record can only say that there is no
    // winner.
    const int winner = whole_field(r, "round_winner", -1, slots - 1);
    const int champ = whole_field(r, "champion", -1, slots - 1);
    const auto winners = r.contains("round_winners") ? slot_list(r.at("round_winners"), slots) : std::nullopt;
    const auto champs = r.contains("champions") ? slot_list(r.at("champions"), slots) : std::nullopt;
    if (winner == BAD || champ == BAD || !winners || !champs) return refuse("invalid_slots");
    // The single winner and champion must follow from their lists, as close_round and
    // choose_champions derive them: {2} requires 2, while {0, 2} or an empty list requires -1.
    if (winner != (winners->size() == 1 ? winners->front() : -1) || champ != (champs->size() == 1 ? champs->front() : -1))
        return refuse("invalid_slots");

    const Record& last = r.contains("last_round") ? r.at("last_round") : Record();
    // An empty list is valid because start() leaves one until the first round closes. Otherwise
    // there must be a row for each slot.
    std::optional<Record> new_last = last.is_array() && last.empty() ? Record::array() : clean_rows(last, new_scores.size());
    if (!new_last) return refuse("invalid_round_rows");

    const Record& h = r.contains("history") ? r.at("history") : Record();
    // Each closed round adds one entry, so there can be no more entries than rounds in the match.
    if (!h.is_array() || h.size() > static_cast<std::size_t>(target)) return refuse("invalid_history");
    Record new_history = Record::array();
    for (const Record& entry : h) {
        // The object test guards contains() and at(), since an entry may be of any type; text()
        // and finite() make that test themselves.
        const auto entry_winners = entry.is_object() && entry.contains("winners") ? slot_list(entry.at("winners"), slots) : std::nullopt;
        const auto rows = entry.is_object() && entry.contains("scores") ? clean_rows(entry.at("scores"), new_scores.size()) : std::nullopt;
        const auto reason = text(entry, "reason", 32);
        const auto seconds = finite(entry, "seconds", 0.0, 120.0);
        if (!entry_winners || !rows || !reason || !seconds ||
            std::none_of(std::begin(REASONS), std::end(REASONS), [&](const char* x) { return *reason == x; }))
            return refuse("invalid_history");
        Record w = Record::array();
        for (int x : *entry_winners) w.push_back(x);
        new_history.push_back({{"winners", w}, {"scores", *rows}, {"reason", *reason}, {"seconds", *seconds}});
    }

    // No refusal may be added from here on, or a fault would leave the match half replaced.
    phase = *read_phase;
    target_wins = target;
    round_number = round;
    scores = std::move(new_scores);
    victories = std::move(new_victories);
    round_winner = winner;
    champion = champ;
    round_winners = *winners;
    champions = *champs;
    last_round = std::move(*new_last);
    history = std::move(new_history);
    return {true, ""};
}

}  // namespace velkstra::game
