/*
 * Turns a King match state, a Coliseum combat or a Fugitive result record into round records of
 * one shape, then folds such rounds into series rows per seat. The builders write null where a
 * metric has no usable number, and the summing code passes that null on instead of counting it as
 * 0. King and Coliseum series rows get shared ranks for ties, while Fugitive series rows stay
 * unranked. The last King round also carries the match's own totals, which `totals` puts in place
 * of its sums, so it needs the rounds complete and in order.
 */
#include "game/results/participant_results.hpp"

#include <algorithm>
#include <cmath>

#include "game/coliseum/combat.hpp"
#include "game/core/numbers.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/round/match_state.hpp"

namespace velkstra::game::participant_results {

const std::vector<std::string> KING_METRICS = {"attempts", "boardings", "useful_boardings", "defenses",
                                               "occupied", "best_hold", "collisions", "distance"};

namespace {

// Series rows hold just these keys. `useful_boardings`, `best_hold` and `distance` are in
// KING_METRICS but not here, so a King series row has no such field. The summed `points` and
// `wins` are replaced when official totals exist.
const std::vector<std::string> RAMP_SUMS = {"points", "wins", "attempts", "boardings", "defenses", "occupied", "collisions"};
const std::vector<std::string> COLISEUM_SUMS = {"wins", "damage", "eliminations", "assists"};
const std::vector<std::string> FUGITIVE_SUMS = {"wins", "draws", "escapes", "distance", "defenses"};

// A finite number of `r[key]`, else null: a missing metric stays missing.
Record metric(const Record& r, std::string_view key) {
    if (!r.is_object()) return nullptr;
    const auto it = r.find(key);
    if (it == r.end()) return nullptr;
    const std::optional<double> v = numbers::finite(*it);
    return v ? Record(*v) : Record(nullptr);
}

// The value used to compare rows: a missing or null key counts as 0.
double compared(const Record& row, const std::string& key) {
    const Record v = metric(row, key);
    return v.is_number() ? v.get<double>() : 0.0;
}

// A row without a slot reads as seat 0, so it would be grouped and ordered with that seat.
int slot_of(const Record& row) { return static_cast<int>(numbers::int_or(row.value("slot", Record(0)), 0)); }

// Inserts every row of `rows`, in order, before the first row of the result it must precede.
// Stable, and sound for a "before" built on tolerant equality.
template <typename Before>
Record insertion_sorted(const Record& rows, Before before) {
    std::vector<Record> sorted;
    if (rows.is_array()) {
        for (const Record& row : rows) {
            // The scan passes rows that the new one does not strictly beat, so a tie lands after
            // the earlier row and keeps the input order.
            auto at = sorted.begin();
            while (at != sorted.end() && !before(row, *at)) ++at;
            sorted.insert(at, row);
        }
    }
    // The result is an array even when `rows` is not one, so callers can take its size and index
    // it without a check.
    Record out = Record::array();
    for (Record& r : sorted) out.push_back(std::move(r));
    return out;
}

// `whole` yields an optional, and an empty optional equals no int, so entries that are not whole
// numbers never match.
bool contains(const Record& list, int value) {
    if (!list.is_array()) return false;
    for (const Record& v : list)
        if (numbers::whole(v) == value) return true;
    return false;
}

// Returns a reference to a list with static lifetime. An unknown mode gets the empty `none`, which
// makes the summing loop in `totals` do nothing.
const std::vector<std::string>& summed_keys(std::string_view mode) {
    static const std::vector<std::string> none;
    if (mode == KING) return RAMP_SUMS;
    if (mode == COLISEUM) return COLISEUM_SUMS;
    if (mode == FUGITIVE) return FUGITIVE_SUMS;
    return none;
}

Record optional_number(std::optional<double> v) { return v ? Record(*v) : Record(nullptr); }

}  // namespace

bool equal(double a, double b) {
    // Needed for two equal infinities: their difference is NaN, which would fail the tolerance
    // test below.
    if (a == b) return true;
    // The tolerance grows with the larger value but does not fall under 0.00001. Near 100 it is
    // about 0.001, so 100 and 100.0005 are equal while 100 and 100.002 are not.
    const double tolerance = std::max(0.00001, 0.00001 * std::max(std::abs(a), std::abs(b)));
    return std::abs(a - b) < tolerance;
}

// With one key and values 7, 10, 10 for slots 0, 1, 2, the order becomes slots 1, 2, 0 with ranks
// 1, 1, 3. The slot settles the order inside a tie but does not split the rank.
Record rank_by(const Record& rows, const std::vector<std::string>& keys) {
    auto same = [&](const Record& a, const Record& b) {
        for (const std::string& k : keys)
            if (!equal(compared(a, k), compared(b, k))) return false;
        return true;
    };
    Record ranked = insertion_sorted(rows, [&](const Record& a, const Record& b) {
        for (const std::string& k : keys) {
            const double x = compared(a, k), y = compared(b, k);
            if (!equal(x, y)) return x > y;
        }
        return slot_of(a) < slot_of(b);
    });
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        // A row is compared with its direct neighbour and copies that rank, so a chain of
        // near-equal rows shares one rank. The sort must come first, because it puts tied rows
        // side by side.
        const bool tied = i > 0 && same(ranked[i], ranked[i - 1]);
        ranked[i]["rank"] = tied ? ranked[i - 1]["rank"] : Record(static_cast<int>(i) + 1);
    }
    return ranked;
}

Record king(const MatchState& match, int count) {
    Record rounds = Record::array();
    const Record& history = match.history;
    if (!history.is_array()) return rounds;
    // History entries beyond `round_number` are left out: five entries with a round number of 3
    // give three rounds. A negative number is raised to 0 before the cast, which would otherwise
    // wrap to a huge size.
    const std::size_t played = std::min<std::size_t>(history.size(), static_cast<std::size_t>(std::max(0, match.round_number)));
    for (std::size_t i = 0; i < played; ++i) {
        const Record& entry = history[i];
        const Record scores = records::get_list(entry, "scores");
        // A winners list decides the wins by itself, so an empty list means nobody won. The
        // `victory` value of a score counts only when there is no such list.
        const bool listed = entry.is_object() && entry.contains("winners") && entry["winners"].is_array();
        Record rows = Record::array();
        // The position in `scores` is the seat number, so a short list gives fewer rows and not
        // rows with empty scores.
        const std::size_t seats = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, count)), scores.size());
        for (std::size_t slot = 0; slot < seats; ++slot) {
            const Record& score = scores[slot];
            const Record telemetry = records::get_record(score, "telemetry");
            const Record victory = metric(score, "victory");
            const bool won = listed ? contains(entry["winners"], static_cast<int>(slot))
                                    : victory.is_number() && victory.get<double>() > 0.0;
            Record row{{"slot", static_cast<int>(slot)}, {"rank", nullptr}, {"state", "resolved"}, {"wins", won ? 1 : 0},
                       {"points", metric(score, "total")}};
            // Writes each key even when the telemetry lacks it. The null then makes the series sum
            // null too.
            for (const std::string& key : KING_METRICS) row[key] = metric(telemetry, key);
            rows.push_back(std::move(row));
        }
        rounds.push_back(Record{{"number", static_cast<int>(i) + 1}, {"rows", rank_by(rows, {"points", "wins"})}, {"resolved", true}});
    }
    // `totals` looks for these figures on the last round of the list it is given. A list cut
    // before that round falls back to the summed points and wins.
    if (!rounds.empty()) {
        Record official = Record::array();
        const std::size_t seats = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, count)), match.scores.size());
        for (std::size_t slot = 0; slot < seats; ++slot) {
            // A score that is not finite becomes 0 here, since `metric` would otherwise turn it
            // into null when `totals` copies it over the sum.
            const double points = std::isfinite(match.scores[slot]) ? match.scores[slot] : 0.0;
            const int wins = slot < match.victories.size() ? match.victories[slot] : 0;
            official.push_back(Record{{"slot", static_cast<int>(slot)}, {"points", points}, {"wins", wins}});
        }
        rounds.back()["official_totals"] = official;
    }
    return rounds;
}

Record coliseum(const Combat& combat, int number) {
    const bool over = combat.winner != Combat::RUNNING;
    const std::vector<int> order = combat.standings();
    // Bounds-checked lookup: a slot outside the list gives the type's default value, such as 0, so
    // the per-seat lists may be shorter than the standings.
    auto value = [](const auto& list, int slot) {
        using T = typename std::decay_t<decltype(list)>::value_type;
        return slot >= 0 && slot < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(slot)] : T{};
    };
    Record rows = Record::array();
    for (std::size_t p = 0; p < order.size(); ++p) {
        const int s = order[p];
        // The rank is the position in the standings, unless the tie test below copies the rank of
        // the row before. A tie for second place gives 1, 2, 2, 4.
        Record rank = over ? Record(static_cast<int>(p) + 1) : Record(nullptr);
        if (over && p > 0) {
            const int prev = order[p - 1];
            const bool both_alive = combat.is_alive(s) && combat.is_alive(prev);
            const bool both_out = !combat.is_alive(s) && !combat.is_alive(prev);
            // What counts as a tie depends on how the fight ended: equal time scores for two
            // living seats at the time limit, two seats marked as drawn in a double knockout, or
            // two eliminated seats whose survival times match within the tolerance.
            const bool tied = (combat.finish_reason == "time_limit" && both_alive && combat.time_score(s) == combat.time_score(prev)) ||
                              (combat.finish_reason == "double_ko" && combat.is_draw(s) && combat.is_draw(prev)) ||
                              (both_out && equal(value(combat.survived, s), value(combat.survived, prev)));
            // Each pass adds exactly one row, so the last row is the one for `prev`.
            if (tied) rank = rows.back()["rank"];
        }
        // Kept unclamped for the state test, which puts elimination ahead of the end of the fight.
        // The row itself shows no less than 0.
        const double health = value(combat.health, s);
        rows.push_back(Record{{"slot", s},
                              {"rank", rank},
                              {"state", health <= 0.0 ? "eliminated" : over ? "resolved" : "playing"},
                              {"wins", combat.winner == s ? 1 : 0},
                              {"damage", value(combat.dealt, s)},
                              {"eliminations", value(combat.kills, s)},
                              {"assists", value(combat.assists, s)},
                              {"health", std::max(0.0, health)},
                              {"survival", value(combat.survived, s)}});
    }
    return Record{{"number", number}, {"rows", rows}, {"resolved", over}};
}

Record fugitive(const Record& result, int number) {
    const std::string variant = records::get_text(result, "variant", "solo");
    const bool finished = records::get_text(result, "status") == "finished";
    const bool duel = variant == "duel";
    const bool draw = records::get_bool(result, "draw");
    const std::int64_t winner = records::get_int(result, "winner_slot", -1);
    const std::int64_t abandoned = records::get_int(result, "abandoned_slot", -1);
    const std::string reason = records::get_text(result, "reason");
    Record rows = Record::array();
    for (const Record& player : records::get_list(result, "players")) {
        if (!player.is_object()) continue;
        const std::optional<std::int64_t> slot = numbers::whole(player.value("slot", Record()));
        // Entries without a whole slot from 0 to 64 are dropped. This also keeps the later cast to
        // int in range.
        if (!slot || *slot < 0 || *slot > 64) continue;
        const bool won = finished && duel && winner == *slot && !draw;
        // An escape needs a finished round outside duel mode that ran to the time limit with this
        // player alive.
        const bool escaped = finished && !duel && reason == "time_limit" && records::get_bool(player, "alive");
        // The first match decides, so the abandoned and interrupted states are reached only when
        // the round is neither finished nor a draw.
        const char* state = escaped ? "escape" : won ? "won" : draw ? "draw" : finished ? "captured"
                          : abandoned == *slot ? "abandoned" : "interrupted";
        Record rank = nullptr;
        // In a finished duel a draw ranks both sides 1, and otherwise the winner gets 1 and the
        // other 2. Other rounds keep a null rank.
        if (finished && duel) rank = (won || draw) ? 1 : 2;
        // A distance recorded under another version tag is shown as null, so it cannot be added to
        // distances measured in the current way.
        const bool current = records::get_text(player, "distance_version") == player_statistics::USEFUL_DISTANCE_VERSION;
        rows.push_back(Record{{"slot", static_cast<int>(*slot)},
                              {"rank", rank},
                              {"state", state},
                              {"wins", won ? 1 : 0},
                              {"draws", finished && draw ? 1 : 0},
                              {"escapes", escaped ? 1 : 0},
                              {"distance", current ? metric(player, "distance_m") : Record(nullptr)},
                              {"survival", metric(player, "survival_seconds")},
                              {"defenses", metric(records::get_record(player, "defense"), "effective")}});
    }
    if (finished && duel && !draw)
        rows = insertion_sorted(rows, [](const Record& a, const Record& b) {
            return numbers::int_or(a["rank"], 9) < numbers::int_or(b["rank"], 9);
        });
    return Record{{"number", number}, {"rows", rows}, {"resolved", finished}};
}

std::optional<double> sum_metric(const Record& rows, std::string_view key) {
    if (!rows.is_array() || rows.empty()) return std::nullopt;
    double sum = 0.0;
    for (const Record& row : rows) {
        const Record v = metric(row, key);
        // One missing value voids the sum, so a partial figure does not pass for a total: 120,
        // null, 80 gives none and not 200.
        if (!v.is_number()) return std::nullopt;
        sum += v.get<double>();
    }
    return sum;
}

Record totals(std::string_view mode, const Record& rounds) {
    // `slots[i]` and `grouped[i]` belong together and must grow in step. Seats keep the order in
    // which they first appear in the rounds.
    std::vector<int> slots;
    std::vector<Record> grouped;
    if (rounds.is_array()) {
        for (const Record& round : rounds) {
            for (const Record& row : records::get_list(round, "rows")) {
                if (!row.is_object()) continue;
                const int slot = slot_of(row);
                auto it = std::find(slots.begin(), slots.end(), slot);
                if (it == slots.end()) {
                    slots.push_back(slot);
                    grouped.push_back(Record::array());
                    // `push_back` may reallocate `slots`, so the iterator has to be taken again
                    // before it is used as an index.
                    it = slots.end() - 1;
                }
                grouped[static_cast<std::size_t>(it - slots.begin())].push_back(row);
            }
        }
    }
    Record rows = Record::array();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // `rounds` counts the rows found for this seat, so it can be lower than the number of
        // rounds when the seat is absent from some.
        Record row{{"slot", slots[i]}, {"state", "series"}, {"rank", nullptr}, {"rounds", static_cast<int>(grouped[i].size())}};
        for (const std::string& key : summed_keys(mode)) row[key] = optional_number(sum_metric(grouped[i], key));
        rows.push_back(std::move(row));
    }
    if (mode == KING) {
        const Record last = rounds.is_array() && !rounds.empty() ? rounds.back() : Record::object();
        for (const Record& official : records::get_list(last, "official_totals")) {
            const int slot = slot_of(official);
            // Seats without an official entry keep their sums. The ranking has to wait until after
            // this loop, because it sorts on the two replaced fields.
            for (Record& row : rows)
                if (slot_of(row) == slot) {
                    row["points"] = metric(official, "points");
                    row["wins"] = metric(official, "wins");
                }
        }
        return rank_by(rows, {"points", "wins"});
    }
    if (mode == COLISEUM) rank_coliseum_totals(rows);
    return rows;
}

void rank_coliseum_totals(Record& rows) {
    if (!rows.is_array()) return;
    // Checks the whole list before touching it, so a missing figure is not ranked as if it were 0.
    for (const Record& row : rows)
        for (const char* key : {"wins", "eliminations", "damage"})
            if (!metric(row, key).is_number()) return;
    // Whole numbers compared in the order wins, eliminations, damage. Damage of 12.341 and 12.344
    // both become 1234 and tie, while 12.346 becomes 1235 and ranks higher.
    auto score = [](const Record& row) {
        return std::array<long long, 3>{static_cast<long long>(compared(row, "wins")),
                                        static_cast<long long>(compared(row, "eliminations")),
                                        static_cast<long long>(std::llround(compared(row, "damage") * 100.0))};
    };
    rows = insertion_sorted(rows, [&](const Record& a, const Record& b) {
        const auto x = score(a), y = score(b);
        if (x == y) return slot_of(a) < slot_of(b);
        return x > y;
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool tied = i > 0 && score(rows[i]) == score(rows[i - 1]);
        rows[i]["rank"] = tied ? rows[i - 1]["rank"] : Record(static_cast<int>(i) + 1);
    }
}

}  // namespace velkstra::game::participant_results
