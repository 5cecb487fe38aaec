/*
 * Copies a Coliseum round into a plain value, turns that value into a record and back, and writes
 * it into a running match. Field tables drive both directions of the record form, so names and
 * limits are stated once for writing and reading. The usual path is capture and to_record on one
 * side, then from_record and apply on the other. from_record judges the record by itself, while
 * apply checks what only the receiving match can tell, its car count and maximum health, before it
 * changes anything.
 */
#include "game/coliseum/coliseum_snapshot.hpp"

#include <algorithm>
#include <optional>

#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/shield.hpp"
#include "game/match/snapshot_fields.hpp"
#include "game/vehicles/round_boost.hpp"

namespace velkstra::game {

namespace {

namespace fields = snapshot_fields;
using Car = ColiseumSnapshot::Car;

constexpr double SPEED = ColiseumSnapshot::MAX_SPEED;
constexpr double FAR = ColiseumSnapshot::MAX_COORDINATE;
constexpr double ROUND = 1000.0;  // seconds: far beyond a round and its overtime
constexpr fields::PhaseNames PHASES{arena_phase_name, arena_phase_from_name};
constexpr std::string_view FINISH_REASONS[] = {"", "last_survivor", "double_ko", "time_limit"};

// These fields sit at the top level of the record; the COMBAT fields go into the nested "combat"
// record and the CAR fields into each entry of "cars". A field added to a table is both written
// and demanded on reading, so older records without it would no longer be read.
const fields::Field<ColiseumSnapshot> CLOCK[] = {
    fields::phase("phase", &ColiseumSnapshot::phase, PHASES),
    fields::real("countdown", &ColiseumSnapshot::countdown, 0.0, 60.0),
    fields::real("elapsed", &ColiseumSnapshot::elapsed, 0.0, ROUND),
};

// The winner is a slot, -1 for a draw or -2 while the round runs.
const fields::Field<ColiseumSnapshot> COMBAT[] = {
    fields::real("time", &ColiseumSnapshot::time, 0.0, ROUND),
    fields::flag("overtime", &ColiseumSnapshot::overtime),
    fields::whole_to_count("winner", &ColiseumSnapshot::winner, -2, -1),
    fields::text("finish_reason", &ColiseumSnapshot::finish_reason, FINISH_REASONS),
};

// Kills and assists count other cars; shield and boost are checked by their own readers.
const fields::Field<Car> CAR[] = {
    fields::pose("pose", &Car::pose, FAR),
    fields::vector("velocity", &Car::velocity, SPEED),
    fields::vector("spin", &Car::spin, SPEED),
    fields::real("health", &Car::health, 0.0, 1000.0),
    fields::real("dealt", &Car::dealt, 0.0, 1.0e6),
    fields::whole_to_count("kills", &Car::kills, 0, 0),
    fields::whole_to_count("assists", &Car::assists, 0, 0),
    fields::real("survived", &Car::survived, 0.0, ROUND),
    fields::any("shield", &Car::shield),
    fields::any("boost", &Car::boost),
};

}  // namespace

std::string_view arena_phase_name(MatchPhase phase) { return phase == MatchPhase::Idle ? "menu" : phase_name(phase); }

std::optional<MatchPhase> arena_phase_from_name(std::string_view name) {
    if (name == "menu") return MatchPhase::Idle;
    const auto phase = phase_from_name(name);
    // "idle" is refused so that the idle phase has a single spelling, "menu", in records.
    if (!phase || *phase == MatchPhase::Idle) return std::nullopt;
    return phase;
}

Record ColiseumSnapshot::to_record() const {
    Record out = Record::object();
    out["version"] = VERSION;
    fields::write_into(out, *this, CLOCK);
    Record combat = fields::write(*this, COMBAT);
    // Added by hand because it is a list of slots, which from_record also checks by hand. Its
    // order is the order of elimination and must be kept, since Combat::standings reads it
    // backwards.
    combat["eliminated"] = eliminated;
    out["combat"] = std::move(combat);
    Record list = Record::array();
    for (const Car& c : cars) list.push_back(fields::write(c, CAR));
    out["cars"] = std::move(list);
    return out;
}

Result<ColiseumSnapshot> ColiseumSnapshot::from_record(const Record& record) {
    using R = Result<ColiseumSnapshot>;
    if (!record.is_object()) return R::failure("not_an_object");
    // A missing or non-integer version yields no value, which also differs from VERSION and is
    // refused.
    if (records::as_integer(record.value("version", Record())) != VERSION) return R::failure("version");
    ColiseumSnapshot s;
    if (!fields::read(record, s, CLOCK)) return R::failure("clock");

    // The cars are counted before anything else is read from them, because the winner, the
    // eliminated slots and the kill counts are all checked against that count. The limit of 64
    // bounds the work a record can cause.
    if (!record.contains("cars") || !record["cars"].is_array() || record["cars"].size() > 64) return R::failure("cars");
    const int count = static_cast<int>(record["cars"].size());
    const Record combat = record.value("combat", Record());
    // A running round has winner -2 and an empty reason, a decided one has neither. So winner -1
    // with no reason fails, and so does winner -2 with "time_limit".
    if (!fields::read(combat, s, COMBAT, count) || (s.winner == -2) != s.finish_reason.empty()) return R::failure("combat");
    const Record out = combat.value("eliminated", Record());
    if (!out.is_array() || static_cast<int>(out.size()) > count) return R::failure("combat");
    for (const Record& slot : out) {
        const auto n = records::as_integer(slot);
        // Each slot must exist and appear once: with 4 cars, both [2, 2] and [4] are refused.
        if (!n || *n < 0 || *n >= count || std::find(s.eliminated.begin(), s.eliminated.end(), *n) != s.eliminated.end())
            return R::failure("combat");
        s.eliminated.push_back(static_cast<int>(*n));
    }

    // Shield and boost states pass the field table unchecked and are gathered here, because their
    // validators take the states of all cars together with the count.
    Record shields = Record::array();
    Record boosts = Record::array();
    for (const Record& row : record["cars"]) {
        Car c;
        if (!fields::read(row, c, CAR, count)) return R::failure("cars");
        shields.push_back(c.shield);
        boosts.push_back(c.boost);
        s.cars.push_back(std::move(c));
    }
    // This must pass before success is returned, as apply hands these states on without a check of
    // its own.
    if (!Shield::valid_states(shields, count) || !RoundBoost::valid_states(boosts, count)) return R::failure("cars");
    return R::success(std::move(s));
}

ColiseumSnapshot ColiseumSnapshot::capture(const ArenaMatch& match) {
    ColiseumSnapshot s;
    s.phase = match.phase_;
    s.countdown = match.countdown_left_;
    s.elapsed = match.elapsed_seconds_;
    const Combat& combat = match.combat_;
    s.time = combat.time;
    s.overtime = combat.overtime;
    s.winner = combat.winner;
    s.finish_reason = combat.finish_reason;
    s.eliminated = combat.eliminated;
    for (std::size_t i = 0; i < match.cars_list_.size(); ++i) {
        const VehicleBody& body = *match.cars_list_[i];
        Car c;
        c.pose = body.global_transform();
        c.velocity = body.linear_velocity();
        c.spin = body.angular_velocity();
        // Cars beyond the combat's health list keep the defaults of Car, among them 0 health,
        // instead of reading past its end.
        if (i < combat.health.size()) {
            c.health = combat.health[i];
            c.dealt = combat.dealt[i];
            c.kills = combat.kills[i];
            c.assists = combat.assists[i];
            c.survived = combat.survived[i];
            c.shield = combat.shields[i].snapshot();
        }
        c.boost = match.drives[i]->round_boost.snapshot();
        s.cars.push_back(std::move(c));
    }
    return s;
}

Result<bool> ColiseumSnapshot::apply(ArenaMatch& match) const {
    // Both sizes must match, since the loops below index the match's cars and the combat's lists
    // by the same slot.
    if (cars.size() != match.cars_list_.size() || static_cast<int>(cars.size()) != match.combat_.count())
        return Result<bool>::failure("car_count");
    // All cars are compared before the first write, so a refusal at the last car leaves no
    // half-applied round. The small tolerance absorbs rounding in a full health value.
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (cars[i].health > match.combat_.maximum[i] + 1e-9) return Result<bool>::failure("health");
    match.phase_ = phase;
    match.countdown_left_ = countdown;
    match.elapsed_seconds_ = elapsed;
    Combat& combat = match.combat_;
    combat.time = time;
    combat.overtime = overtime;
    combat.winner = winner;
    combat.finish_reason = finish_reason;
    combat.eliminated = eliminated;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const Car& c = cars[i];
        VehicleBody& body = *match.cars_list_[i];
        body.set_global_transform(c.pose);
        body.set_linear_velocity(c.velocity);
        body.set_angular_velocity(c.spin);
        // Outside the racing phase the bodies are held still, whatever velocity the snapshot gives
        // them.
        body.set_freeze_enabled(phase != MatchPhase::Racing);
        // A guest sees an elimination when a snapshot first shows the car at 0 health.
        if (!match.setup_.authoritative && combat.health[i] > 0.0 && !(c.health > 0.0)) {
            match.show_car_out(static_cast<int>(i));
            body.hide();
        }
        // Must come after the elimination test above, which compares the old health with the new.
        // Written earlier, the two would be equal and no guest would see a car go out.
        combat.health[i] = c.health;
        combat.dealt[i] = c.dealt;
        combat.kills[i] = c.kills;
        combat.assists[i] = c.assists;
        combat.survived[i] = c.survived;
        combat.shields[i].accept(c.shield);
        match.drives[i]->round_boost.accept(c.boost);
        // These follow the velocities just given to the body, so the match does not go on with
        // motion from before the snapshot.
        match.previous_[i] = c.velocity;
        match.combat_angular_[i] = c.spin;
    }
    return Result<bool>::success(true);
}

}  // namespace velkstra::game
