// What a King bot reads of the race scene beyond the shared game scene: the truck's station and
// director, the world's edge and the rescue bookkeeping. The King round scene implements it.
#pragma once

#include "game/trailer/truck_director.hpp"
#include "game/vehicles/game_scene.hpp"

namespace velkstra::game {

class BotDrive;
// What a driver reads of the truck it hunts: its defence phase, its forward speed and how fast
// it drifts across the road.
struct TruckView {
    TruckStage stage = TruckStage::Calm;
    double speed = 0.0;
    double lane_speed = 0.0;
};

class KingBotScene : public GameScene {
public:
    // The truck's station on the route.
    virtual double path_distance() const = 0;
    // The truck's driver; null reads as a calm truck standing still.
    virtual const TruckDirector* director() const { return nullptr; }
    // The truck as the drivers see it: by default the director's, a calm truck standing still
    // without one. A scene whose truck has no director answers from its own state.
    virtual TruckView truck_view() const;
    // The point lies outside the world's playable area.
    virtual bool outside_world(const Vector3& point) const { return false; }
    // The car is on the world: remember its road station for a later rescue.
    virtual void remember_road_position(const RigidBody3D& body, const BotDrive& drive) {}
};

// The trailer's transform as the bots see it: the deck scene's, else the trailer body's, else
// the identity (a scene without a trailer).
Transform3D bot_trailer_transform(const GameScene& scene);

}  // namespace velkstra::game
