#include "game/vehicles/slipstream.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/rigid_body3d.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game {

namespace {

constexpr double READY = Slipstream::CHARGE_SECONDS - 0.0001;
constexpr double PICK_UP_LIMIT = 13.0;
constexpr double MAX_HEIGHT_GAP = 1.2;

// Heading flattened to the ground plane; zero when the car points straight up or down.
Vector3 flat_heading(const RigidBody3D& body) {
    Vector3 f = -body.global_transform().basis.z();
    f.y = 0.0f;
    return f.normalized();
}

bool draft_road(const RigidBody3D& body) {
    const Record& meta = body.meta();
    const auto v = meta.find(vehicle_metas::DRAFT_ROAD);
    return v != meta.end() && v->is_boolean() && v->get<bool>();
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

void Slipstream::step(RigidBody3D& body, const std::vector<RigidBody3D*>& competitors, bool enabled, bool road,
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
        boost = 0.0;
    } else if (boost > 0.0 || cooldown > 0.0) {
        drop_leader();
    } else {
        const bool ready = charge >= READY;
        bool lost = true;
        RigidBody3D* current = leader.get();
        if (current && follows(body, current, ready ? EXIT_ALIGNMENT : HOLD_ALIGNMENT)) {
            const Gap gap = geometry(body, *current);
            const bool in_exit_zone = gap.along >= EXIT_MIN_GAP && gap.along <= EXIT_MAX_GAP;
            if (ready && in_exit_zone && gap.across > WAKE_HALF_WIDTH + EDGE_EPSILON && gap.across <= EXIT_MAX_WIDTH) {
                boost = BOOST_SECONDS;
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
    // Nothing above reads the car's own keys, so `draft_road` is written with the other two.
    write_keys(body, may_be_followed, boost, charge / CHARGE_SECONDS);
}

void Slipstream::write_keys(RigidBody3D& body, bool draft_road, double boost_left, double charge_ratio) {
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (written_ && written_->body == body.instance_id() && written_->version == body.meta_version() &&
        written_->draft_road == draft_road && same(written_->boost, boost_left) && same(written_->charge, charge_ratio))
        return;
    body.set_meta(vehicle_metas::DRAFT_ROAD, draft_road);
    body.set_meta(vehicle_metas::SLIPSTREAM_BOOST, boost_left);
    body.set_meta(vehicle_metas::SLIPSTREAM_CHARGE, charge_ratio);
    written_ = Written{body.instance_id(), body.meta_version(), draft_road, boost_left, charge_ratio};
}

}  // namespace velkstra::game

namespace velkstra::game {

double Slipstream::draft_boost(const RigidBody3D& body) {
    const double left = vehicle_metas::real(body.meta(), vehicle_metas::SLIPSTREAM_BOOST, 0.0);
    return std::round(std::clamp(left, 0.0, BOOST_SECONDS) * 1000.0) / 1000.0;
}

bool Slipstream::valid_draft_boosts(const Record& value, int count) {
    if (!value.is_array() || count < 0 || value.size() != static_cast<std::size_t>(count)) return false;
    for (const Record& v : value) {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        if (!std::isfinite(d) || d < 0.0 || d > BOOST_SECONDS) return false;
    }
    return true;
}

}  // namespace velkstra::game
