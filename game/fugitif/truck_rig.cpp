/*
 * Simulates an articulated truck with ray-cast wheels and forces applied to two jointed bodies.
 * `build` must come first, since `step` returns at once without both bodies. Each step advances
 * the gauge, then smooths the steering and reads the speed, which the tyre, hitch, engine and
 * defence forces all use. The tyre pass sets `grounded`, which gates the three force stages after
 * it, so it has to run before them. Distance, elimination and visuals close the step.
 */
#include "game/fugitif/truck_rig.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/math/mathf.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/generic6dof_joint3d.hpp"
#include "engine/physics/physics_material.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/fugitif_track.hpp"
#include "game/trailer/ramp_entry.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/vehicles/round_boost.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;
using math::clamp;
using math::smoothstep;

double lerp(double a, double b, double t) { return a + (b - a) * t; }
Vector3 vec(double x, double y, double z) { return Vector3(float(x), float(y), float(z)); }
double sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }
constexpr double DEG = std::numbers::pi / 180.0;

}  // namespace

TruckRig::TruckRig(std::string name) : Node3D(std::move(name)) {}

// Adds the spin's share, ω × r, to the linear velocity. The arm r starts at the centre of mass,
// which `create_body` moves away from the body's origin.
Vector3 TruckRig::point_velocity(const RigidBody3D& body, const Vector3& point) {
    return body.linear_velocity() + body.angular_velocity().cross(point - body.center_of_mass_world());
}

VehicleBody* TruckRig::create_body(const std::string& label, double mass) {
    auto made = std::make_unique<VehicleBody>(label);
    // The plain pointer is taken before `add` receives the owning one; callers get it for access,
    // not to delete.
    VehicleBody* body = made.get();
    body->set_mass(float(mass));
    body->set_center_of_mass(vec(0, label == "Tractor" ? 0.42 : 0.4, 0));
    body->set_linear_damp(0.04f);
    body->set_angular_damp(0.5f);
    body->set_can_sleep(false);
    body->set_contact_monitor(true);
    body->set_max_contacts_reported(24);
    body->set_collision_layer(2);
    body->set_collision_mask(MASK);
    body->set_physics_material_override(PhysicsMaterial::make(0.14f, 0.0f));
    body->set_meta("rig_slot", slot);
    // These values repeat the wheel layout `tire_forces` casts its rays from (1.13 across, 1.34 or
    // 1.0 along, origin 0.7, length 0.96), so change both together.
    body->set_meta("fx_axle", 1.13);
    body->set_meta("fx_wheelbase", label == "Tractor" ? 1.34 : 1.0);
    body->set_meta("fx_ray_origin", 0.7);
    body->set_meta("fx_ray_length", 0.96);
    add(std::move(made));
    return body;
}

void TruckRig::build_trailer_colliders() {
    auto box = [this](const char* name, const Vector3& size, const Vector3& at) {
        trailer->add(std::make_unique<CollisionShape3D>(BoxShape3D::make(size), Transform3D::from_origin(at), name));
    };
    // Centred half its 0.2 thickness below DECK_TOP, which puts the upper face exactly at deck
    // height.
    box("Deck", vec(cfg::DECK_WIDTH, 0.2, cfg::DECK_LENGTH), vec(0, cfg::DECK_TOP - 0.1, 0));
    box("Headboard", vec(cfg::DECK_WIDTH, 1.1, 0.2), vec(0, 1.45, -2.1));
    box("Drawbar", vec(0.3, 0.24, 1.8), vec(0, 0.73, -2.85));
    for (int side : {-1, 1}) {
        const auto points = ramp_entry::curb_points(side, cfg::DECK_WIDTH, cfg::DECK_LENGTH, cfg::DECK_TOP);
        trailer->add(std::make_unique<CollisionShape3D>(
            ConvexPolygonShape3D::make(std::vector<Vector3>(points.begin(), points.end())), Transform3D(), "Curb"));
    }
    // The ramp in 12 convex slices from the deck's rear edge down to the ground.
    const double start = cfg::DECK_LENGTH / 2;
    for (int i = 0; i < 12; ++i) {
        // Slice i ends at the same fraction where slice i + 1 begins, so the top surface has no
        // step between slices. Smoothstep flattens both ends: at f = 0.5 the height is midway
        // between DECK_TOP and 0.035.
        const double f0 = i / 12.0, f1 = (i + 1) / 12.0;
        const double z0 = start + f0 * cfg::RAMP_LENGTH, z1 = start + f1 * cfg::RAMP_LENGTH;
        const double y0 = lerp(cfg::DECK_TOP, 0.035, smoothstep(0, 1, f0)), y1 = lerp(cfg::DECK_TOP, 0.035, smoothstep(0, 1, f1));
        const double w0 = ramp_entry::half_width(cfg::RAMP_WIDTH, f0), w1 = ramp_entry::half_width(cfg::RAMP_WIDTH, f1);
        std::vector<Vector3> hull;
        // Four top corners and the same four 0.08 lower give each slice its thickness; a convex
        // hull cannot follow the whole curved ramp in one piece.
        for (double drop : {0.0, 0.08})
            for (double s : {-1.0, 1.0}) {
                hull.push_back(vec(s * w0, y0 - drop, z0));
                hull.push_back(vec(s * w1, y1 - drop, z1));
            }
        trailer->add(std::make_unique<CollisionShape3D>(ConvexPolygonShape3D::make(hull), Transform3D(),
                                                        "Ramp" + std::to_string(i)));
    }
}

void TruckRig::build(int index, const Transform3D& pose) {
    slot = index;
    tractor = create_body("Tractor", cfg::TRUCK_MASS);
    trailer = create_body("Trailer", cfg::TRAILER_MASS);
    tractor->set_global_transform(pose);
    // The local z axis points rearward, so adding it places the trailer behind the tractor, in
    // line with it.
    trailer->set_global_transform(Transform3D(pose.basis, pose.origin + pose.basis.z() * float(HITCH_OFFSET)));

    // The tractor's two boxes, the same with or without a picture.
    ModelFactory::solid_box(*tractor, vec(2.46, 0.95, 4.35), vec(0, 0.93, 0));
    ModelFactory::solid_box(*tractor, vec(2.35, 1.1, 1.65), vec(0, 2.02, -0.55));
    build_trailer_colliders();

    auto hitch = std::make_unique<Generic6DOFJoint3D>("ArticulatedHitch");
    hitch->set_body_a(tractor);
    hitch->set_body_b(trailer);
    for (Axis a : {Axis::X, Axis::Y, Axis::Z}) hitch->set_linear_limit(a, 0.0f, 0.0f);
    hitch->set_angular_limit(Axis::Y, float(-cfg::HITCH_YAW_LIMIT * DEG), float(cfg::HITCH_YAW_LIMIT * DEG));
    hitch->set_angular_limit(Axis::X, float(-cfg::HITCH_TILT_LIMIT * DEG), float(cfg::HITCH_TILT_LIMIT * DEG));
    hitch->set_angular_limit(Axis::Z, float(-cfg::HITCH_TILT_LIMIT * DEG), float(cfg::HITCH_TILT_LIMIT * DEG));
    // The drawbar reaches forward into the tractor's lower box, so contact between the two bodies
    // would fight the joint.
    hitch->set_exclude_nodes_from_collision(true);
    joint = add(std::move(hitch));
    // In the trailer's frame this pivot is at z = 1.85 - 5.0 = -3.15 and y = 0.73, on the
    // drawbar's centre line.
    joint->set_global_transform(Transform3D(pose.basis, pose.xform(vec(0, 0.73, 1.85))));
}

// Applies suspension, side grip and rolling resistance at each wheel that touches, and returns how
// many did. For the tractor it also adds the steered wheels' sideways acceleration to
// `driving_accel`, which the caller must have cleared.
int TruckRig::tire_forces(VehicleBody& body, const FugitifTrack& course, bool is_tractor, double dt) {
    (void)dt;
    PhysicsWorld* world = body.world();
    if (!world) return 0;
    const Transform3D t = body.global_transform();
    const Vector3 up = t.basis.y().normalized();
    const double mass = body.mass();
    const double wheelbase = is_tractor ? 1.34 : 1.0;
    int touched = 0;
    // The four wheels' rays together: the forces below move nothing before the step.
    std::array<RayQuery, 4> rays;
    std::array<RayResult, 4> hits;
    std::size_t ray = 0;
    for (double x : {-1.13, 1.13})
        for (double z : {-wheelbase, wheelbase}) {
            RayQuery& q = rays[ray++];
            q.from = t.xform(vec(x, 0.7, z));
            q.to = q.from - up * 0.96f;
            q.collision_mask = 1u;
        }
    world->intersect_rays(rays.data(), hits.data(), hits.size());
    for (ray = 0; ray < rays.size(); ++ray) {
        const double z = ray % 2 == 0 ? -wheelbase : wheelbase;
        const Vector3 origin = rays[ray].from;
        const RayResult& hit = hits[ray];
        // Ground steeper than 60° does not carry a wheel, and neither does a body tilted past
        // about 75°. Such wheels are not counted, which can bring `grounded` below 2.
        if (!hit || hit.normal.y < 0.5f || up.y < 0.25f) continue;
        ++touched;
        const Vector3 p = hit.position, n = hit.normal;
        const Vector3 v = point_velocity(body, p);
        const Vector3 offset = p - body.global_position();
        // The ray is longer than the 0.8 rest length, so a hit between 0.8 and 0.96 has no
        // compression but still counts as touching and still grips.
        const double compression = std::max(0.0, 0.8 - double(origin.distance_to(p)));
        // At distance 0.7 the compression is 0.1, giving 2.4; closing on the ground at 1 m/s adds
        // 2.3, for 4.7. The lower bound of 0 stops the ground from pulling a rising wheel down.
        const double spring = clamp(compression * 24.0 - double(v.dot(n)) * 2.3, 0.0, 12.0);
        body.apply_force(n * float(mass * spring), offset);

        const bool front = is_tractor && z < 0;
        Basis wheel = t.basis;
        if (front) {
            // The steering lock blends from its standstill to its high-speed value as speed nears
            // TOP_SPEED, in either direction of travel.
            const double lock = lerp(cfg::STANDSTILL_STEER, cfg::HIGH_SPEED_STEER, clamp(std::abs(speed) / cfg::TOP_SPEED, 0.0, 1.0));
            wheel = Basis(up, float(steer_value * lock)) * t.basis;
        }
        Vector3 f = -wheel.z();
        // Heading is projected onto the contact plane so that, on a slope, grip and rolling forces
        // act along the surface; `r` then points to the wheel's right.
        f = (f - n * f.dot(n)).normalized();
        const Vector3 r = f.cross(n).normalized();

        const SurfaceSample surface = course.surface_at(p);
        double grip = surface.grip * (course.track_id == 1 ? 2.25 : 1.0);
        const double gain = front ? lerp(1.0, 1.15, smoothstep(5, 14, std::abs(speed))) : 1.0;
        const double cap = 8.0 * grip * gain;
        // Side force opposes slip until the tyre saturates. With grip 1 on a rear wheel the cap is
        // 8: slipping at 1 m/s gives 5.8, at 2 m/s gives 8 instead of 11.6. Each wheel then
        // carries a quarter of the body's mass.
        const double lateral = clamp(-double(v.dot(r)) * 5.8, -cap, cap);
        body.apply_force(r * float(mass * lateral * 0.25), offset);
        if (front && std::abs(steer_value) > 0.12) driving_accel = driving_accel + r * float(lateral * 0.25);
        const double rolling = 0.11 * surface.rolling + surface.drag * 0.3;
        body.apply_force(-f * float(double(v.dot(f)) * mass * rolling * 0.25), offset);
    }
    if (touched > 0) {
        // Damp roll and pitch rates only: the spin about the body's own up axis is left alone.
        const Vector3 w = body.angular_velocity();
        const Vector3 rest = w - up * w.dot(up);
        body.apply_torque(-rest * float(mass * 2.0));
    }
    return touched;
}

void TruckRig::stabilize_hitch() {
    if (grounded < 2) return;
    const Vector3 vertical = Vector3::up();
    auto flat_forward = [&](const RigidBody3D& b) {
        Vector3 f = -b.global_transform().basis.z();
        // Dropping the height leaves only heading, so pitch on a slope is not mistaken for a bend
        // at the hitch.
        f.y = 0;
        return f.normalized();
    };
    const double angle = flat_forward(*tractor).signed_angle_to(flat_forward(*trailer), vertical);
    const double rate = (trailer->angular_velocity() - tractor->angular_velocity()).dot(vertical);
    const double damping = lerp(cfg::HITCH_DAMPING, cfg::HITCH_CRUISE_DAMPING, smoothstep(5, cfg::TOP_SPEED, std::abs(speed)));
    // The spring term turns the trailer back in line and the damping term resists the relative yaw
    // rate. The tractor receives the opposite torque, so the pair gains no net spin from it.
    const double torque = clamp(-angle * cfg::HITCH_RETURN - rate * damping, -10.0, 10.0) * cfg::TRAILER_MASS;
    trailer->apply_torque(vertical * float(torque));
    tractor->apply_torque(vertical * float(-torque));
}

void TruckRig::apply_defense() {
    last_defense_applied = false;
    if (resources.phase != "active" || grounded < 2) return;
    const auto defense = cfg::defense(resources.action);
    if (!defense) return;
    // `action_time` still includes the warning, so that is subtracted to get 0 to 1 over the
    // active phase. Strength runs from 0.65 at the start through 1.0 halfway and back to 0.65.
    const double t = (resources.action_time - cfg::WARNING) / defense->duration;
    const double strength = 0.65 + 0.35 * std::sin(clamp(t, 0.0, 1.0) * std::numbers::pi);
    if (resources.action == "brake") {
        last_defense_applied = std::abs(speed) * strength > 0.01;
        for (VehicleBody* body : {tractor, trailer}) {
            const Vector3 back = body->global_transform().basis.z().normalized();
            // Each body brakes against its own forward speed, since the two can differ when the
            // rig is folded. Before strength, 3 m/s gives 27 and anything from about 5.6 m/s gives
            // the cap of 50; at rest `sign` makes it zero.
            const double own = body == tractor ? speed : double(body->linear_velocity().dot(-back));
            body->apply_central_force(back * float(sign(own) * body->mass() * std::min(std::abs(own) * 9.0, 50.0) * strength));
        }
    } else if (!control.brake) {
        // Thrust fades to zero at the boosted top speed and never turns into braking. Holding the
        // brake pedal withholds it, although the boost's time keeps running.
        const double accel = clamp((cfg::TOP_SPEED * RoundBoost::SPEED_MULTIPLIER - speed) * 6.0, 0.0, 44.0) * strength;
        last_defense_applied = accel > 0.01;
        tractor->apply_central_force(-tractor->global_transform().basis.z().normalized() * float(tractor->mass() * accel));
        trailer->apply_central_force(-trailer->global_transform().basis.z().normalized() *
                                     float(trailer->mass() * accel * 0.6));
    }
}

void TruckRig::drive(const FugitifTrack& course, double dt) {
    (void)dt;
    const Vector3 forward = -tractor->global_transform().basis.z().normalized();
    double a = 0.0;
    if (grounded >= 2) {
        const SurfaceSample under = course.surface_at(tractor->global_position());
        const double top = cfg::TOP_SPEED * under.speed_factor * (boost_active() ? RoundBoost::SPEED_MULTIPLIER : 1.0);
        // The pedal slows the truck until reverse is engaged and speed is down to 0.55; only then
        // does the next branch push backwards.
        if (control.brake && (!reverse_engaged || speed > 0.55)) {
            a = -std::min(std::max(speed, 0.0) * 6.0, 18.0);
        } else if (control.brake) {
            const double limit = lerp(2.2, cfg::REVERSE_LIMIT, smoothstep(0, 0.65, brake_hold));
            // The target is a negative speed whose size grows from 2.2 to REVERSE_LIMIT over 0.65
            // s of holding. A positive result slows a truck reversing faster than that.
            a = clamp((-limit * under.speed_factor - speed) * 2.0, -10.0, 6.0);
        } else if (control.gas && !defense_running("brake")) {
            // Above `top`, for example when a boost has just ended, this goes negative and eases
            // the truck down by at most 8.
            a = clamp((top - speed) * 3.0, -8.0, cfg::ENGINE_ACCEL);
        }
        tractor->apply_central_force(forward * float(tractor->mass() * a));
    }
    // Steering takes precedence and keeps the sideways sum from `tire_forces`; otherwise the
    // pedal's acceleration replaces it, or both fields are cleared.
    if (std::abs(steer_value) > 0.12 && driving_accel.length() > 0.4) {
        driving_kind = "steering";
    } else if (std::abs(a) > 0.4 && (control.brake || control.gas)) {
        driving_kind = control.brake ? "pedal_brake" : "pedal_gas";
        driving_accel = forward * float(a);
    } else {
        driving_kind.clear();
        driving_accel = Vector3();
    }
}

void TruckRig::step(const FugitifTrack& course, double dt) {
    if (!alive || !tractor || !trailer) return;
    driving_accel = Vector3();
    driving_kind.clear();
    tractor->play.pedals = CarPedals{control.gas, control.brake};
    resources.step(dt);
    // Limits steering travel to 3.1 per second: from centre to full lock takes about 0.32 s
    // whatever the step length.
    steer_value += clamp(control.steer - steer_value, -3.1 * dt, 3.1 * dt);
    speed = tractor->linear_velocity().dot(-tractor->global_transform().basis.z().normalized());
    resources.consume_motion(speed, trailer->angular_velocity().y, dt, deck_engaged, std::abs(control.steer) > 0.02,
                             control.gas || control.brake);
    grounded = tire_forces(*tractor, course, true, dt);
    tire_forces(*trailer, course, false, dt);
    stabilize_hitch();
    if (control.brake) {
        brake_hold += dt;
        // Engaging below 0.35 while `drive` tolerates up to 0.55 leaves a margin against flicker
        // between braking and reversing. Once set, reverse lasts until the pedal is released.
        if (speed < 0.35 && brake_hold > 0.08 && !defense_running("brake")) reverse_engaged = true;
    } else {
        brake_hold = 0.0;
        reverse_engaged = false;
    }
    drive(course, dt);
    const double tractor_up = tractor->global_transform().basis.y().normalized().y;
    const double trailer_up = trailer->global_transform().basis.y().normalized().y;
    // Must follow `drive`, which fills these fields. They are reported only for a level, moving,
    // grounded rig with no defence running; 0.92 is about 23° of tilt.
    if (resources.phase == "warning" || resources.phase == "active" || grounded < 2 || std::abs(speed) < 2 ||
        tractor_up < 0.92 || trailer_up < 0.92) {
        driving_kind.clear();
        driving_accel = Vector3();
    }
    apply_defense();
    distance = distance_measure.sample(course, tractor->global_position(), dt, grounded > 0, speed > 0 && !reverse_engaged);
    const bool overturned = tractor_up < 0.25 || trailer_up < 0.15;
    // Any step not overturned restarts the count, so 2.9 s on its side followed by a recovery
    // leaves nothing accumulated.
    flipped_time = overturned ? flipped_time + dt : 0.0;
    // The tiny margin absorbs rounding in the summed steps, which could otherwise delay the end by
    // one step. Overturning is tested first, so it is the reason kept when both apply.
    if (flipped_time >= OVERTURN_SECONDS - 1e-9)
        eliminate("overturned");
    else if (tractor->global_position().y < FALL_HEIGHT || trailer->global_position().y < FALL_HEIGHT)
        eliminate("fall");
    brake_visual = control.brake;
    update_visuals(dt);
}

// Replaces the speed `step` read at its start; a given velocity takes the place of the body's own.
void TruckRig::update_visuals(double dt, std::optional<Vector3> tractor_velocity) {
    if (tractor)
        speed = tractor_velocity.value_or(tractor->linear_velocity()).dot(-tractor->global_transform().basis.z().normalized());
    if (looks_) looks_->animate(*this, dt);
}

void TruckRig::eliminate(const std::string& why) {
    if (!alive) return;
    alive = false;
    reason = why;
}

}  // namespace velkstra::game
