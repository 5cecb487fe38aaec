// WorldLooks: what a world builder hands to whoever draws the world. The builder lays the
// colliders, the obstacles' roots and the markers, draws its random numbers and tells its looks
// each drawn piece where it stands, in build order; the looks put the meshes there. A world
// nobody sees gets the plain WorldLooks, whose calls do nothing, so a builder never asks who
// watches and its colliders are the same either way.
//
// The looks that draw live on the view side (world_view); a host that draws hands them to its
// WorldHost.
#pragma once

#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/transform3d.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra {
class Node3D;
}  // namespace velkstra

namespace velkstra::game {

struct WorldHost;

// The forest's drawn pieces (forest_world).
class ForestLooks {
public:
    // One undergrowth instance: its transform and colour.
    struct Tuft {
        Transform3D transform;
        Color colour;
    };
    // The instances of one 64 m tile and one kind (0 grass tuft, 1 fern, 2 bush).
    struct TuftBatch {
        int tile_x = 0, tile_z = 0, kind = 0;
        std::vector<Tuft> items;
    };

    virtual ~ForestLooks() = default;
    // The floor's mesh on the ground body (before its collider), then the verge and the road.
    virtual void floor(WorldHost&) {}
    virtual void road(WorldHost&) {}
    // The bumps' sloping shoulders, drawn over their collider.
    virtual void shoulders(WorldHost&, const RouteMesh&) {}
    virtual void branch_road(WorldHost&, const RouteMesh&) {}
    // A tree `height` tall under `root` (species 0 pine, else broadleaf); a backdrop tree (not
    // physical) has fewer, coarser crowns.
    virtual void tree(WorldHost&, Node3D&, double /*height*/, int /*species*/, bool /*physical*/) {}
    virtual void fern(WorldHost&, Node3D&) {}
    virtual void log_pile(WorldHost&, Node3D&) {}
    virtual void sponsor_board(WorldHost&, Node3D&, int /*index*/) {}
    virtual void route_marker(WorldHost&, Node3D&) {}
    // The finish gate: each post (side -1, +1) in two parts around its collider, then the beam and its sign.
    virtual void gate_post(WorldHost&, Node3D&, int /*side*/) {}
    virtual void gate_post_band(WorldHost&, Node3D&, int /*side*/) {}
    virtual void gate_beam(WorldHost&, Node3D&) {}
    virtual void gate_sign(WorldHost&, Node3D&) {}
    virtual void undergrowth(WorldHost&, const std::vector<TuftBatch>&) {}
    virtual void start_marks(WorldHost&) {}
};

// The glacier's drawn pieces (glacier_world).
class GlacierLooks {
public:
    // An ice spire: a cylinder of those radii, height and sides, placed by `place` in its root.
    struct Spire {
        float top = 0, bottom = 0, height = 0;
        int sides = 0;
        Transform3D place;
    };

    virtual ~GlacierLooks() = default;
    // The snow floor's mesh on the ground body (before its collider).
    virtual void floor(WorldHost&) {}
    // The field either side of the road: the relief that carries the cars, or a flat snowfield.
    virtual void relief(WorldHost&, const RouteMesh&) {}
    virtual void snowfield(WorldHost&) {}
    // The packed road and its two blue lines.
    virtual void road(WorldHost&) {}
    virtual void snowbank(WorldHost&, Node3D&) {}
    virtual void snowbank_pole(WorldHost&, Node3D&, int /*side*/) {}
    virtual void frozen_lake(WorldHost&) {}
    virtual void lake_cracks(WorldHost&) {}
    // A spire before its collider, its snow cap (at `cap`, for a spire `width` wide) after.
    virtual void ice_spire(WorldHost&, Node3D&, const Spire&) {}
    virtual void ice_spire_cap(WorldHost&, Node3D&, double /*width*/, int /*sides*/, const Transform3D& /*cap*/) {}
    virtual void distant_peak(WorldHost&, Node3D&) {}
    virtual void tree(WorldHost&, Node3D&, double /*height*/) {}
    virtual void cabin(WorldHost&, Node3D&, const char* /*nameplate*/) {}
    virtual void snowcat(WorldHost&, Node3D&) {}
    virtual void sponsor_board(WorldHost&, Node3D&, int /*index*/, const char* /*caption*/) {}
    virtual void start_marks(WorldHost&) {}
};

// The decor kit's models (decor_kit).
class DecorLooks {
public:
    virtual ~DecorLooks() = default;
    // Reads item `index`'s model of `track` before the item's root is laid; false when its file
    // is there but cannot be read, and the item is left out. Nothing read, nothing refused.
    virtual bool read_model(int /*track*/, int /*index*/) { return true; }
    // The model read last, under the item's root (an arch's at `scale`).
    virtual void place_model(Node3D&, int /*index*/, bool /*arch*/, const Vector3& /*scale*/) {}
};

class WorldLooks {
public:
    virtual ~WorldLooks() = default;
    virtual ForestLooks& forest();
    virtual DecorLooks& decor();
    virtual GlacierLooks& glacier();
    // The static mesh merge every built world ends with, over `root`.
    virtual void merge(Node3D& /*root*/) {}
};

// The looks of a world nobody sees.
WorldLooks& unseen_world();

}  // namespace velkstra::game
