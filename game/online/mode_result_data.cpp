/*
 * Turns result packets into rounds, a combat state and a Fugitif result, checking facts at the
 * point of use. `collect` stores packets and history unchecked in the caller's cache, the one
 * state that outlives a call. `coliseum_combat` then reads a packet through `ColiseumPacket`,
 * counting unknown metrics as 0, and `coliseum_round` records that combat and consults the packet
 * again to turn those zeros back into nulls. Two numberings meet here: seats index the packet's
 * lists, cars index `order`, and `order[car]` is the seat.
 */
#include "game/online/mode_result_data.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/catalog/vehicle_catalog.hpp"
#include "game/coliseum/coliseum_series.hpp"
#include "game/fugitif/useful_distance.hpp"

namespace velkstra::game::mode_result_data {

namespace {

constexpr double MAX_VALUE = 1.0e6;

// The limit also rejects infinities and keeps later casts to int in range. A NaN does not exceed
// it, so the callers' own range comparisons, which are false for NaN, are what turn one away.
std::optional<double> number(const Record& v) {
    const std::optional<double> n = records::as_number(v);
    if (!n || std::fabs(*n) > MAX_VALUE) return std::nullopt;
    return n;
}

bool whole_in(const Record& v, double lo, double hi) {
    const std::optional<double> n = number(v);
    return n && std::trunc(*n) == *n && *n >= lo && *n <= hi;
}

// Each listed key, when present, passes `test`.
template <typename Test>
bool keys_pass(const Record& row, std::initializer_list<const char*> keys, Test test) {
    for (const char* key : keys)
        if (row.contains(key) && !test(row[key])) return false;
    return true;
}

bool non_negative(const Record& v) {
    const std::optional<double> n = number(v);
    return n && *n >= 0.0;
}

bool is_bool(const Record& v) { return v.is_boolean(); }

}  // namespace

// There is no partial repair: one bad key costs the seat its whole row. A passing row is returned
// as it came, with keys not named here left unchecked, and an empty object passes too.
Record clean_fact(const std::string& mode, const Record& row, int seats) {
    if (!row.is_object() || !keys_pass(row, {"won", "draw"}, is_bool)) return Record();
    // Fugitif leaves early, so `seats` and the Coliseum keys play no part in it. Any other mode
    // text falls through to the Coliseum checks.
    if (mode == "fugitif") {
        if (!keys_pass(row, {"seconds", "distance"}, non_negative) ||
            !keys_pass(row, {"defenses"}, [](const Record& v) { return whole_in(v, 0, MAX_VALUE); }))
            return Record();
        return row;
    }
    // With 6 seats, `rank` 6 passes and `rank` 7 drops the row. The `vehicle` bound matters
    // because `coliseum_combat` hands the id to `Combat::setup` as a model.
    if (!keys_pass(row, {"distance", "damage", "survival", "health"}, non_negative) ||
        !keys_pass(row, {"kills", "assists"}, [](const Record& v) { return whole_in(v, 0, MAX_VALUE); }) ||
        !keys_pass(row, {"rank"}, [seats](const Record& v) { return whole_in(v, 1, std::max(1, seats)); }) ||
        !keys_pass(row, {"vehicle"}, [](const Record& v) { return whole_in(v, 0, vehicle_catalog::COUNT - 1); }) ||
        !keys_pass(row, {"health_ratio"}, [](const Record& v) {
            const std::optional<double> n = number(v);
            return n && *n >= 0.0 && *n <= 1.0;
        }))
        return Record();
    // Victims are seats counted from 0, unlike `rank`: with 6 seats the entries run from 0 to 5
    // and the list holds at most 6.
    if (row.contains("victims")) {
        const Record& victims = row["victims"];
        if (!victims.is_array() || static_cast<int>(victims.size()) > seats) return Record();
        for (const Record& v : victims)
            if (!whole_in(v, 0, seats - 1)) return Record();
    }
    return row;
}

Record clean_facts(const std::string& mode, const Record& facts, int seats) {
    Record out = Record::array();
    if (!facts.is_array()) return out;
    // A failing row keeps its place as a null, because the index is the seat: if row 1 of three
    // fails, seat 2 is still found at index 2.
    for (const Record& row : facts) out.push_back(clean_fact(mode, row, seats));
    return out;
}

std::vector<Round> collect(const Record& packet, int number, std::map<int, Record>& cache) {
    const Record history = packet.is_object() && packet.contains("history") && packet["history"].is_array() ? packet["history"]
                                                                                                            : Record::array();
    // The last history entry is taken as round `number`. For round 5 with 3 entries, `first` is 5
    // - 3 + 1 = 3 and the entries become rounds 3, 4 and 5.
    const int first = std::max(1, number - static_cast<int>(history.size()) + 1);
    for (std::size_t k = 0; k < history.size(); ++k) {
        const int round = first + static_cast<int>(k);
        // A cached round may be a full packet with its snapshot, so a facts-only entry must not
        // replace it. The upper bound skips the surplus when the history has more entries than
        // `number`.
        if (round <= number && !cache.count(round)) cache[round] = Record{{"facts", history[k]}};
    }
    // Must follow the loop: the history may just have made a facts-only entry for this same round,
    // and the full packet has to replace it.
    cache[number] = packet;
    std::vector<Round> out;
    // The map iterates in ascending key order, which gives the oldest-first result. Later rounds
    // stay in the cache but are left out.
    for (const auto& [round, held] : cache)
        if (round <= number) out.push_back(Round{round, held});
    return out;
}

namespace {

// The Coliseum metrics a result row shows: the fact's key, and the snapshot array that stands in
// when the fact lacks it.
struct Metric {
    const char* fact;
    const char* snapshot;
    const char* row;  // its key in a round's comparison row
};
// The three keys are not interchangeable: assists fall back to `hud_assists` in the snapshot, and
// survival is shown as `survived` in the row.
constexpr Metric HEALTH{"health", "health", "health"};
constexpr Metric DAMAGE{"damage", "damage", "damage"};
constexpr Metric KILLS{"kills", "kills", "kills"};
constexpr Metric ASSISTS{"assists", "hud_assists", "assists"};
constexpr Metric SURVIVAL{"survival", "survival", "survived"};
constexpr Metric METRICS[] = {HEALTH, DAMAGE, KILLS, ASSISTS, SURVIVAL};

// The facts are cleaned on construction. The snapshot is kept as received, and its entries are
// checked only when read.
struct ColiseumPacket {
    Record facts;
    Record snapshot;

    ColiseumPacket(const Record& packet, int seats)
        : facts(clean_facts("coliseum", records::get_list(packet, "facts"), seats)), snapshot(records::get_record(packet, "snapshot")) {}

    // A seat out of range or a dropped row gives an empty object, so lookups by key simply find
    // nothing.
    Record fact_of(int seat) const {
        return seat >= 0 && seat < static_cast<int>(facts.size()) && facts[static_cast<std::size_t>(seat)].is_object()
                   ? facts[static_cast<std::size_t>(seat)]
                   : Record::object();
    }
    // The seat's value of a metric: the fact's, else the snapshot's entry; none when neither holds it.
    std::optional<double> value(int seat, const Metric& m) const {
        const Record fact = fact_of(seat);
        // No range check is needed here, since `clean_fact` has already held all five metrics to
        // theirs. The snapshot had no such pass, so its entry is checked below.
        if (fact.contains(m.fact)) return records::as_number(fact[m.fact]);
        const Record list = records::get_list(snapshot, m.snapshot);
        const std::optional<double> n =
            seat >= 0 && seat < static_cast<int>(list.size()) ? number(list[static_cast<std::size_t>(seat)]) : std::nullopt;
        return n && *n >= 0.0 ? n : std::nullopt;
    }
};

}  // namespace

// Everything written into the combat is by car, including `winner` and `eliminated`. With `order`
// {2, 0, 1}, a win by seat 2 gives `winner` 0.
Combat coliseum_combat(const Record& packet, const std::vector<int>& order) {
    const int seats = static_cast<int>(order.size());
    const ColiseumPacket in(packet, seats);
    const Record& snapshot = in.snapshot;
    auto fact_of = [&](int seat) { return in.fact_of(seat); };
    std::vector<int> models;
    for (int seat : order) models.push_back(static_cast<int>(records::get_int(fact_of(seat), "vehicle", 0)));
    Combat c;
    c.setup(models);
    c.winner = Combat::DRAW;
    // A metric neither the fact nor the snapshot holds counts 0 here (the round's rows show it empty).
    auto value = [&](int seat, const Metric& m) { return in.value(seat, m).value_or(0.0); };
    double longest = 0.0;
    for (int i = 0; i < seats; ++i) {
        const int seat = order[static_cast<std::size_t>(i)];
        const Record fact = fact_of(seat);
        const auto u = static_cast<std::size_t>(i);
        c.health[u] = value(seat, HEALTH);
        c.dealt[u] = value(seat, DAMAGE);
        c.kills[u] = static_cast<int>(value(seat, KILLS));
        c.assists[u] = static_cast<int>(value(seat, ASSISTS));
        c.survived[u] = value(seat, SURVIVAL);
        const double ratio = records::get_real(fact, "health_ratio", 0.0);
        // Recovers full health from what is left: health 45 at ratio 0.3 gives 150. Without a
        // ratio above 0 the division is skipped and `maximum` keeps the value it had.
        if (ratio > 0.0 && ratio <= 1.0) c.maximum[u] = c.health[u] / ratio;
        if (records::get_bool(fact, "won")) c.winner = i;
        if (c.health[u] <= 0.0) c.eliminated.push_back(i);
        longest = std::max(longest, c.survived[u]);
    }
    c.time = longest;
    // Shortest survival comes first. Equal times go by seat, not car, so the tie does not depend
    // on the local order: if cars 0 and 1 hold seats 2 and 0 and both fell at 40 s, car 1 is
    // listed first.
    std::stable_sort(c.eliminated.begin(), c.eliminated.end(), [&](int a, int b) {
        if (c.survived[static_cast<std::size_t>(a)] != c.survived[static_cast<std::size_t>(b)])
            return c.survived[static_cast<std::size_t>(a)] < c.survived[static_cast<std::size_t>(b)];
        return order[static_cast<std::size_t>(a)] < order[static_cast<std::size_t>(b)];
    });
    const std::string reason = records::get_text(snapshot, "reason");
    // A round rebuilt from history has facts only and so no reason; the number of cars still alive
    // then supplies one.
    if (!reason.empty()) {
        c.finish_reason = reason;
    } else {
        const int alive = static_cast<int>(c.alive().size());
        c.finish_reason = alive > 1 ? "time_limit" : alive == 1 ? "last_survivor" : "double_ko";
    }
    // Replaces the fallback set above: survivals of 80 and 95 give a time of 95, unless the
    // snapshot holds a usable `elapsed`.
    if (const std::optional<double> elapsed = number(snapshot.value("elapsed", Record())); elapsed && *elapsed >= 0.0) c.time = *elapsed;
    return c;
}

Record coliseum_round(const Record& packet, int number, const std::vector<int>& order) {
    const ColiseumPacket in(packet, static_cast<int>(order.size()));
    Record round = ColiseumSeries::round_record(coliseum_combat(packet, order), number);
    // A reference into `round`, so the edits below change the record that is returned.
    Record& rows = round["comparison"]["rows"];
    for (Record& row : rows) {
        const std::int64_t car = records::get_int(row, "slot", -1);
        if (car < 0 || car >= static_cast<std::int64_t>(order.size())) continue;
        const int seat = order[static_cast<std::size_t>(car)];
        // The combat holds 0 for an unknown metric. Blanking it here keeps a reported 0 distinct
        // from a value nobody sent.
        for (const Metric& m : METRICS)
            if (!in.value(seat, m)) row[m.row] = nullptr;
        // Only what the server reported: an unknown health eliminates no one.
        const std::optional<double> health = in.value(seat, HEALTH);
        // The missing health went into the combat as 0, which put the car in its `eliminated`
        // list; the row must not repeat that.
        if (!health) row["eliminated"] = false;
        // A car out of health with no survival time was sorted as if it fell at 0 s, so its place
        // means nothing.
        if (!health || (*health <= 0.0 && !in.value(seat, SURVIVAL))) row["ranked"] = false;
    }
    return round;
}

Record fugitive_result(const Record& packet) {
    // The packet's own result is passed on as it is; only the rebuilt one below goes through the
    // fact checks.
    if (packet.is_object() && packet.contains("result") && packet["result"].is_object()) return packet["result"];
    // Starts as a draw without a winner, which stands unless a fact says `won`.
    Record result{{"variant", "duel"}, {"status", "finished"}, {"winner_slot", -1}, {"draw", true}, {"reason", "elimination"}};
    Record players = Record::array();
    const Record facts = clean_facts("fugitif", records::get_list(packet, "facts"), 2);
    for (std::size_t slot = 0; slot < facts.size(); ++slot) {
        const Record& fact = facts[slot];
        // Skipping a null row does not shift the others. Facts of null and then a winning row give
        // one player with `slot` 1, `winner_slot` 1 and `draw` false.
        if (!fact.is_object()) continue;
        players.push_back(Record{{"slot", slot},
                                 {"survival_seconds", records::get_real(fact, "seconds")},
                                 {"distance_m", records::get_real(fact, "distance")},
                                 {"distance_version", std::string(UsefulDistance::VERSION)},
                                 {"defense", Record{{"effective", records::get_int(fact, "defenses")}}}});
        if (records::get_bool(fact, "won")) {
            result["winner_slot"] = slot;
            result["draw"] = false;
        }
    }
    result["players"] = players;
    return result;
}

}  // namespace velkstra::game::mode_result_data
