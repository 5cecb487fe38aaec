/*
 * Mirrors a server-run Coliseum round onto the local arena. accept checks a snapshot, writes its
 * scores, clock and drive states at once, and keeps the car poses as targets; follow then moves
 * the cars toward them frame by frame through draw. Server lists are in seat order and `targets`
 * in local car order, with `mapping` giving the seat each local car shows. `mapping` and
 * `race_count` must match the arena's cars before accept takes anything, and reset forgets the
 * received state without touching those two.
 */
#include "game/online/coliseum_replica.hpp"

#include <cmath>

#include "game/coliseum/arena_match.hpp"
#include "game/online/coliseum_online_snapshot.hpp"
#include "game/vehicles/vehicle_effects.hpp"
#include "game/world/surface_effects.hpp"

namespace velkstra::game {

namespace {

// Used for damage and speed, so negative values fail too; NaN fails the size comparison.
bool sound_number(const Record& v) {
    const std::optional<double> n = records::as_number(v);
    return n && std::fabs(*n) <= 1.0e6 && *n >= 0.0;
}

}  // namespace

// A last_snapshot of -1 means none has arrived yet: accept treats the next one as the first, and a
// seq of 0 is already newer.
void ColiseumReplica::reset() {
    targets.clear();
    last_snapshot = -1;
    received_impact = 0;
    pose_buffer.clear();
}

// Places 7 to 9 of the actor row. `car` must be below targets.size(), which callers check first.
Vector3 ColiseumReplica::target_linear(std::size_t car) const {
    const ActorRow& r = targets[car];
    return {float(r[7]), float(r[8]), float(r[9])};
}

Vector3 ColiseumReplica::target_angular(std::size_t car) const {
    const ActorRow& r = targets[car];
    return {float(r[10]), float(r[11]), float(r[12])};
}

// Finds the local car that shows a seat: with mapping 2, 0, 1, seat 0 is car 1, and seat 5 gives
// -1.
int ColiseumReplica::local_of(int seat) const {
    for (std::size_t i = 0; i < mapping.size(); ++i)
        if (mapping[i] == seat) return static_cast<int>(i);
    return -1;
}

// Rewrites an impact from server seats to local cars, and returns null for one that can't be used,
// which accept skips. With mapping 2, 0, a hit between seats 2 and 0 becomes one between cars 0
// and 1.
Record ColiseumReplica::remap_impact(const Record& event) const {
    if (!event.is_object()) return Record();
    const std::optional<std::int64_t> a = records::as_integer(event.value("a", Record()));
    if (!a || local_of(static_cast<int>(*a)) < 0) return Record();
    for (const char* key : {"damage_a", "damage_b", "speed"})
        if (!sound_number(event.value(key, Record()))) return Record();
    // Working on a copy of the event keeps its other fields, such as `kind` and `titan_roll`, for
    // accept to read.
    Record out = event;
    out["a"] = local_of(static_cast<int>(*a));
    const std::optional<std::int64_t> b = records::as_integer(event.value("b", Record()));
    // A hit on the surroundings has no second car, so `b` must be -1 with no damage, and it skips
    // the seat lookup, which would find nothing for -1.
    if (records::get_bool(event, "environment")) {
        if (!b || *b != -1 || event["damage_b"].get<double>() != 0.0) return Record();
        out["b"] = -1;
        return out;
    }
    if (!b || local_of(static_cast<int>(*b)) < 0) return Record();
    out["b"] = local_of(static_cast<int>(*b));
    return out;
}

// Returns false before changing anything when the car counts disagree or the snapshot fails its
// checks. From there on, the server's values replace the local ones.
bool ColiseumReplica::accept(ArenaMatch& arena, const Record& s, double now) {
    const int cars = static_cast<int>(arena.cars().size());
    if (cars != race_count || static_cast<int>(mapping.size()) != cars) return false;
    std::vector<double> maxima;
    // A car without a combat entry gets a maximum of 0, so only zero health passes for it.
    for (int i = 0; i < cars; ++i) maxima.push_back(i < arena.combat().count() ? arena.combat().maximum[static_cast<std::size_t>(i)] : 0.0);
    const std::optional<ColiseumOnlineSnapshot> read = ColiseumOnlineSnapshot::read(s, race_count, last_snapshot, mapping, maxima);
    if (!read) return false;
    const ColiseumOnlineSnapshot& w = *read;
    // Must be read before last_snapshot is overwritten on the next line.
    const bool first = last_snapshot == -1;
    last_snapshot = w.seq;
    targets.clear();
    // Notes on the arena which optional lists this server sends, since a missing list is otherwise
    // filled with zero states below and would look the same.
    arena.set_meta("acceleration_boost_supported", s.contains("acceleration_boosts"));
    arena.set_meta("coliseum_shield_supported", s.contains("coliseum_shields"));
    arena.set_meta("hud_assists_supported", s.contains("hud_assists"));
    Combat& combat = arena.mirror_combat();
    combat.overtime = w.overtime;
    arena.take_clock(w.elapsed, w.countdown, w.phase);
    static const Record NO_IMPACT = Record::array({0});
    static const Record NO_PAIR = Record::array({0, 0});
    const auto of = [](const std::vector<Record>& list, std::size_t seat, const Record& fallback) -> const Record& {
        return seat < list.size() ? list[seat] : fallback;
    };
    for (int i = 0; i < cars; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const auto seat = static_cast<std::size_t>(mapping[u]);
        VehicleBody& body = *arena.cars()[u];
        body.impact_state.accept(body, of(w.contacts, seat, NO_IMPACT), first);
        VehicleDrive& drive = *arena.drives[u];
        drive.round_boost.accept(of(w.boosts, seat, NO_PAIR));
        boost_fx::update(body, drive.round_boost.remaining);
        if (u < combat.shields.size()) combat.shields[u].accept(of(w.shields, seat, NO_PAIR));
        const double health = w.health[seat];
        if (u < combat.health.size()) {
            // Compares the old health with the new before storing it, so a car is shown going out
            // once: 12 to 0 triggers it, 0 to 0 doesn't. The first snapshot is exempt, as a car
            // may have been out before this phone received anything.
            if (combat.health[u] > 0.0 && health <= 0.0 && !first) arena.show_car_out(i);
            combat.health[u] = health;
            combat.kills[u] = static_cast<int>(w.kills[seat]);
            combat.dealt[u] = w.damage[seat];
            // Without an assist list the current counts stay, rather than dropping to zero.
            if (!w.assists.empty()) combat.assists[u] = static_cast<int>(w.assists[seat]);
        }
        const Record& d = w.drive[seat];
        drive.steering = d[0].get<double>();
        // road_contact holds the server's answer; animate_cars copies it back into `grounded` on
        // each frame.
        drive.road_contact = d[1].get<double>() != 0.0;
        drive.grounded = drive.road_contact;
        drive.reverse_engaged = d[2].get<double>() != 0.0;
        ActorRow row{};
        for (std::size_t k = 0; k < 13; ++k) row[k] = w.actors[seat][k].get<double>();
        targets.push_back(row);
        // A car with no health left is hidden, and shown again if a later snapshot gives it
        // health.
        body.set_visible(health > 0.0);
    }
    // Negative values are outcomes, not seats, so they pass through unmapped; a seat becomes the
    // local car that shows it.
    combat.winner = w.winner < 0 ? w.winner : local_of(w.winner);
    combat.finish_reason = records::get_text(s, "reason");
    arena.follow_living();
    // Poses are buffered only when the link is global and the message carries a tick. Otherwise
    // the buffer is emptied, which is what sends draw down its smoothing path.
    if (global_link && s.contains("physics_tick"))
        pose_buffer.push(static_cast<long long>(s["physics_tick"].get<double>()), targets, now);
    else
        pose_buffer.clear();
    // The first snapshot places the cars at once, so they don't glide in from their starting
    // positions.
    if (first) interpolate(arena, 1.0);
    // Impacts carry their own sequence number so that a batch repeated in later snapshots plays
    // once: after batch 5, another 5 is ignored. The number advances even if every event in the
    // batch is then refused.
    const std::optional<std::int64_t> impact_seq = records::as_integer(s.value("impact_seq", Record()));
    if (impact_seq && *impact_seq > received_impact && s.contains("impacts") && s["impacts"].is_array()) {
        received_impact = *impact_seq;
        std::vector<ImpactEvent> events;
        for (std::size_t k = 0; k < s["impacts"].size() && k < MAX_IMPACTS; ++k) {
            const Record e = remap_impact(s["impacts"][k]);
            if (e.is_null()) continue;
            ImpactEvent event;
            event.a = e["a"].get<int>();
            event.b = e["b"].get<int>();
            event.damage_a = e["damage_a"].get<double>();
            event.damage_b = e["damage_b"].get<double>();
            event.speed = e["speed"].get<double>();
            event.environment = records::get_bool(e, "environment");
            event.kind = records::get_text(e, "kind");
            event.titan_roll = records::get_bool(e, "titan_roll");
            events.push_back(event);
        }
        // Sent as one batch, after health, winner and targets are up to date, so listeners find
        // the arena in its new state.
        if (!events.empty()) arena.impact.emit(events);
    }
    return true;
}

// Puts the cars straight on their final places. If accept refuses the snapshot, they go to the
// targets already held. Clearing the buffer keeps later frames from replaying older poses.
void ColiseumReplica::take_last(ArenaMatch& arena, const Record& snapshot, double now) {
    if (snapshot.is_object()) {
        (void)accept(arena, snapshot, now);
        interpolate(arena, 1.0);
    }
    pose_buffer.clear();
}

// Does nothing until a snapshot has supplied targets. Without an effects provider the cars still
// move, but no sprays are stepped.
void ColiseumReplica::follow(ArenaMatch& arena, double delta, double now) {
    if (!targets.empty()) draw(arena, delta, now, effects ? effects() : nullptr);
}

// A weight of 1 lands on the target and 0 leaves the pose where it is. Velocities are set in full
// at any weight.
void ColiseumReplica::interpolate(ArenaMatch& arena, double weight) const {
    for (std::size_t i = 0; i < targets.size() && i < arena.cars().size(); ++i) {
        const ActorRow& r = targets[i];
        VehicleBody& body = *arena.cars()[i];
        Transform3D pose = body.global_transform();
        const Vector3 to{static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2])};
        // Normalized because the received rotation was rounded on the way, and slerp expects unit
        // rotations.
        const Quat target = Quat(float(r[3]), float(r[4]), float(r[5]), float(r[6])).normalized();
        const Quat from = pose.basis.orthonormalized().get_quat().normalized();
        pose.origin = pose.origin + (to - pose.origin) * float(weight);
        pose.basis = Basis(from.slerp(target, float(weight)));
        body.set_global_transform(pose);
        body.set_linear_velocity(Vector3(float(r[7]), float(r[8]), float(r[9])));
        body.set_angular_velocity(Vector3(float(r[10]), float(r[11]), float(r[12])));
    }
}

void ColiseumReplica::draw(ArenaMatch& arena, double delta, double now, SurfaceEffects* effects) {
    if (pose_buffer.frames.empty()) {
        // The exponential makes the motion independent of frame rate: two short frames cover the
        // same share as one of their combined length. When SMOOTHING times delta is 0.2, the cars
        // move about 18 percent of the remaining way.
        interpolate(arena, 1.0 - std::exp(-SMOOTHING * delta));
    } else {
        std::vector<RigidBody3D*> bodies(arena.cars().begin(), arena.cars().end());
        pose_buffer.render(bodies, delta, now);
    }
    // A finished round's cars stand still under its results, whatever speed they ended at.
    animate_cars(arena, arena.phase() == MatchPhase::Finished ? 0.0 : delta);
    if (effects) {
        // The cars are frozen here: the sprays read the server's motion.
        effects->step(arena, delta, [&](const RigidBody3D& body) {
            // Finds the car by address to return its received velocities; a body that isn't one of
            // these cars reports its own.
            for (std::size_t i = 0; i < arena.cars().size() && i < targets.size(); ++i)
                if (arena.cars()[i] == &body) return SurfaceEffects::BodyMotion{target_linear(i), target_angular(i)};
            return SurfaceEffects::BodyMotion{body.linear_velocity(), body.angular_velocity()};
        });
    }
}

// Derives each car's speed from its received velocity and turns its wheels to match. A delta of 0
// is what draw passes for a finished round.
void ColiseumReplica::animate_cars(ArenaMatch& arena, double delta) const {
    for (std::size_t i = 0; i < arena.cars().size(); ++i) {
        VehicleBody* body = arena.cars()[i];
        VehicleDrive* drive = arena.drives[i];
        if (!body || !drive) continue;
        const Vector3 velocity = i < targets.size() ? target_linear(i) : body->linear_velocity();
        // Forward is the negative z axis, so an unturned car moving at 0, 0, -10 has speed 10, and
        // one rolling backward has a negative speed.
        const Vector3 forward = -body->global_transform().basis.z().normalized();
        const double speed = velocity.dot(forward);
        drive->speed = std::isfinite(speed) ? speed : 0.0;
        drive->grounded = drive->road_contact;
        drive->turn_wheels(*body, delta);
    }
}

}  // namespace velkstra::game
