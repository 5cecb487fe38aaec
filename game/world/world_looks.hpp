// WorldLooks: what a world builder hands to whoever draws the world. The builder lays the
// colliders, the obstacles' roots and the markers, draws its random numbers and tells its looks
// each drawn piece where it stands, in build order; the looks put the meshes there. A world
// nobody sees gets the plain WorldLooks, whose calls do nothing, so a builder never asks who
// watches and its colliders are the same either way.
//
// The looks that draw live on the view side (world_view); a host that draws hands them to its
// WorldHost.
#pragma once

#include <cstdint>
#include <string>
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

// The docks' drawn pieces: the base the King round lays (docks_base), the gravel ground
// (docks_ground) and the harbour (docks_scenery).
class DocksLooks {
public:
    virtual ~DocksLooks() = default;
    // The flat quay floor's mesh on the ground body (before its collider).
    virtual void quay_floor(WorldHost&) {}
    // The verge (whose faces are the road's collider) and the asphalt over it.
    virtual void road(WorldHost&, const RouteMesh& /*verge*/) {}
    // The aprons from the road edge down to the quay, marked "docks_apron" for the gravel.
    virtual void embankments(WorldHost&, const RouteMesh&) {}
    // The chalk lines, centre dashes and kerbs.
    virtual void markings(WorldHost&) {}
    // A fence rail of that size and place on its body, then the caps along side `side`.
    virtual void fence_rail(WorldHost&, Node3D& /*body*/, const Vector3& /*size*/, const Vector3& /*at*/) {}
    virtual void fence_caps(WorldHost&, Node3D& /*body*/, int /*side*/) {}
    // The grid boxes at the host's grid poses.
    virtual void grid_marks(WorldHost&) {}
    // The gravel ground over the quay floor it replaces: the `nx` × `nz` height grid and the
    // triangles of its full collider (the drawn mesh takes its normals from them), on the
    // ground body before its collider; the aprons are repainted with the gravel.
    virtual void gravel(WorldHost&, const std::vector<Vector3>& /*grid*/, const std::vector<std::uint32_t>& /*indices*/,
                        int /*nx*/, int /*nz*/) {}
    // The harbour: the water, the quay wall, the boats and the far sheds.
    virtual void waterfront(WorldHost&) {}
    // A crane over its collider.
    virtual void crane(WorldHost&, Node3D&) {}
    // The inner basin: its water, then each side `s`: the wall under `wall` before its collider,
    // the wall's railing, bollards and tyres after, the end under `end` before its collider and
    // its railing after; then the basin's tug.
    virtual void basin_water(WorldHost&, Node3D& /*basin*/) {}
    virtual void basin_wall(WorldHost&, Node3D& /*wall*/, int /*s*/) {}
    virtual void basin_side(WorldHost&, Node3D& /*basin*/, int /*s*/) {}
    virtual void basin_end(WorldHost&, Node3D& /*end*/, int /*s*/) {}
    virtual void basin_end_rail(WorldHost&, Node3D& /*basin*/, int /*s*/) {}
    virtual void basin_tug(WorldHost&) {}
    // A warehouse `w` × `d` over its collider, with `title` on its gable.
    virtual void warehouse(WorldHost&, Node3D&, double /*w*/, double /*d*/, const std::string& /*title*/) {}
    // Silo `index` at `x` in the silos' root (after its collider), then the pipe along them.
    virtual void silo(WorldHost&, Node3D&, double /*x*/, int /*index*/) {}
    virtual void silo_pipe(WorldHost&, Node3D&) {}
    virtual void freight(WorldHost&, Node3D&, const Color& /*paint*/, const std::string& /*code*/) {}
    virtual void cargo_yard(WorldHost&, Node3D&) {}
    virtual void forklift(WorldHost&, Node3D&) {}
    virtual void lamp(WorldHost&, const Vector3& /*at*/, double /*yaw*/) {}
    virtual void corner_marker(WorldHost&, double /*station*/) {}
    virtual void harbour_signs(WorldHost&) {}
    virtual void start_marks(WorldHost&) {}
    // The Fugitif duel over the docks, laid over the harbour spread to its wider route: whether a
    // drawn piece standing in the arena stretches with the spread (its basis too, not only its
    // place); the harbour's drawn quay floor cleared off the ground body before the duel's field
    // replaces it; and the duel's own static mesh merge at the end.
    virtual bool stretches(const Node3D& /*piece*/) const { return false; }
    virtual void clear_quay_floor(WorldHost&) {}
    virtual void duel_merge(WorldHost&) {}
    // Its gravel field (the grid whose faces are its collider)
    // on the ground body, the road's paint with the trucks' start boxes, each boundary wall's
    // box of that size and place (before its collider) and the wall's caps along side `side`.
    virtual void duel_gravel(WorldHost&, const RouteMesh& /*grid*/) {}
    virtual void duel_road(WorldHost&, const std::vector<Transform3D>& /*start_boxes*/) {}
    virtual void duel_wall(WorldHost&, Node3D& /*wall*/, const Vector3& /*size*/, const Vector3& /*at*/) {}
    virtual void duel_wall_caps(WorldHost&, Node3D& /*wall*/, int /*side*/) {}
};

// The quarry's and the moon base's drawn pieces (terrain_world).
class TerrainLooks {
public:
    // One pebble of the moon base's scatter: its transform and its shade of the pebble grey.
    struct Pebble {
        Transform3D transform;
        float shade = 1;
    };

    virtual ~TerrainLooks() = default;
    // The track's paints, before anything is laid.
    virtual void paints(WorldHost&) {}
    // The quarry's flat floor on the ground body (before its collider).
    virtual void quarry_floor(WorldHost&) {}
    // The moon base's ground grid (before its collider), then the sinking skirt and the far plane.
    virtual void lunar_ground(WorldHost&, const RouteMesh& /*grid*/) {}
    virtual void lunar_skirt(WorldHost&) {}
    // A soil strip whose faces are a ground collider: the road band, the verge, the shoulders.
    virtual void soil(WorldHost&, const RouteMesh&) {}
    virtual void road(WorldHost&) {}
    // A boulder of that shape (a sphere's corners, bent) at `at` under `parent`.
    virtual void rock(WorldHost&, Node3D* /*parent*/, const RouteMesh& /*shape*/, const Vector3& /*at*/) {}
    virtual void cliff_slab(WorldHost&, const Vector3& /*at*/) {}
    // The conveyor on its body: each leg at `at` before its collider, each side's brace, the
    // frame before its collider, then the belt.
    virtual void conveyor_leg(WorldHost&, Node3D&, const Vector3& /*at*/) {}
    virtual void conveyor_brace(WorldHost&, Node3D&, int /*side*/) {}
    virtual void conveyor_frame(WorldHost&, Node3D&) {}
    virtual void conveyor_belt(WorldHost&, Node3D&) {}
    // The excavator, the containers and the work yard's lamps and sign.
    virtual void quarry_yard(WorldHost&) {}
    virtual void quarry_lamps(WorldHost&) {}
    // A moon base island on its body (before its collider): its triangles, three corners each.
    virtual void island(WorldHost&, Node3D&, const std::vector<Vector3>& /*triangles*/) {}
    virtual void crater(WorldHost&, const Vector3& /*at*/, double /*radius*/) {}
    // A leg box of that size and centre under `root` (before its collider).
    virtual void support(WorldHost&, Node3D& /*root*/, const Vector3& /*size*/, const Vector3& /*centre*/) {}
    // The habitat on its body: each module's hull at `z` before its collider, its trim after its
    // legs; the tube; each solar panel at `place`; the dish; the sign.
    virtual void habitat_hull(WorldHost&, Node3D&, double /*z*/) {}
    virtual void habitat_trim(WorldHost&, Node3D&, double /*z*/) {}
    virtual void habitat_tube(WorldHost&, Node3D&) {}
    virtual void solar_panel(WorldHost&, Node3D&, const Transform3D& /*place*/) {}
    virtual void habitat_dish(WorldHost&, Node3D&) {}
    virtual void habitat_sign(WorldHost&, Node3D&) {}
    // The earth and the stars at those places.
    virtual void sky(WorldHost&, const std::vector<Vector3>& /*stars*/) {}
    virtual void pebbles(WorldHost&, const std::vector<Pebble>&) {}
    // The rover on its body: the hull before its collider, the wheels and mast after.
    virtual void rover_body(WorldHost&, Node3D&) {}
    virtual void rover_gear(WorldHost&, Node3D&) {}
    virtual void tank(WorldHost&, Node3D&) {}
    // A route beacon standing at `foot`.
    virtual void beacon(WorldHost&, const Vector3& /*foot*/) {}
    // The start line and the grid's side lines, then the track's name board at `centre`.
    virtual void start_marks(WorldHost&) {}
    virtual void welcome_sign(WorldHost&, const Vector3& /*centre*/, double /*yaw*/) {}
};

// The canyon's drawn pieces (canyon_world, canyon_landscape).
class CanyonLooks {
public:
    virtual ~CanyonLooks() = default;
    // The canyon's paints, before anything is laid.
    virtual void paints(WorldHost&) {}
    // The desert floor on the ground body (before its collider).
    virtual void floor(WorldHost&) {}
    // The embankments and the sand shoulder, whose faces are their colliders.
    virtual void embankments(WorldHost&, const RouteMesh&) {}
    virtual void shoulder(WorldHost&, const RouteMesh&) {}
    // The asphalt and its edge lines; a sand zone over the road; the centre dashes.
    virtual void road(WorldHost&) {}
    virtual void sand_zone(WorldHost&, const RouteMesh&) {}
    virtual void dashes(WorldHost&) {}
    // A mesa's sculpted skin (radius, height, seed) placed by `place` in the arena.
    virtual void mesa(WorldHost&, const Transform3D& /*place*/, double /*r*/, double /*height*/, int /*seed*/) {}
    virtual void arch_block(WorldHost&, const Transform3D& /*place*/) {}
    // The railings on the lookout mesa at `at`.
    virtual void lookout_rails(WorldHost&, const Vector3& /*at*/) {}
    virtual void dune(WorldHost&, const Transform3D& /*place*/) {}
    // A cactus `height` tall in its root: the trunk before its collider, the arms after.
    virtual void cactus_trunk(WorldHost&, Node3D&, double /*height*/) {}
    virtual void cactus_arms(WorldHost&, Node3D&, double /*height*/) {}
    virtual void dry_bush(WorldHost&, const Vector3& /*at*/) {}
    // A rock of size `q` in rock colour `paint` (0-3) placed by `place`.
    virtual void rock(WorldHost&, const Transform3D& /*place*/, double /*q*/, int /*paint*/) {}
    // Billboard `index` in its root: each post and the board before their colliders, then the
    // lights and the texts.
    virtual void billboard_post(WorldHost&, Node3D&, double /*x*/) {}
    virtual void billboard_board(WorldHost&, Node3D&) {}
    virtual void billboard_face(WorldHost&, Node3D&, int /*index*/) {}
    // A sign's board and text in its root, then each post of that size at `at` (before its collider).
    virtual void grounded_sign(WorldHost&, Node3D&, const char* /*text*/, double /*width*/) {}
    virtual void sign_post(WorldHost&, Node3D&, const Vector3& /*size*/, const Vector3& /*at*/) {}
    virtual void start_line(WorldHost&) {}
    virtual void grid_lines(WorldHost&) {}
    // After the merge: the buttes, arches, clouds and sagebrush beyond the playable world; then
    // each large advertising space `number` (1-3) in its root.
    virtual void backdrop(WorldHost&) {}
    virtual void ad_space(WorldHost&, Node3D&, int /*number*/, const char* /*title*/, const char* /*caption*/,
                          const Color& /*colour*/) {}
};

class WorldLooks {
public:
    virtual ~WorldLooks() = default;
    virtual ForestLooks& forest();
    virtual DecorLooks& decor();
    virtual DocksLooks& docks();
    virtual GlacierLooks& glacier();
    virtual TerrainLooks& terrain();
    virtual CanyonLooks& canyon();
    // The static mesh merge every built world ends with, over `root`.
    virtual void merge(Node3D& /*root*/) {}
};

// The looks of a world nobody sees.
WorldLooks& unseen_world();

}  // namespace velkstra::game
