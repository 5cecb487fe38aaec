#include "game/coliseum/coliseum_snapshot.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/shield.hpp"
#include "game/match/snapshot_fields.hpp"
#include "game/vehicles/round_boost.hpp"

namespace velkstra::game {

namespace {

using snapshot_fields::pose_record;
using snapshot_fields::numbers;
using snapshot_fields::real;
using snapshot_fields::vector_record;
using snapshot_fields::whole;

}  // namespace

std::string_view arena_phase_name(MatchPhase phase) { return phase == MatchPhase::Idle ? "menu" : phase_name(phase); }

std::optional<MatchPhase> arena_phase_from_name(std::string_view name) {
    if (name == "menu") return MatchPhase::Idle;
    const auto phase = phase_from_name(name);
    if (!phase || *phase == MatchPhase::Idle) return std::nullopt;
    return phase;
}

Record ColiseumSnapshot::to_record() const {
    Record list = Record::array();
    for (const Car& c : cars) {
        list.push_back({{"pose", pose_record(c.pose)},
                        {"velocity", vector_record(c.velocity)},
                        {"spin", vector_record(c.spin)},
                        {"health", c.health},
                        {"dealt", c.dealt},
                        {"kills", c.kills},
                        {"assists", c.assists},
                        {"survived", c.survived},
                        {"shield", c.shield},
                        {"boost", c.boost}});
    }
    return {{"version", VERSION},
            {"phase", std::string(arena_phase_name(phase))},
            {"countdown", countdown},
            {"elapsed", elapsed},
            {"combat",
             {{"time", time}, {"overtime", overtime}, {"winner", winner}, {"finish_reason", finish_reason}, {"eliminated", eliminated}}},
            {"cars", list}};
}

Result<ColiseumSnapshot> ColiseumSnapshot::from_record(const Record& record) {
    using R = Result<ColiseumSnapshot>;
    if (!record.is_object()) return R::failure("not_an_object");
    if (whole(record, "version", VERSION, VERSION) != VERSION) return R::failure("version");
    ColiseumSnapshot s;
    const auto countdown = real(record, "countdown", 0.0, 60.0);
    const auto elapsed = real(record, "elapsed", 0.0, 1000.0);
    const Record name = record.value("phase", Record());
    const auto phase = name.is_string() ? arena_phase_from_name(name.get<std::string>()) : std::nullopt;
    if (!countdown || !elapsed || !phase) return R::failure("clock");
    s.countdown = *countdown;
    s.elapsed = *elapsed;
    s.phase = *phase;

    if (!record.contains("cars") || !record["cars"].is_array() || record["cars"].size() > 64) return R::failure("cars");
    const int count = static_cast<int>(record["cars"].size());
    const Record combat = record.value("combat", Record());
    const auto time = real(combat, "time", 0.0, 1000.0);
    const auto winner = whole(combat, "winner", -2, count - 1);
    const Record reason = combat.is_object() ? combat.value("finish_reason", Record()) : Record();
    const bool reason_ok = reason == "" || reason == "last_survivor" || reason == "double_ko" || reason == "time_limit";
    const bool overtime_ok = combat.is_object() && combat.contains("overtime") && combat["overtime"].is_boolean();
    if (!time || !winner || !reason_ok || !overtime_ok || (*winner == -2) != (reason == "")) return R::failure("combat");
    s.time = *time;
    s.winner = static_cast<int>(*winner);
    s.finish_reason = reason.get<std::string>();
    s.overtime = combat["overtime"].get<bool>();
    const Record out = combat.value("eliminated", Record());
    if (!out.is_array() || static_cast<int>(out.size()) > count) return R::failure("combat");
    for (const Record& slot : out) {
        const auto n = records::as_integer(slot);
        if (!n || *n < 0 || *n >= count || std::find(s.eliminated.begin(), s.eliminated.end(), *n) != s.eliminated.end())
            return R::failure("combat");
        s.eliminated.push_back(static_cast<int>(*n));
    }

    Record shields = Record::array();
    Record boosts = Record::array();
    for (const Record& row : record["cars"]) {
        Car c;
        float pose[12] = {}, velocity[3] = {}, spin[3] = {};
        if (!numbers(row, "pose", 12, MAX_COORDINATE, pose) || !numbers(row, "velocity", 3, MAX_SPEED, velocity) ||
            !numbers(row, "spin", 3, MAX_SPEED, spin))
            return R::failure("cars");
        for (int i = 0; i < 9; ++i)
            if (std::abs(pose[i]) > 1.001f) return R::failure("cars");  // a rotation, never a scale
        c.pose = Transform3D(Basis({pose[0], pose[1], pose[2]}, {pose[3], pose[4], pose[5]}, {pose[6], pose[7], pose[8]}),
                             Vector3(pose[9], pose[10], pose[11]));
        c.velocity = Vector3(velocity[0], velocity[1], velocity[2]);
        c.spin = Vector3(spin[0], spin[1], spin[2]);
        const auto health = real(row, "health", 0.0, 1000.0);
        const auto dealt = real(row, "dealt", 0.0, 1.0e6);
        const auto kills = whole(row, "kills", 0, count);
        const auto assists = whole(row, "assists", 0, count);
        const auto survived = real(row, "survived", 0.0, 1000.0);
        if (!health || !dealt || !kills || !assists || !survived || !row.contains("shield") || !row.contains("boost"))
            return R::failure("cars");
        c.health = *health;
        c.dealt = *dealt;
        c.kills = static_cast<int>(*kills);
        c.assists = static_cast<int>(*assists);
        c.survived = *survived;
        c.shield = row["shield"];
        c.boost = row["boost"];
        shields.push_back(c.shield);
        boosts.push_back(c.boost);
        s.cars.push_back(std::move(c));
    }
    if (!Shield::valid_states(shields, count) || !RoundBoost::valid_states(boosts, count)) return R::failure("cars");
    return R::success(std::move(s));
}

ColiseumSnapshot ColiseumSnapshot::capture(const ArenaMatch& match) {
    ColiseumSnapshot s;
    s.phase = match.phase;
    s.countdown = match.countdown_left;
    s.elapsed = match.elapsed_seconds;
    const Combat& combat = match.combat;
    s.time = combat.time;
    s.overtime = combat.overtime;
    s.winner = combat.winner;
    s.finish_reason = combat.finish_reason;
    s.eliminated = combat.eliminated;
    for (std::size_t i = 0; i < match.cars.size(); ++i) {
        const VehicleBody& body = *match.cars[i];
        Car c;
        c.pose = body.global_transform();
        c.velocity = body.linear_velocity();
        c.spin = body.angular_velocity();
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
    if (cars.size() != match.cars.size() || static_cast<int>(cars.size()) != match.combat.count())
        return Result<bool>::failure("car_count");
    for (std::size_t i = 0; i < cars.size(); ++i)
        if (cars[i].health > match.combat.maximum[i] + 1e-9) return Result<bool>::failure("health");
    match.phase = phase;
    match.countdown_left = countdown;
    match.elapsed_seconds = elapsed;
    Combat& combat = match.combat;
    combat.time = time;
    combat.overtime = overtime;
    combat.winner = winner;
    combat.finish_reason = finish_reason;
    combat.eliminated = eliminated;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const Car& c = cars[i];
        VehicleBody& body = *match.cars[i];
        body.set_global_transform(c.pose);
        body.set_linear_velocity(c.velocity);
        body.set_angular_velocity(c.spin);
        body.set_freeze_enabled(phase != MatchPhase::Racing);
        // A guest sees an elimination when a snapshot first shows the car at 0 health.
        if (!match.authoritative && combat.health[i] > 0.0 && !(c.health > 0.0)) {
            match.burst_at(static_cast<int>(i));
            body.hide();
        }
        combat.health[i] = c.health;
        combat.dealt[i] = c.dealt;
        combat.kills[i] = c.kills;
        combat.assists[i] = c.assists;
        combat.survived[i] = c.survived;
        combat.shields[i].accept(c.shield);
        match.drives[i]->round_boost.accept(c.boost);
        match.previous[i] = c.velocity;
        match.combat_angular[i] = c.spin;
    }
    return Result<bool>::success(true);
}

}  // namespace velkstra::game
