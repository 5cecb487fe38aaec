// VehicleDrive: the arcade driving model of one car. The physics engine only integrates the body
// and resolves collisions with low friction; every tyre force is added here at 60 steps a
// second from four downward wheel rays, the car's catalogue factors, the surface under each
// wheel weighted by the model's affinity for it, and, on the trailer's deck or on another car,
// the motion of what carries the car.
//
// Callers: the round loop for the player's car, the bots, hosts and servers for remote players,
// Coliseum for each of its cars. Before `step` the caller asks the round boost for a request;
// the car's recovery runs after its drive in the same simulation step. Controls that come from
// outside (touch, peers, bots) go through DriveInput::clean first.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/record.hpp"
#include "engine/math/mathf.hpp"
#include "engine/math/vector3.hpp"
#include "engine/physics/physics_query.hpp"
#include "game/vehicles/drive_rules.hpp"
#include "game/vehicles/round_boost.hpp"
#include "game/vehicles/slipstream.hpp"
#include "game/vehicles/vehicle_support.hpp"

namespace velkstra {
class Node3D;
}

namespace velkstra::game {

class GameScene;
class VehicleBody;

// Pedals and steering as the driving model takes them: steering clamped to −1..1 (positive
// left), anything non-finite read as 0 (released, straight).
struct DriveInput {
    bool gas = false;
    bool brake = false;
    double steer = 0.0;

    // Pedal values above 0.5 count as pressed.
    static DriveInput clean(double gas, double brake, double steer);
    static double clean_steer(double steer) { return std::isfinite(steer) ? math::clamp(steer, -1.0, 1.0) : 0.0; }
};

class VehicleDrive {
public:
    static constexpr double REVERSE_LIMIT = drive_rules::REVERSE_LIMIT;
    static constexpr double REVERSE_RAMP = drive_rules::REVERSE_RAMP;
    static constexpr double STEER_RATE = drive_rules::STEER_RATE;

    double steering = 0.0;
    double reverse_hold = 0.0;
    double brake_hold = 0.0;
    bool reverse_engaged = false;
    double speed = 0.0;
    bool grounded = false;
    bool road_contact = false;
    bool on_trailer = false;
    bool on_vehicle = false;
    std::vector<CarrierContact> vehicle_supports;
    int wheel_contact_count = 0;
    double deck_support = 1.0;
    double weak_deck_support_time = 0.0;
    double deck_disturbance = 0.0;
    double sand_sink = 0.0;
    Handle<VehicleBody> controlled_body;
    std::vector<Node3D*> wheels;
    std::vector<Node3D*> fronts;
    Slipstream slipstream;
    RoundBoost round_boost;

    // One simulation step of `body`. Steering outside −1..1 or non-finite is cleaned first; a
    // non-positive or non-finite delta does nothing.
    void step(VehicleBody& body, const GameScene& scene, bool gas, bool brake, double steer, double sensitivity,
              double delta);
    void step(VehicleBody& body, const GameScene& scene, const DriveInput& input, double sensitivity, double delta) {
        step(body, scene, input.gas, input.brake, input.steer, sensitivity, delta);
    }
    // The car's looks after its step: the slipstream and boost effects, the sand it sinks in,
    // the steered fronts and the rolling wheels. Only where the car is drawn, by whoever draws it,
    // once after each step; a car that did not step since the last call stays as it is.
    void animate(VehicleBody& body);
    // The steered fronts (`steering`) and the wheels rolled by what `speed` covers in `delta`;
    // a replica that never steps draws its wheels with this alone.
    void turn_wheels(const VehicleBody& body, double delta) const;
    // Forgets the driving state after the car was put somewhere else.
    void reset();

    // The driving state a host sends for each car beside its pose: `steering`, `reverse_hold`,
    // `reverse_engaged`, `road_contact` and `on_trailer` (flags as 1 or 0).
    Record snapshot() const;
    // A guest's replay of a received row: unknown keys ignored, numbers clamped to their ranges,
    // anything non-finite or malformed read as the resting value; `grounded` follows the contacts.
    void accept_snapshot(const Record& row);

    // The four ray points in body space (left front, right front, left rear, right rear for
    // the default layout; the car's wheel order when it lists its own).
    const std::vector<Vector3>& ray_points() const { return ray_points_; }

private:
    void prepare_wheel_queries(const VehicleBody& body);
    void apply_tire_force(VehicleBody& body, const Vector3& force);
    void apply_tire_torque(VehicleBody& body, const Vector3& torque);
    // What the looks read of the last step.
    struct LookInputs {
        int track = 0;
        int ground_wheels = 0;
        double paved_sum = 0.0;
        bool off_deck = true;
        double delta = 0.0;
        bool fresh = false;  // a step ran since the last animate()
    };
    LookInputs look_;

    // The car's own numbers as its metadata gives them (with the driving model's defaults),
    // parsed again only when the body or its metadata changed.
    struct CarNumbers {
        int model = 0;
        std::optional<std::array<Vector3, 4>> own_wheels;  // WHEEL_CONTACT_POSITIONS
        double axle = 0.0, wheelbase = 0.0;
        std::array<double, 4> ray_radius{};  // each wheel's listed radius, else the body's
        double grip = 0.0, dirt_traction = 0.0, asphalt_grip = 0.0, top_speed = 0.0,
               engine = 0.0, agility = 0.0, roll_damp = 0.0;
    };
    const CarNumbers& numbers(const VehicleBody& body);
    CarNumbers numbers_;
    ObjectId numbers_body_;
    std::uint64_t numbers_version_ = 0;

    std::vector<Vector3> ray_points_;
    std::vector<RayQuery> queries_;
    double built_axle_ = std::numeric_limits<double>::infinity();
    double built_wheelbase_ = std::numeric_limits<double>::infinity();
    bool built_from_contacts_ = false;
};

}  // namespace velkstra::game
