/*
 * Moves a pursuer's car by one fixed step: smooth the steering, cast the wheel rays, sort the hits
 * into road and trailer, then turn grip, pedals and steering into forces and torques. The contacts
 * decide everything after them, since speed is measured against the trailer's motion when wheels
 * stand on it. Tyre and pedal forces need a grounded, upright car, whereas tilt damping needs only
 * contact. State such as the steering and the brake and reverse holds carries over from step to
 * step until `reset` clears it.
 */
#include "game/fugitif/pursuer_drive.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/mathf.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/fugitif/deck_context.hpp"
#include "game/tracks/circuit.hpp"
#include "game/vehicles/drive_rules.hpp"
#include "game/vehicles/terrain_balance.hpp"
#include "game/vehicles/vehicle_body.hpp"

namespace velkstra::game {

namespace {

using drive_rules::MIN_DRIVE_UP;
using drive_rules::MIN_SUPPORT_NORMAL;
using drive_rules::RAY_HEIGHT;
using drive_rules::STEER_RATE;

constexpr double RAY_REACH = 0.72;
constexpr double ROLL_RADIUS = 0.36;

float f(double v) { return static_cast<float>(v); }
double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
using vehicle_metas::real;

}  // namespace

// A body without positive mass adds nothing to the sum, which avoids a division by zero, but still
// receives the force.
void PursuerDrive::apply_drive_force(VehicleBody& body, const Vector3& force) {
    const double mass = body.mass();
    if (mass > 0.0) last_accel += force / f(mass);
    body.apply_central_force(force);
}

void PursuerDrive::step(VehicleBody& body, const DeckContext& context, const DriveInput& input, double sensitivity,
                        double delta) {
    if (!(delta > 0.0) || !std::isfinite(delta)) return;
    const bool gas = input.gas, brake = input.brake;
    const double steer = std::isfinite(input.steer) ? math::clamp(input.steer, -1.0, 1.0) : 0.0;
    sensitivity = finite_or(sensitivity, 1.0);
    const Record& meta = body.meta();

    // Remembered so that `reset`, which takes no body, can reach this car's pedals and reset
    // count.
    if (controlled_body.get() != &body) controlled_body = &body;
    drive_rules::hold_pedals(body, gas, brake);
    // Cleared before the first force, so the sum covers this step alone.
    last_accel = Vector3();
    steering = math::move_toward(steering, steer, STEER_RATE * delta);

    // Ground rays, straight down from the four wheel points; every pursuer is transparent to them
    // so a car riding on another never counts it as road.
    grounded = on_road = on_trailer = false;
    const int track = context.track_id();
    const int model = vehicle_metas::integer(meta, vehicle_metas::MODEL, 0);
    const CollisionObject3D* ground = context.ground();
    const CollisionObject3D* trailer = context.trailer();
    const double axle = 0.85 * real(meta, vehicle_metas::AXLE, 0.87);
    const double wheelbase = real(meta, vehicle_metas::WHEELBASE, 1.05);
    const Transform3D pose = body.global_transform();
    // The four queries are kept between steps, and their exclusion lists are copied again only
    // when the set of pursuers changes.
    if (queries_.size() != 4) queries_.assign(4, RayQuery{});
    std::vector<ObjectId> exclude = {body.instance_id()};
    for (RigidBody3D* other : context.competitors())
        if (other && other != &body) exclude.push_back(other->instance_id());
    Vector3 normal_sum;
    drive_rules::GroundSums sums;
    int contacts = 0, trailer_wheels = 0;
    PhysicsWorld* world = context.physics();
    std::array<RayResult, 4> hits;
    if (world) {
        for (std::size_t i = 0; i < 4; ++i) {
            // Even indices take the negative x side and odd ones the positive; the first two take
            // negative z, the last two positive z.
            const Vector3 point(f(i % 2 == 0 ? -axle : axle), f(RAY_HEIGHT), f(i < 2 ? -wheelbase : wheelbase));
            RayQuery& q = queries_[i];
            if (q.exclude != exclude) q.exclude = exclude;
            q.from = pose.xform(point);
            q.to = q.from + Vector3::down() * f(RAY_REACH);
        }
        // The four together: nothing below moves a body before the last ray is cast.
        world->intersect_rays(queries_.data(), hits.data(), hits.size());
    }
    for (std::size_t i = 0; i < 4 && world; ++i) {
        const RayResult& hit = hits[i];
        // A face too steep to carry a wheel counts as no contact, so brushing a wall does not
        // ground the car.
        if (!hit || hit.normal.y <= MIN_SUPPORT_NORMAL) continue;
        const CollisionObject3D* collider = hit.collider.get();
        const bool is_ground = collider && collider == ground;
        const bool is_trailer = collider && trailer && collider == trailer;
        if (!is_ground && !is_trailer) continue;  // the tractor or a prop: no contact
        grounded = true;
        normal_sum += hit.normal;
        ++contacts;
        if (is_ground) {
            on_road = true;
            // On other tracks `sums` receives no sample, and the grip below comes from the context
            // at the car's origin instead.
            if (track >= Circuit::DOCKS && track <= Circuit::FOREST) {
                const SurfaceSample surface = context.surface_at(hit.position);
                sums.add(surface, terrain_balance::affinity(model, surface, track));
            }
        } else {
            on_trailer = true;
            ++trailer_wheels;
        }
    }

    // A full disturbance of 1 fades in 0.55 s, and a new impact replaces it only when stronger.
    // With fewer than two wheels on the trailer it drops to zero at once.
    deck_disturbance = std::max(0.0, deck_disturbance - delta / 0.55);
    if (on_trailer && trailer_wheels >= 2)
        deck_disturbance = std::max(deck_disturbance, terrain_balance::deck_impact(body, body.contact_samples));
    else
        deck_disturbance = 0.0;

    const Vector3 up = pose.basis.y().normalized();
    const drive_rules::DriveFrame axes = drive_rules::frame(pose, normal_sum, grounded);
    const Vector3 forward = axes.forward, right = axes.right, normal = axes.normal;

    Vector3 support;
    // The trailer's velocity counts by its share of the touching wheels: with two of four on a
    // trailer at 20 m/s, the support moves at 10 m/s, which smooths the passage over the ramp.
    if (on_trailer)
        support = context.support_velocity(pose.origin) * f(double(trailer_wheels) / std::max(1, contacts));
    const Vector3 linear = body.linear_velocity();
    const Vector3 relative = linear - support;
    forward_speed = relative.dot(forward);

    // Must follow the new `forward_speed` and precede the pedal branches, which choose between
    // braking and reversing from `reverse_engaged` and `reverse_hold`.
    drive_rules::ReverseState{brake_hold, reverse_hold, reverse_engaged}.step(brake, forward_speed, delta);

    const double mass = body.mass();
    if (grounded && up.y > MIN_DRIVE_UP) {
        const double gw = sums.wheels;
        const double surface_grip =
            sums.wheels > 0 ? sums.grip / gw : finite_or(context.surface_grip_at(pose.origin), 1.0);
        const double rolling = sums.wheels > 0 ? sums.rolling / gw : 1.0;
        // One wheel on the trailer is enough to ignore the road's drag and speed factor, even if
        // others still touch the ground.
        const bool averaged = sums.wheels > 0 && !on_trailer;
        const double speed_factor = averaged ? sums.speed_factor / gw : 1.0;
        const double terrain_drag = averaged ? sums.drag / gw : 0.0;
        drive_rules::Tyres tyres = drive_rules::tyres(track, on_trailer, surface_grip, real(meta, vehicle_metas::GRIP, 1.0),
                                                      real(meta, vehicle_metas::DIRT_TRACTION, 1.0), sums);
        if (on_trailer) drive_rules::shake_on_deck(tyres, deck_disturbance);
        const bool dirt = tyres.dirt, snow = tyres.snow;
        const double top = real(meta, vehicle_metas::TOP_SPEED, 14.5) * (dirt ? 0.94 : 1.0) * speed_factor;

        if (terrain_drag != 0.0) apply_drive_force(body, -forward * f(forward_speed * terrain_drag * mass));
        // Opposes sideways slip in proportion to its speed, up to the tyre limit; past that the
        // car slides.
        const double lateral = math::clamp(-relative.dot(right) * tyres.grip_gain, -tyres.limit, tyres.limit);
        apply_drive_force(body, right * f(lateral * mass));
        // Pressing force grows with the square of speed: off dirt, 10 m/s gives 3.5 m/s², and the
        // cap of 7 is met near 14.1 m/s.
        const double down = std::min(forward_speed * forward_speed * (dirt ? 0.025 : 0.035), 7.0);
        apply_drive_force(body, -normal * f(down * mass));

        // Braking goes on above 0.55 m/s even with reverse engaged. It weakens with speed, at most
        // 7 m/s² at 1 m/s, and is zero when already rolling backwards.
        if (brake && (!reverse_engaged || forward_speed > 0.55)) {
            apply_drive_force(body, -forward * f(std::min(std::max(forward_speed, 0.0) * 7.0, tyres.brake_decel) * mass));
        } else if (brake) {
            const double power = math::smoothstep(0.0, REVERSE_RAMP, reverse_hold);
            const double accel = drive_rules::reverse_acceleration(power, forward_speed, speed_factor, snow, on_trailer);
            apply_drive_force(body, forward * f(accel * mass));
        } else if (gas) {
            const double engine = 11.5 * real(meta, vehicle_metas::ENGINE, 1.0) * tyres.traction;
            // The top speed is compared with speed over the world, not over the deck, so riding a
            // fast trailer does not raise the car's limit.
            const double world_speed = linear.dot(forward);
            double accel = world_speed < top ? engine : -0.42 * world_speed;
            // Holds a car on the deck at about 3.5 m/s relative to the trailer.
            if (on_trailer) accel = std::min(accel, math::clamp(4.0 * (3.5 - forward_speed), -8.0, engine));
            apply_drive_force(body, forward * f(accel * mass));
        } else {
            const double coast = on_trailer ? 0.65 : (dirt ? 0.62 : 0.42 * rolling);
            apply_drive_force(body, -forward * f(forward_speed * coast * mass));
        }

        double wanted =
            drive_rules::wanted_yaw_rate(steering, sensitivity, real(meta, vehicle_metas::AGILITY, 1.0), forward_speed);
        // Without this, a car with straight wheels would resist the trailer's turn instead of
        // turning with the deck under it.
        if (on_trailer) wanted += finite_or(context.trailer_yaw_rate(), 0.0);
        const double authority = on_trailer ? math::lerp(1.0, 0.3, deck_disturbance) : 1.0;
        // Torque proportional to the yaw rate error, capped at 14 times the mass. At full
        // authority the cap is reached at an error of 1.75 rad/s off dirt and 2.5 rad/s on it.
        const double yaw = math::clamp((wanted - body.angular_velocity().y) * mass * (dirt ? 5.6 : 8.0) * authority,
                                       -14.0 * mass, 14.0 * mass);
        body.apply_torque(normal * f(yaw));
    }

    if (grounded) {
        const Vector3 spin = body.angular_velocity();
        // Spin about the car's own up axis is taken out, so this damps roll and pitch without
        // fighting the steering torque.
        const Vector3 tilt = spin - up * spin.dot(up);
        body.apply_torque(-tilt * f(mass * real(meta, vehicle_metas::ROLL_DAMP, 2.3)));
    }

    if (!animate_wheels) return;
    for (Node3D* pivot : fronts)
        if (pivot) pivot->set_basis(Basis(Vector3::up(), f(drive_rules::FRONT_STEER_ANGLE * steering)));
    for (Node3D* pivot : wheels) {
        Node3D* roll = pivot ? drive_rules::roll_child(*pivot) : nullptr;
        // The small turn is multiplied onto the present basis, so the rotation accumulates: 3.6
        // m/s adds 10 rad each second.
        if (roll) roll->set_basis(Basis(Vector3::right(), f(-forward_speed * delta / ROLL_RADIUS)) * roll->basis());
    }
}

// The pedals and reset count belong to the body and are touched only if a step has recorded one
// that still exists. Speed and contact flags keep their last values until the next step measures
// them.
void PursuerDrive::reset() {
    if (VehicleBody* body = controlled_body.get()) {
        body->play.pedals.reset();
        ++body->play.resets;
    }
    last_accel = Vector3();
    deck_disturbance = 0.0;
    steering = 0.0;
    reverse_hold = 0.0;
    brake_hold = 0.0;
    reverse_engaged = false;
}

}  // namespace velkstra::game
