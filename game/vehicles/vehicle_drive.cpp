/*
 * Turns pedals, steering and wheel contacts into forces and torques on one car. `step` casts four
 * rays, sorts the hits into ground, trailer and other cars, averages what the wheels stand on, and
 * pushes the body from those results; it then leaves `look_` behind for `animate` to draw from.
 * Tuning comes through `numbers`, a cache over the body's metadata. `vehicle_supports` and
 * `wheel_contact_count` must be complete before a tyre force is applied, because both apply
 * helpers pass them on. `snapshot` and `accept_snapshot` carry part of the driving state between
 * machines.
 */
#include "game/vehicles/vehicle_drive.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "engine/math/mathf.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/vehicles/drive_rules.hpp"
#include "game/vehicles/game_scene.hpp"
#include "game/vehicles/terrain_balance.hpp"
#include "game/catalog/vehicle_asphalt.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/vehicles/vehicle_effects.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game {

namespace {

using drive_rules::MIN_DRIVE_UP;
using drive_rules::MIN_SUPPORT_NORMAL;
using drive_rules::RAY_HEIGHT;

constexpr int TITAN = 10;
// Extra ray length beyond the wheel radius, so a wheel hovering just above the surface still
// counts as supported: a radius of 0.65 gives a ray of 0.72.
constexpr double RAY_SLACK = 0.07;
constexpr double ENGINE_ACCELERATION = 11.5;

float f(double v) { return static_cast<float>(v); }

using vehicle_metas::real;

double clean_real(double v, double fallback = 0.0) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// The comparison is strict, so exactly 0.5 reads as released, and an infinite pedal value is also
// released rather than fully pressed.
DriveInput DriveInput::clean(double gas, double brake, double steer) {
    DriveInput input;
    input.gas = std::isfinite(gas) && gas > 0.5;
    input.brake = std::isfinite(brake) && brake > 0.5;
    input.steer = clean_steer(steer);
    return input;
}

// Returns a reference to the member cache, not a copy. A later call for another body overwrites
// what the reference shows.
const VehicleDrive::CarNumbers& VehicleDrive::numbers(const VehicleBody& body) {
    // The keys read below. A car rewrites other keys (its impacts, its draft) every step.
    static const std::array<std::size_t, 13> read_keys = [] {
        // The array size must match the key list. A key that is parsed further down but absent
        // from this list would keep its old value after a change.
        std::array<std::size_t, 13> out{};
        std::size_t i = 0;
        for (std::string_view key : {vehicle_metas::MODEL, vehicle_metas::WHEEL_CONTACT_POSITIONS, vehicle_metas::AXLE,
                                     vehicle_metas::WHEELBASE, vehicle_metas::WHEEL_CONTACT_RADII, vehicle_metas::WHEEL_RADIUS,
                                     vehicle_metas::GRIP, vehicle_metas::DIRT_TRACTION, vehicle_metas::ASPHALT_GRIP,
                                     vehicle_metas::TOP_SPEED, vehicle_metas::ENGINE,
                                     vehicle_metas::AGILITY, vehicle_metas::ROLL_DAMP})
            out[i++] = Node::meta_key_hash(key);
        return out;
    }();
    // The id is compared first, because a stored version only means something for the body it was
    // read from.
    if (numbers_body_ == body.instance_id()) {
        if (numbers_version_ == body.meta_version()) return numbers_;
        // The version moved, but none of the listed keys did. Taking over the new version lets the
        // next call return at the quick test above.
        if (!body.meta_keys_changed_since(numbers_version_, read_keys.data(), read_keys.size())) {
            numbers_version_ = body.meta_version();
            return numbers_;
        }
    }
    const Record& meta = body.meta();
    CarNumbers& n = numbers_;
    n.model = vehicle_metas::integer(meta, vehicle_metas::MODEL, 0);
    n.own_wheels = vehicle_metas::four_points(meta, vehicle_metas::WHEEL_CONTACT_POSITIONS);
    n.axle = real(meta, vehicle_metas::AXLE, 0.87);
    n.wheelbase = real(meta, vehicle_metas::WHEELBASE, 1.05);
    const Record* radii = meta.contains(vehicle_metas::WHEEL_CONTACT_RADII)
                              ? &meta.at(std::string(vehicle_metas::WHEEL_CONTACT_RADII))
                              : nullptr;
    const double body_radius = real(meta, vehicle_metas::WHEEL_RADIUS, 0.65);
    // A radius list counts only with exactly four entries, and each entry is checked alone: 0.7,
    // null, 0.7, 0.7 gives the second wheel the body radius and keeps the others.
    for (std::size_t i = 0; i < 4; ++i) {
        double radius = body_radius;
        if (radii && radii->is_array() && radii->size() == 4 && (*radii)[i].is_number() &&
            std::isfinite((*radii)[i].get<double>()))
            radius = (*radii)[i].get<double>();
        n.ray_radius[i] = radius;
    }
    n.grip = real(meta, vehicle_metas::GRIP, 1.0);
    n.dirt_traction = real(meta, vehicle_metas::DIRT_TRACTION, 1.0);
    n.asphalt_grip = real(meta, vehicle_metas::ASPHALT_GRIP, 1.0);
    n.top_speed = real(meta, vehicle_metas::TOP_SPEED, 14.5);
    n.engine = real(meta, vehicle_metas::ENGINE, 1.0);
    n.agility = real(meta, vehicle_metas::AGILITY, 1.0);
    n.roll_damp = real(meta, vehicle_metas::ROLL_DAMP, 2.3);
    numbers_body_ = body.instance_id();
    numbers_version_ = body.meta_version();
    return n;
}

// Readies the ray start points and the exclusions, reusing both while nothing changed. `step`
// writes `from` and `to` into the queries afterwards, so this has to run first.
void VehicleDrive::prepare_wheel_queries(const VehicleBody& body) {
    const CarNumbers& numbers_now = numbers(body);
    const auto& own = numbers_now.own_wheels;
    // Rays start slightly inside the axle width: the default axle of 0.87 puts them at x = -0.7395
    // and 0.7395.
    const double a = 0.85 * numbers_now.axle;
    const double b = numbers_now.wheelbase;
    const bool from_contacts = own.has_value();
    if (from_contacts) {
        // Cars that list their own wheel centres are rebuilt from them every step (four points).
        ray_points_.assign(own->begin(), own->end());
    } else if (a != built_axle_ || b != built_wheelbase_ || built_from_contacts_ || ray_points_.size() != 4) {
        // The built sizes start at infinity, so a first default layout is built here. The contacts
        // flag covers a car that stops listing its own wheels while axle and wheelbase stay equal.
        ray_points_ = {{f(-a), f(RAY_HEIGHT), f(-b)}, {f(a), f(RAY_HEIGHT), f(-b)},
                       {f(-a), f(RAY_HEIGHT), f(b)}, {f(a), f(RAY_HEIGHT), f(b)}};
    }
    built_axle_ = a;
    built_wheelbase_ = b;
    built_from_contacts_ = from_contacts;
    if (queries_.size() != 4) queries_.assign(4, RayQuery{});
    const ObjectId self = body.instance_id();
    // Each ray ignores the car itself, whose own shapes could otherwise be the first thing hit.
    // The list is rewritten only when it names something else, for instance after a change of
    // body.
    for (RayQuery& q : queries_)
        if (q.exclude.size() != 1 || q.exclude.front() != self) q.exclude.assign(1, self);
}

// Passes on the carriers and wheel count of the current step. Called before the contact loops
// finish, it would work with a half-filled list and the previous step's count.
void VehicleDrive::apply_tire_force(VehicleBody& body, const Vector3& force) {
    vehicle_support::force(body, force, vehicle_supports, wheel_contact_count);
}

void VehicleDrive::apply_tire_torque(VehicleBody& body, const Vector3& torque) {
    vehicle_support::torque(body, torque, vehicle_supports, wheel_contact_count);
}

// The stages depend on each other: contacts give the support velocity, that gives `speed`, the
// reverse state needs `speed`, and the forces need all of them.
void VehicleDrive::step(VehicleBody& body, const GameScene& scene, bool gas, bool brake, double steer,
                        double sensitivity, double delta) {
    // Written as a negated comparison so that NaN is rejected too; `delta <= 0.0` would let it
    // through. An early return leaves `look_` alone, so nothing new is animated.
    if (!(delta > 0.0) || !std::isfinite(delta)) return;
    steer = DriveInput::clean_steer(steer);
    sensitivity = clean_real(sensitivity, 1.0);
    round_boost.step(delta);
    drive_rules::hold_pedals(body, gas, brake);
    // By id: the body is alive, so the handle names it exactly when it holds its id.
    if (controlled_body.id() != body.instance_id()) controlled_body = &body;

    // Steering moves toward the wanted value by at most STEER_RATE * delta, so a sudden flip from
    // -1 to 1 is spread over several steps.
    steering = math::move_toward(steering, steer, STEER_RATE * delta);

    // Contacts are gathered afresh each step; a leftover flag would keep a car on a deck it has
    // left. `wheel_contact_count` holds the old value until both contact loops are done.
    grounded = on_vehicle = road_contact = on_trailer = false;
    vehicle_supports.clear();
    Vector3 normal_sum;
    drive_rules::GroundSums sums;
    double paved_sum = 0;
    int wheel_count = 0, trailer_wheels = 0;
    bool left_support = false, right_support = false;
    const std::vector<RigidBody3D*>& competitors = scene.competitors();
    const int model = numbers(body).model;
    const int track = scene.track_id();
    const CollisionObject3D* ground = scene.ground();
    const CollisionObject3D* trailer = scene.trailer();

    // Runs before the pose is read, so the rays start from the body as `climb` leaves it. TITAN's
    // call comes later, because it also takes the reverse power.
    if (model != TITAN) vehicle_support::climb(body, competitors, gas, brake, delta);

    prepare_wheel_queries(body);
    const Transform3D pose = body.global_transform();
    PhysicsWorld* world = scene.physics();
    std::array<RayResult, 4> hits;
    // Without a physics world the hits stay empty, and no wheel is supported by a ray.
    if (world) {
        const CarNumbers& numbers_now = numbers(body);
        for (std::size_t i = 0; i < 4; ++i) {
            const double radius = numbers_now.ray_radius[i];
            RayQuery& q = queries_[i];
            q.from = pose.xform(ray_points_[i]);
            // Rays point straight down in the world however the car leans; only their start points
            // turn with the body.
            q.to = q.from + Vector3::down() * f(radius + RAY_SLACK);
        }
        // The four together: nothing below moves a body before the last ray is cast.
        world->intersect_rays(queries_.data(), hits.data(), hits.size());
    }
    for (std::size_t i = 0; i < 4 && world; ++i) {
        const RayResult& hit = hits[i];
        // A face too steep to stand on, such as a wall, does not support the wheel.
        if (!hit || hit.normal.y <= MIN_SUPPORT_NORMAL) continue;
        // The ground and the trailer are alive and are told by id; only another body is looked up.
        const ObjectId hit_id = hit.collider.id();
        const bool is_ground = ground && hit_id == ground->instance_id();
        const bool is_trailer = trailer && hit_id == trailer->instance_id();
        CollisionObject3D* collider = nullptr;
        if (!is_ground && !is_trailer) {
            collider = hit.collider.get();
            if (!collider) continue;
        }
        const bool is_carrier = !is_ground && !is_trailer && vehicle_support::accepts(collider, competitors);
        // Any other body gives no support, and the wheel is treated as if it were in the air.
        if (!is_ground && !is_trailer && !is_carrier) continue;
        grounded = true;
        ++wheel_count;
        if (ray_points_[i].x < 0.0f) left_support = true;
        if (ray_points_[i].x > 0.0f) right_support = true;
        normal_sum += hit.normal;
        if (is_ground) road_contact = true;
        if (is_trailer) {
            on_trailer = true;
            ++trailer_wheels;
        } else if (is_carrier) {
            on_vehicle = true;
            vehicle_supports.push_back({Handle<RigidBody3D>(static_cast<RigidBody3D*>(collider)), hit.position});
        } else if (track >= 1 && track <= 5) {
            // Only ground hits on tracks 1 to 5 are sampled. Elsewhere `sums` stays empty and the
            // drive part below uses its fallback values.
            const SurfaceSample surface = scene.surface_at(hit.position);
            sums.add(surface, terrain_balance::affinity(model, surface, track));
            // Adds the firm share under this wheel: looseness 0.3 adds 0.7. A non-finite looseness
            // counts as fully paved.
            if (track == 2) paved_sum += 1.0 - (std::isfinite(surface.loose) ? math::clamp01(surface.loose) : 0.0);
        }
    }

    // TITAN's rays may all miss while its big tyres rest on something: the tyre contacts of the
    // last physics step stand in for them.
    if (wheel_count == 0 && model == TITAN) {
        // One tyre shape can report several contacts, so each shape counts once, at its first
        // sample that passes every test. Surfaces are not sampled here, so the grip later comes
        // from the fallback.
        std::set<int> counted;
        // A tyre must carry at least 4% of the car's weight. For 1000 kg that is 392 N; at 1/60 s
        // an impulse of 7 gives 420 and counts, while 6 gives 360 and does not.
        const double min_load = body.mass() * 9.8 * 0.04;
        for (const ContactSample& row : body.contact_samples) {
            if (!row.wheel || counted.count(row.shape)) continue;
            CollisionObject3D* other = row.other.get();
            if (!other) continue;
            const bool is_ground = other == ground;
            const bool is_carrier = !is_ground && vehicle_support::accepts(other, competitors);
            if (!is_ground && !is_carrier) continue;
            if (row.normal.y < MIN_SUPPORT_NORMAL) continue;
            if (std::abs(row.impulse.dot(row.normal)) / std::max(delta, 0.001) < min_load) continue;
            counted.insert(row.shape);
            grounded = true;
            ++wheel_count;
            normal_sum += row.normal;
            if (is_ground) road_contact = true;
            else {
                on_vehicle = true;
                vehicle_supports.push_back({Handle<RigidBody3D>(static_cast<RigidBody3D*>(other)), row.point});
            }
        }
    }
    wheel_contact_count = wheel_count;

    // Deck support: a car balanced on one side of the deck is damped less, after a short grace.
    double target = 1.0;
    // Two wheels on the same side give 0.85 and a single wheel 0.65. Two wheels on opposite sides,
    // or three and more, keep 1.0.
    if (on_trailer && !road_contact) {
        if (wheel_count == 2 && left_support != right_support) target = 0.85;
        else if (wheel_count == 1) target = 0.65;
    }
    // The weak stance must last 0.2 s before it has effect, and any better stance restarts the
    // clock. After that the value slides at 2.0 per second, so 1.0 to 0.65 takes 0.175 s.
    weak_deck_support_time = target < 1.0 ? weak_deck_support_time + delta : 0.0;
    if (weak_deck_support_time < 0.2) target = 1.0;
    deck_support = on_trailer ? math::move_toward(deck_support, target, 2.0 * delta) : 1.0;

    // A full shake of 1.0 fades out in 0.55 s. A new impact replaces the remainder only if it is
    // stronger, and fewer than two wheels on the deck clear it at once.
    deck_disturbance = std::max(0.0, deck_disturbance - delta / 0.55);
    if (on_trailer && trailer_wheels >= 2)
        deck_disturbance = std::max(deck_disturbance, terrain_balance::deck_impact(body, body.contact_samples));
    else
        deck_disturbance = 0.0;

    const Vector3 up = pose.basis.y().normalized();
    const drive_rules::DriveFrame axes = drive_rules::frame(pose, normal_sum, grounded);
    const Vector3 forward = axes.forward, right = axes.right, n = axes.normal;

    // At least 1, so a car in the air does not divide by zero.
    const double counted = std::max(1, wheel_count);
    Vector3 support;
    // `support` is the mean velocity under the wheels, with ground wheels adding nothing: two of
    // four wheels on a deck moving at 10 give 5.
    if (on_trailer) support += scene.support_velocity(pose.origin) * f(trailer_wheels / counted);
    for (const CarrierContact& c : vehicle_supports)
        if (const RigidBody3D* carrier = c.body.get()) support += vehicle_support::velocity(*carrier, c.point) / f(counted);
    const Vector3 linear = body.linear_velocity();
    const Vector3 relative = linear - support;
    // Speed is measured against whatever carries the car, so one parked with all its wheels on a
    // moving trailer reads about 0.
    speed = relative.dot(forward);

    // Has to come after `speed` and before `reverse_power`, which eases in with the hold time:
    // half of REVERSE_RAMP gives 0.5, a quarter only about 0.16.
    drive_rules::ReverseState{brake_hold, reverse_hold, reverse_engaged}.step(brake, speed, delta);
    const double reverse_power = reverse_engaged ? math::smoothstep(0.0, REVERSE_RAMP, reverse_hold) : 0.0;
    if (model == TITAN) vehicle_support::climb(body, competitors, gas, brake, delta, reverse_power);

    const bool slipstream_on = scene.slipstream_enabled().value_or(false);
    slipstream.step(body, competitors, slipstream_on, road_contact, on_trailer, gas, brake, delta);

    const double mass = body.mass();
    const bool off_deck = !on_trailer && !on_vehicle;
    const int ground_wheels = sums.wheels;
    // Drive forces need contact and a reasonably upright car. The tilt damping at the end needs
    // contact alone, so a car leaning too far is still steadied.
    if (grounded && up.y > MIN_DRIVE_UP) {
        const double gw = ground_wheels;
        const double surface_grip = ground_wheels > 0 ? sums.grip / gw
                                    : on_vehicle      ? 1.0
                                                      : clean_real(scene.surface_grip_at(pose.origin), 1.0);
        const double rolling = ground_wheels > 0 ? sums.rolling / gw : 1.0;
        // One wheel on a deck or another car switches off the surface's speed factor and drag,
        // while the sampled grip average still applies.
        const bool averaged = ground_wheels > 0 && off_deck;
        const double speed_factor = averaged ? sums.speed_factor / gw : 1.0;
        const double terrain_drag = averaged ? sums.drag / gw : 0.0;
        drive_rules::Tyres tyres =
            drive_rules::tyres(track, !off_deck, surface_grip, numbers(body).grip, numbers(body).dirt_traction, sums);
        const bool snow = tyres.snow, dirt = tyres.dirt;
        double paved = 0.0;
        // Track 0 is either fully paved or not at all, track 2 uses the share per wheel, and other
        // tracks pass 0.
        if (track == 0) paved = surface_grip >= 0.999 ? 1.0 : 0.0;
        else if (track == 2) paved = ground_wheels > 0 ? paved_sum / gw : 0.0;
        const double asphalt = vehicle_asphalt::multiplier(numbers(body).asphalt_grip, track, paved,
                                                           on_trailer);
        tyres.grip_gain *= asphalt;
        tyres.limit *= asphalt;
        // A recent hit weakens grip and steering for a while: at 0.5, grip gain falls to 0.85 and
        // yaw control to 0.7. On the deck, `deck_disturbance` takes this role.
        const double impact = on_trailer ? 0.0 : math::clamp01(body.play.impact_reaction);
        tyres.grip_gain *= math::lerp(1.0, 0.7, impact);
        if (on_trailer) drive_rules::shake_on_deck(tyres, deck_disturbance);

        const double base_top = numbers(body).top_speed * (dirt ? 0.94 : 1.0) * speed_factor;
        double top = base_top;
        if (slipstream.boost > 0.0) top *= Slipstream::SPEED_MULTIPLIER;
        // The round boost is a floor taken from the base speed, so it does not stack with the
        // slipstream; the larger wins. Factors of, say, 1.1 and 1.3 give 1.3, not 1.43. The engine
        // follows the same rule below.
        if (round_boost.active()) top = std::max(top, base_top * RoundBoost::SPEED_MULTIPLIER);

        // m. terrain drag
        if (terrain_drag != 0.0) apply_tire_force(body, -forward * f(speed * mass * terrain_drag));
        // n. lateral grip
        const double lateral = math::clamp(-relative.dot(right) * tyres.grip_gain, -tyres.limit, tyres.limit);
        // `lateral` cancels sideways speed only up to the tyre limit: sliding right at 2 with a
        // gain of 5 asks for -10, and a limit of 8 leaves -8. Beyond that the car keeps sliding.
        apply_tire_force(body, right * f(lateral * mass));
        // o. down force, the car's own
        const double down = std::min(speed * speed * (dirt ? 0.025 : 0.035), 7.0);
        // Grows with the square of speed, giving 3.5 at speed 10 off dirt and reaching the cap of
        // 7 near 14.1. It goes straight to the body, bypassing the carriers.
        body.apply_central_force(-n * f(mass * down));
        // p. pedals
        if (brake && (!reverse_engaged || speed > 0.55)) {
            // Braking fades with speed, so it ends at a standstill instead of pushing the car
            // backwards: 0.5 asks for 3.5, and rolling backwards asks for nothing.
            apply_tire_force(body, -forward * f(mass * std::min(std::max(speed, 0.0) * 7.0, tyres.brake_decel)));
        } else if (brake) {
            const double accel = drive_rules::reverse_acceleration(reverse_power, speed, speed_factor, snow, on_trailer);
            apply_tire_force(body, forward * f(mass * accel));
        } else if (gas) {
            const double engine = numbers(body).engine;
            const double base_engine = ENGINE_ACCELERATION * engine * tyres.traction;
            double engine_accel = base_engine;
            if (slipstream.boost > 0.0) engine_accel *= Slipstream::ENGINE_MULTIPLIER;
            if (round_boost.active()) engine_accel = std::max(engine_accel, base_engine * RoundBoost::ENGINE_MULTIPLIER);
            const double compared = on_vehicle ? relative.dot(forward) : linear.dot(forward);
            // Above the top speed the pedal slows the car instead of cutting out: at 15 it gives
            // -6.3.
            double accel = compared < top ? engine_accel : -0.42 * compared;
            if (on_trailer) {
                const double deck_speed = (linear - scene.support_velocity(pose.origin)).dot(forward);
                // On the deck the engine aims for 3.5 relative to the trailer: a deck speed of 3.0
                // allows at most 2.0, 3.5 allows none, and from 5.5 the car is held back at -8.
                accel = std::min(accel, math::clamp((3.5 - deck_speed) * 4.0, -8.0, engine_accel));
            }
            apply_tire_force(body, forward * f(mass * accel));
        } else {
            // Higher means the car slows sooner without pedals; at speed 10, a rolling factor of 1
            // off dirt takes off 4.2 per second.
            const double coast = on_trailer ? 0.65 : (dirt ? 0.62 : 0.42 * rolling);
            apply_tire_force(body, -forward * f(speed * mass * coast));
        }
        // q. yaw
        double wanted = drive_rules::wanted_yaw_rate(steering, sensitivity, numbers(body).agility, speed);
        // The deck's own turning is added, otherwise the yaw control would resist being carried
        // round with the trailer.
        if (on_trailer) wanted += clean_real(scene.trailer_yaw_rate());
        const double yaw_control =
            on_trailer ? math::lerp(1.0, 0.3, deck_disturbance) : math::lerp(1.0, 0.4, impact);
        // Torque follows the error in yaw rate up to a cap. With full control the cap is reached
        // at an error of 1.75 rad/s, or 2.5 on dirt.
        const double yaw_torque = math::clamp((wanted - body.angular_velocity().y) * mass * (dirt ? 5.6 : 8.0) * yaw_control,
                                              -14.0 * mass, 14.0 * mass);
        apply_tire_torque(body, n * f(yaw_torque));
    }

    if (grounded) {
        const Vector3 spin = body.angular_velocity();
        // Removes the spin around the car's up axis, so damping acts on roll and pitch and does
        // not fight the steering.
        const Vector3 tilt = spin - up * spin.dot(up);
        const double damp = numbers(body).roll_damp * (on_trailer ? deck_support : 1.0);
        apply_tire_torque(body, -tilt * f(mass * damp));
    }

    // Written on airborne steps too, so the wheels and effects keep moving during a jump.
    look_ = {track, ground_wheels, paved_sum, off_deck, delta, true};
}

void VehicleDrive::animate(VehicleBody& body) {
    if (!look_.fresh) return;
    // Cleared at once, so a second call before the next step does not roll the wheels again for
    // the same time.
    look_.fresh = false;
    const int track = look_.track, ground_wheels = look_.ground_wheels;
    const double paved_sum = look_.paved_sum, delta = look_.delta;
    const bool off_deck = look_.off_deck;
    // The round boost's flames take over from the slipstream streaks while it runs.
    const bool boosting = round_boost.active();
    slipstream_fx::update(body, boosting ? 0.0 : slipstream.boost, boosting ? 0.0 : slipstream.charge / Slipstream::CHARGE_SECONDS);
    boost_fx::update(body, round_boost.remaining);

    const Record& meta = body.meta();
    // The model indexes SAND_SINK below, so it is clamped first.
    const int model = std::clamp(vehicle_metas::integer(meta, vehicle_metas::MODEL, 0), 0, 13);
    double looseness = 0.0;
    if (track == 2 && ground_wheels > 0 && off_deck && body.global_transform().basis.y().normalized().y > 0.6f)
        looseness = math::clamp01(1.0 - paved_sum / std::max(1, ground_wheels));
    // The car sinks and rises gradually. A `paved_sum` of 1 over four wheels gives looseness 0.75;
    // off the sand the target is 0 and the body comes back up.
    sand_sink = math::move_toward(sand_sink, terrain_balance::SAND_SINK[model] * looseness, 0.35 * delta);
    if (auto* visuals = dynamic_cast<Node3D*>(body.find_child("CartoonVisuals", false))) {
        // The resting height is stored once and the sink is subtracted from it. Subtracting from
        // the current position would lower the car further on each call.
        if (!visuals->has_meta("sand_base_y")) visuals->set_meta("sand_base_y", visuals->position().y);
        const double base = vehicle_metas::real(visuals->meta(), "sand_base_y", 0.0);
        Vector3 p = visuals->position();
        p.y = f(base - sand_sink);
        visuals->set_position(p);
    }
    turn_wheels(body, delta);
}

void VehicleDrive::turn_wheels(const VehicleBody& body, double delta) const {
    for (Node3D* pivot : fronts)
        if (pivot) pivot->set_basis(Basis(Vector3::up(), f(steering * drive_rules::FRONT_STEER_ANGLE)));
    // The fronts are already turned by now, since their angle needs no time; only rolling does.
    if (!(delta > 0.0)) return;
    const double body_radius = real(body.meta(), vehicle_metas::WHEEL_RADIUS, 0.36);
    for (Node3D* pivot : wheels) {
        if (!pivot) continue;
        Node3D* roll = drive_rules::roll_child(*pivot);
        if (!roll) continue;
        // The wheel's own radius comes first, then the car's. The floor of 0.05 prevents a
        // division by zero.
        const double radius = std::max(0.05, real(pivot->meta(), vehicle_metas::WHEEL_RADIUS, body_radius));
        // The angle is distance over radius, added to the present rotation: speed 10 for 1/60 s on
        // a 0.36 wheel turns it about 0.46 rad.
        roll->set_basis(Basis(Vector3::right(), f(-speed * delta / radius)) * roll->basis());
    }
}

Record VehicleDrive::snapshot() const {
    Record row = Record::object();
    row["steering"] = steering;
    row["reverse_hold"] = reverse_hold;
    row["reverse_engaged"] = reverse_engaged ? 1 : 0;
    row["road_contact"] = road_contact ? 1 : 0;
    row["on_trailer"] = on_trailer ? 1 : 0;
    return row;
}

void VehicleDrive::accept_snapshot(const Record& row) {
    auto number = [&](const char* key) { return vehicle_metas::real(row, key, 0.0); };
    // Only true or exactly 1 sets a flag; a missing key or a 2 reads as false.
    auto flag = [&](const char* key) {
        if (!row.is_object() || !row.contains(key)) return false;
        const Record& v = row.at(key);
        if (v.is_boolean()) return v.get<bool>();
        const auto n = records::as_number(v);
        return n && *n == 1.0;
    };
    steering = math::clamp(number("steering"), -1.0, 1.0);
    reverse_hold = math::clamp(number("reverse_hold"), 0.0, REVERSE_RAMP);
    reverse_engaged = flag("reverse_engaged");
    road_contact = flag("road_contact");
    on_trailer = flag("on_trailer");
    grounded = road_contact || on_trailer;
}

void VehicleDrive::reset() {
    round_boost.interrupt();
    // The handle is set by `step`, so before the first step, or once the car is gone, only this
    // object's own state is cleared.
    if (VehicleBody* body = controlled_body.get()) {
        body->impact_state.clear();
        CarPlay& play = body->play;
        play.impact_reaction = 0.0;
        play.pedals.reset();
        ++play.resets;
        play.draft_road = false;
        play.slipstream_boost = 0.0;
        play.slipstream_charge = 0.0;
        // The effects are switched off right here rather than at the next `animate`.
        slipstream_fx::update(*body, 0.0, 0.0);
        boost_fx::update(*body, 0.0);
    }
    slipstream.reset();
    // Contacts and `speed` are left alone because the next step computes them again.
    deck_disturbance = 0.0;
    deck_support = 1.0;
    weak_deck_support_time = 0.0;
    steering = 0.0;
    reverse_hold = 0.0;
    brake_hold = 0.0;
    reverse_engaged = false;
}

}  // namespace velkstra::game
