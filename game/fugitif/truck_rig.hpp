// TruckRig: the player's vehicle in Fugitif, a tractor and a trailer (two rigid bodies joined by a
// hitch that is locked in translation and limited to ±48° of yaw, ±16° of roll and pitch), driven
// by a ray-wheel model of its own rather than the car driving model: four suspension rays per
// body, lateral grip and rolling resistance per wheel, engine, brake and reverse on the tractor, a
// hitch stabiliser, and the brake and boost defences paid from its energy gauge. It carries the
// flat deck, the raised side curbs and the boarding ramp the pursuers climb, measures its useful
// distance and eliminates itself when it lies overturned for 3 s or falls below −5 m.
//
// Frames: the truck faces −z; the trailer frame has x across, y up, z rearward, its origin 0.9 m
// below the deck surface. Collision layers: the bodies sit on layer value 2 (trucks) and look for
// 1 | 2 | 4; wheel rays look at the world layer (1) only.
//
// Invariants: `alive` turns false once, through `eliminate`, and the first reason is kept; an
// eliminated rig never steps again. `grounded` is the number of tractor rays that touched at the
// last step, and below 2 the engine, brake, reverse, defences and hitch stabiliser do nothing.
// A render-only replica never calls `step`, only `update_visuals`. The rig carries no looks of its
// own: a view dresses it (fugitif_view/fugitif_looks), hands it the looks with `attach_looks` and
// animates what it dressed (its wheels among them) when told after each refresh of `speed`.
#pragma once

#include <memory>
#include <optional>

#include <string>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/core/record.hpp"
#include "engine/math/transform3d.hpp"
#include "game/fugitif/resources.hpp"
#include "game/fugitif/useful_distance.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/vehicles/vehicle_drive.hpp"

namespace velkstra {
class Generic6DOFJoint3D;
}

namespace velkstra::game {

class FugitifTrack;

class TruckRig;

// What a view that dressed a rig animates: told after each refresh of the rig's `speed`, with the
// step's (or a replica's frame's) seconds.
class TruckLooks {
public:
    virtual ~TruckLooks() = default;
    virtual void animate(TruckRig& rig, double dt) = 0;
};

class TruckRig : public Node3D {
public:
    static constexpr float LAYER = 2;        // collision layer value of the truck bodies
    static constexpr unsigned MASK = 1 | 2 | 4;
    static constexpr double HITCH_OFFSET = 5.0;  // trailer origin behind the tractor's
    static constexpr double OVERTURN_SECONDS = 3.0;
    static constexpr double FALL_HEIGHT = -5.0;
    static constexpr double WHEEL_RADIUS = 0.43;

    explicit TruckRig(std::string name = "Rig0");

    VehicleBody* tractor = nullptr;
    VehicleBody* trailer = nullptr;
    Generic6DOFJoint3D* joint = nullptr;
    Resources resources;
    int slot = 0;
    double speed = 0.0;        // tractor's signed forward speed
    double steer_value = 0.0;  // smoothed steering, −1..1
    double brake_hold = 0.0;
    bool reverse_engaged = false;
    int grounded = 0;
    bool deck_engaged = false;
    int ejections = 0;
    double distance = 0.0;
    UsefulDistance distance_measure;
    double flipped_time = 0.0;
    bool alive = true;
    std::string reason;
    // This step's pedals and steering, the drive of the truck's SlotInput; positive steer turns left.
    DriveInput control;
    bool brake_visual = false;
    bool last_defense_applied = false;
    Vector3 driving_accel;
    std::string driving_kind;

    // Creates the bodies, colliders and the hitch of truck `index` with the tractor at `pose`.
    void build(int index, const Transform3D& pose);
    // One fixed step of a living rig on `course`.
    void step(const FugitifTrack& course, double dt);
    // Refreshes `speed`, then tells its `looks` (the wheel spin, the brake lamps). A replica's
    // bodies are frozen and report no velocity: it passes the tractor's replicated one.
    void update_visuals(double dt, std::optional<Vector3> tractor_velocity = std::nullopt);
    // Ends the rig once; later calls change nothing.
    void eliminate(const std::string& why);

    // The looks a view dressed the rig in, told after each refresh of `speed` from then on.
    void attach_looks(std::unique_ptr<TruckLooks> looks) { looks_ = std::move(looks); }
    // None on a rig no view dressed (the server, the tests).
    const TruckLooks* looks() const { return looks_.get(); }

    // Velocity of `body`'s material at a world point.
    static Vector3 point_velocity(const RigidBody3D& body, const Vector3& point);
    // Parts of `step`, public so tests can drive them one by one.
    int tire_forces(VehicleBody& body, const FugitifTrack& course, bool is_tractor, double dt);
    void stabilize_hitch();
    void apply_defense();

    // The defence running now ("" when idle).
    bool defense_running(std::string_view kind) const { return resources.action == kind && resources.phase != "idle"; }
    bool boost_active() const { return resources.action == "boost" && resources.phase == "active"; }

private:
    std::unique_ptr<TruckLooks> looks_;

    VehicleBody* create_body(const std::string& label, double mass);
    void build_trailer_colliders();
    void drive(const FugitifTrack& course, double dt);
};

}  // namespace velkstra::game
