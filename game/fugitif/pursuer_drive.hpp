// PursuerDrive: the driving model of one Fugitif pursuer. Lighter than the King cars' drive: four
// short rays straight down decide whether the car stands on the course's ground or on the pursued
// trailer, then a few central forces and two torques move it. On the deck it drives relative to
// the moving trailer, is capped at about 3.5 m/s relative, and loses grip and yaw control for a
// moment after a side hit.
//
// Every linear force goes through `apply_drive_force`, which also sums it as an acceleration in
// `last_accel`: the defence ledger compares that with the car's measured change of velocity to
// tell what the pursuer did itself from what a truck's defence did to it. The torques are not
// counted (they change no velocity of the centre of mass).
#pragma once

#include <vector>

#include "engine/core/object.hpp"
#include "engine/math/vector3.hpp"
#include "engine/physics/physics_query.hpp"
#include "game/bots/bot_drive.hpp"
#include "game/vehicles/drive_rules.hpp"
#include "game/vehicles/vehicle_drive.hpp"

namespace velkstra {
class Node3D;
}

namespace velkstra::game {

class DeckContext;
class VehicleBody;

class PursuerDrive : public BotDrive {
public:
    static constexpr double REVERSE_LIMIT = drive_rules::REVERSE_LIMIT;
    static constexpr double REVERSE_RAMP = drive_rules::REVERSE_RAMP;

    double steering = 0.0;
    double brake_hold = 0.0;
    double reverse_hold = 0.0;
    bool reverse_engaged = false;
    // Forward speed relative to what carries the wheels (the trailer, or the ground); read as
    // `speed()`.
    double forward_speed = 0.0;
    bool grounded = false;
    // A ray touches the course's ground body; read as `road_contact()`.
    bool on_road = false;
    bool on_trailer = false;
    double deck_disturbance = 0.0;
    // This step's linear drive forces over the mass, m/s².
    Vector3 last_accel;
    Handle<VehicleBody> controlled_body;
    // Wheel pivots (each with a "Roll" child) and front steering pivots: looks only.
    std::vector<Node3D*> wheels;
    std::vector<Node3D*> fronts;
    // Turned and steered each step once a view dressed the car (nothing looks at them before).
    bool animate_wheels = false;

    // One fixed step of `body` against the context of the truck it pursues, on `input`'s pedals
    // and steering, steering at `sensitivity` (a bot's own, as a King car's drive takes it).
    // Non-finite steering reads as straight; a non-positive or non-finite delta does nothing.
    void step(VehicleBody& body, const DeckContext& context, const DriveInput& input, double sensitivity, double delta);
    // Adds force / mass to `last_accel`, then applies the force at the centre of mass.
    void apply_drive_force(VehicleBody& body, const Vector3& force);
    // After a recovery or a reset of the car: a new reset count and no input for the surface
    // effects, and the driving state back to rest.
    void reset();

    // --- BotDrive ---
    double speed() const override { return forward_speed; }
    bool road_contact() const override { return on_road; }

private:
    std::vector<RayQuery> queries_;
};

}  // namespace velkstra::game
