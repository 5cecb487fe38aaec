/*
 * Takes one leader at a time through charge, exit and cooldown. step() runs the timers down, tests
 * whether the car may draft at all, then keeps, cashes in or replaces the leader, using follows()
 * for heading, height and speed and geometry() for the gap. Cars see one another through
 * play.draft_road, which a car's step writes near its end, so a competitor not yet stepped shows
 * its value from the step before.
 */
#include "game/vehicles/slipstream.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/rigid_body3d.hpp"
#include "game/vehicles/vehicle_body.hpp"

namespace velkstra::game {

namespace {

constexpr double READY = Slipstream::CHARGE_SECONDS - 0.0001;
// Lies above MAX_GAP so that the strict comparison in the search can accept a first car at the
// full 12 m.
constexpr double PICK_UP_LIMIT = 13.0;
constexpr double MAX_HEIGHT_GAP = 1.2;

// Heading flattened to the ground plane; zero when the car points straight up or down.
Vector3 flat_heading(const RigidBody3D& body) {
    Vector3 f = -body.global_transform().basis.z();
    f.y = 0.0f;
    return f.normalized();
}

// Only a car may be drafted, and only while its own step allows it.
bool draft_road(const RigidBody3D& body) {
    const auto* car = dynamic_cast<const VehicleBody*>(&body);
    return car && car->play.draft_road;
}

}  // namespace

void Slipstream::reset() {
    leader.reset();
    charge = 0.0;
    boost = 0.0;
    cooldown = 0.0;
    lost_time = 0.0;
}

Slipstream::Gap Slipstream::geometry(const RigidBody3D& body, const RigidBody3D& target) {
    const Vector3 f = flat_heading(target);
    const Vector3 d = target.global_position() - body.global_position();
    // A target heading along -z, 10 ahead and 2 to the side, gives along 10 and across 2. Both
    // axes are level, so a height difference adds nothing.
    return {d.dot(f), std::abs(d.dot(f.cross(Vector3::up())))};
}

bool Slipstream::follows(const RigidBody3D& body, const RigidBody3D* target, double alignment) {
    if (!target || target == &body || !draft_road(*target)) return false;
    if (std::abs(target->global_position().y - body.global_position().y) > MAX_HEIGHT_GAP) return false;
    const Vector3 mine = flat_heading(body);
    const Vector3 theirs = flat_heading(*target);
    if (mine.dot(theirs) < alignment) return false;
    return target->linear_velocity().dot(theirs) >= MIN_SPEED;
}

bool Slipstream::inside_wake(const Gap& gap) {
    return gap.along >= MIN_GAP - EDGE_EPSILON && gap.along <= MAX_GAP + EDGE_EPSILON &&
           gap.across <= WAKE_HALF_WIDTH + EDGE_EPSILON;
}

void Slipstream::step(VehicleBody& body, const std::vector<RigidBody3D*>& competitors, bool enabled, bool road,
                      bool on_deck, bool gas, bool brake, double dt) {
    if (!(dt > 0.0) || !std::isfinite(dt)) return;
    cooldown = std::max(0.0, cooldown - dt);
    boost = std::max(0.0, boost - dt);

    const Basis basis = body.global_transform().basis;
    const bool upright = basis.y().normalized().y > 0.7f;
    const double forward_speed = body.linear_velocity().dot(-basis.z().normalized());
    const bool may_be_followed = enabled && road && !on_deck && upright;
    const bool permitted = may_be_followed && gas && !brake && forward_speed >= MIN_SPEED;

    auto drop_leader = [&] {
        leader.reset();
        charge = 0.0;
        lost_time = 0.0;
    };

    if (!permitted) {
        drop_leader();
        // Braking or lifting off throws away the rest of the boost, while the cooldown goes on.
        boost = 0.0;
    } else if (boost > 0.0 || cooldown > 0.0) {
        drop_leader();
    } else {
        const bool ready = charge >= READY;
        bool lost = true;
        RigidBody3D* current = leader.get();
        // Picking up needs alignment 0.9, holding 0.85 and a full charge 0.75, so the turn out of
        // the wake does not so easily lose the leader.
        if (current && follows(body, current, ready ? EXIT_ALIGNMENT : HOLD_ALIGNMENT)) {
            const Gap gap = geometry(body, *current);
            const bool in_exit_zone = gap.along >= EXIT_MIN_GAP && gap.along <= EXIT_MAX_GAP;
            // Tested ahead of the grace branch: at 2.5 across a full charge fires, while a partial
            // one falls through and uses up lost_time.
            if (ready && in_exit_zone && gap.across > WAKE_HALF_WIDTH + EDGE_EPSILON && gap.across <= EXIT_MAX_WIDTH) {
                boost = BOOST_SECONDS;
                // Both timers start together, so 3.5 s of cooldown are left when the boost runs
                // its full time.
                cooldown = COOLDOWN_SECONDS;
                drop_leader();
                lost = false;
            } else if (inside_wake(gap)) {
                charge = std::min(CHARGE_SECONDS, charge + dt);
                lost_time = 0.0;
                lost = false;
            } else if (in_exit_zone && gap.across <= HOLD_HALF_WIDTH) {
                lost_time += dt;
                lost = lost_time > CHARGE_GRACE_SECONDS;
            }
        }
        if (lost) {
            drop_leader();
            RigidBody3D* best = nullptr;
            double best_along = PICK_UP_LIMIT;
            for (RigidBody3D* other : competitors) {
                if (!follows(body, other)) continue;
                const Gap gap = geometry(body, *other);
                // The strict test keeps the earlier of two equally near cars.
                if (!inside_wake(gap) || !(gap.along < best_along)) continue;
                best = other;
                best_along = gap.along;
            }
            if (best) {
                leader = best;
                charge = std::min(dt, CHARGE_SECONDS);
            }
        }
    }
    // Nothing above reads the car's own facts, so `draft_road` is set with the other two.
    body.play.draft_road = may_be_followed;
    body.play.slipstream_boost = boost;
    body.play.slipstream_charge = charge / CHARGE_SECONDS;
}

}  // namespace velkstra::game

