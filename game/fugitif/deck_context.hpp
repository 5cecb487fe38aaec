// DeckContext: the race scene that the shared deck and car code (deck-hold tracker, bots,
// recovery, driving model) sees for one truck rig of a Fugitif match. The shared code was written
// for King's single trailer; a Fugitif match has one per truck, so every pursuer, hold tracker and
// recovery step is handed the context of the rig it works against. It answers the deck tests for
// that rig's trailer and forwards the rest to the match and the rig; it keeps no rules of its own.
//
// Refreshed by the match right after its rig steps, so the pursuers (stepped after every rig) see
// this step's trailer motion and gauge phase.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "engine/math/vector3.hpp"
#include "game/bots/king_bot_scene.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/trailer/deck_hold.hpp"
#include "game/trailer/deck_scene.hpp"

namespace velkstra::game {

class FugitifMatch;
class TruckRig;

class DeckContext : public KingBotScene, public DeckScene {
public:
    static constexpr double DECK_WIDTH = fugitif_config::DECK_WIDTH;
    static constexpr double DECK_LENGTH = fugitif_config::DECK_LENGTH;
    static constexpr double DECK_TOP = fugitif_config::DECK_TOP;
    static constexpr double RAMP_LENGTH = fugitif_config::RAMP_LENGTH;

    FugitifMatch* match = nullptr;
    TruckRig* rig = nullptr;
    double elapsed_seconds = 0.0;
    Vector3 trailer_linear_velocity;
    double trailer_yaw = 0.0;
    std::string stage = "idle";
    double rig_speed = 0.0;
    // Pursuer body id → its hold tracker on this trailer.
    std::map<std::uint64_t, DeckHold> deck_holds;

    void setup(FugitifMatch& owner, TruckRig& owner_rig);
    void refresh();

    // The facts of a body the deck tests read.
    DeckCar deck_car(const RigidBody3D& body) const;
    bool has_deck_support(const RigidBody3D& body) const;
    bool has_deck_occupation(const RigidBody3D& body) const;
    // A pursuer wheel rests on this deck or its ramp (rays that ignore every pursuer body).
    bool has_boarding_support(const RigidBody3D& body) const;

    // --- GameScene ---
    const std::vector<RigidBody3D*>& competitors() const override;
    const CollisionObject3D* ground() const override;
    int track_id() const override;
    PhysicsWorld* physics() const override;
    const Circuit* circuit() const override;
    SurfaceSample surface_at(const Vector3& point) const override;
    const CollisionObject3D* trailer() const override;
    const CollisionObject3D* truck() const override;
    Vector3 support_velocity(const Vector3& point) const override;
    Vector3 trailer_velocity() const override { return trailer_linear_velocity; }
    double trailer_yaw_rate() const override { return trailer_yaw; }
    deck_geometry::DeckDimensions deck() const override { return {DECK_WIDTH, DECK_LENGTH, DECK_TOP}; }
    const DeckScene* deck_scene() const override { return this; }
    double countdown() const override;
    bool menu_open() const override;
    double elapsed() const override { return elapsed_seconds; }
    int difficulty() const override;
    bool vehicle_on_deck(const RigidBody3D& body) const override;
    // The course world's obstacle rectangles: a pursuer's straight shortcut must not cross them.
    std::vector<Rect2> nav_obstacles() const override;
    std::optional<double> deck_hold_seconds(const RigidBody3D& body) const override;
    std::optional<Transform3D> road_rescue_pose(const RigidBody3D& body) const override;

    // The course navigation's next steering point from `from` toward `to`.
    Vector3 route_target(const Vector3& from, const Vector3& to) const;

    // --- KingBotScene ---
    double path_distance() const override;
    // The rig's gauge phase and forward speed (a Fugitif truck has no director).
    TruckView truck_view() const override;
    bool outside_world(const Vector3& point) const override;
    void remember_road_position(const RigidBody3D& body, const BotDrive& drive) override;

    // --- DeckScene ---
    Transform3D trailer_transform() const override;
    std::optional<DeckRayHit> cast_ray(const Vector3& from, const Vector3& direction, double reach,
                                       std::uint64_t exclude) const override;

private:
    // The trailer's last pose and its orthonormalized form: the bots and deck tests ask for it
    // many times a step while it moves once.
    mutable bool trailer_pose_known_ = false;
    mutable Transform3D trailer_pose_in_, trailer_pose_out_;
    mutable std::vector<RigidBody3D*> competitors_;
};

}  // namespace velkstra::game
