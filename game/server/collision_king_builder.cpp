/*
 * Supplies a King round with its physical bodies: dressed cars, the track's world, and the trailer
 * with its tractor. The world is assembled under a temporary node, moved into the round's arena
 * and then registered with `set_world`. The trailer and tractor are added to the round first and
 * then registered with `set_rig`. Both registrations pass pointers to nodes that already belong to
 * the round's side.
 */
#include "game/server/collision_king_builder.hpp"

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/physics_material.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/models/solid_kit.hpp"
#include "game/round/king_round.hpp"
#include "game/server/collision_assets.hpp"
#include "game/trailer/deck_geometry.hpp"
#include "game/trailer/ramp_entry.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/route_types.hpp"
#include "game/world/docks_base.hpp"
#include "game/world/world_builder.hpp"
#include "game/world/world_host.hpp"

namespace velkstra::game {

namespace {

// Added to each side of the fallback road: a half width of 5 gives a ribbon from -5.8 to 5.8.
constexpr double VERGE = 0.8;

}  // namespace

VehicleParts CollisionKingBuilder::dress_vehicle(VehicleBody& body, const std::string& color, int model_id, int,
                                                 int racing_number) {
    // Keeps the pilot's look as data on the body, since no model is built here to carry the number
    // or the paint colour.
    body.set_meta(vehicle_metas::PILOT_VISUAL, Record{{"vehicle", model_id}, {"number", racing_number}, {"paint_color", color}});
    return collision_assets::car(body, model_id);
}

void CollisionKingBuilder::build_world(KingRound& round) {
    const Circuit* route = round.circuit();
    // Built apart from the tree with the plain looks: colliders, obstacles and markers only.
    Node3D staging("Circuit");
    WorldHost host;
    host.arena = &staging;
    host.circuit = route;
    host.track_id = round.track_id();
    host.grid_pose = [&round](int index, double distance) { return round.grid_pose(index, distance); };
    if (round.track_id() == Circuit::DOCKS) docks_base::lay(host);
    world_builder::build(host);
    if (!host.ground) {
        // The least world, as the game builds it when a track cannot be: a floor and the road.
        host.ground = staging.add(std::make_unique<StaticBody3D>("Ground"));
        const double hw = route->half_width;
        const RouteMesh road = route->ribbon(-(hw + VERGE), hw + VERGE, 0.013);
        host.ground->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(road.faces()), Transform3D(), "Road"));
        const Rect2 b = route->bounds;
        // The floor is 1.0 thick and centred at -2.5, so its top lies at -2.0, below the road. The
        // bounds are two-dimensional: their y becomes the world's z.
        const Vector3 centre(b.position.x + b.size.x / 2, -0.5f - 2.0f, b.position.y + b.size.y / 2);
        solid_box(host.ground, Vector3(b.size.x, 1.0f, b.size.y), centre);
    }
    while (staging.child_count() > 0) round.arena()->add_child(staging.remove_child(staging.child(0)));
    // Comes after the move. `remove_child` hands over each node itself, not a copy, so the
    // pointers gathered in `host` still name the nodes now under the arena. Anything left under
    // `staging` would be destroyed with it on return.
    round.set_world(host.ground, host.solid_objects);
}

void CollisionKingBuilder::build_trailer(KingRound& round) {
    constexpr double DECK_WIDTH = KingRound::DECK_WIDTH, DECK_LENGTH = KingRound::DECK_LENGTH;
    constexpr double DECK_TOP = KingRound::DECK_TOP, RAMP_WIDTH = KingRound::RAMP_WIDTH;
    constexpr double RAMP_LENGTH = KingRound::RAMP_LENGTH;
    // The colliders of the game's trailer and tractor, in the same order and places.
    const auto shared = PhysicsMaterial::make(0.65f);
    auto trailer = std::make_unique<AnimatableBody3D>("Trailer");
    trailer->set_physics_material_override(shared);
    AnimatableBody3D* trailer_body = round.add(std::move(trailer));
    // The front wall, ramp and drawbar are placed from this half length, so they follow
    // DECK_LENGTH; the deck and side rails have a literal length of 4.4.
    const float half = float(DECK_LENGTH / 2);
    // The centre sits half the box's 0.2 height below DECK_TOP, which puts the upper face exactly
    // at DECK_TOP.
    solid_box(trailer_body, Vector3(3.4f, 0.2f, 4.4f), Vector3(0, float(DECK_TOP) - 0.1f, 0));
    for (float side : {-1.0f, 1.0f}) solid_box(trailer_body, Vector3(0.15f, 0.24f, 4.4f), Vector3(side * 1.55f, 0.7f, 0));
    for (int side : {-1, 1}) {
        const auto points = ramp_entry::curb_points(side, DECK_WIDTH, DECK_LENGTH, DECK_TOP);
        trailer_body->add(std::make_unique<CollisionShape3D>(
            ConvexPolygonShape3D::make(std::vector<Vector3>(points.begin(), points.end())), Transform3D(), "Curb"));
    }
    // The wall stands on the deck at the negative z end, from DECK_TOP to DECK_TOP + 1.1, opposite
    // the ramp.
    solid_box(trailer_body, Vector3(3.4f, 1.1f, 0.2f), Vector3(0, float(DECK_TOP) + 0.55f, -half + 0.1f));
    // Spans DECK_TOP + 1.0975 to DECK_TOP + 1.1625, so it overlaps the wall's top slightly and
    // leaves no gap.
    solid_box(trailer_body, Vector3(3.4f, 0.065f, 0.23f), Vector3(0, float(DECK_TOP) + 1.13f, -half + 0.1f));
    const RouteMesh ramp = ramp_entry::ramp_mesh(RAMP_WIDTH, RAMP_LENGTH, half);
    trailer_body->add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(ramp.faces(), true), Transform3D(), "Ramp"));
    // At 1.8 long, it runs from 0.25 inside the deck's front end to 1.55 beyond it, towards the
    // tractor.
    solid_box(trailer_body, Vector3(0.32f, 0.24f, 1.8f), Vector3(0, 0.73f, -half - 0.65f));

    auto tractor = std::make_unique<AnimatableBody3D>("Tractor");
    tractor->set_physics_material_override(shared);
    AnimatableBody3D* truck_body = round.add(std::move(tractor));
    // The returned pivots are ignored; only the colliders matter here.
    collision_assets::truck(*truck_body);
    round.set_rig(truck_body, trailer_body, {});
}

}  // namespace velkstra::game
