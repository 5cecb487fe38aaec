/*
 * Places up to six decor models per track from a fixed table, with box colliders and advertising
 * metas. decorate() walks the track's row: it derives a pose from the circuit, sets the item on
 * the ground, tests its distance to the road, and only then has the looks read the model and
 * creates the node. An item that fails a test is left out and the others go on. The arena's meta
 * lists just the items placed.
 */
#include "game/world/decor_kit.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/selene_route.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::decor_kit {

namespace {

constexpr double PI = std::numbers::pi;

// Indexed by track id, and within a row by item slot, which decorate() gives fixed roles: slots 2
// and 3 stand farther from the road, 4 is the billboard and 5 the arch. An empty second string
// means no advertising metas. Reordering items changes their station, side and colliders.
const std::array<Row, KIT_TRACKS> ROWS = {{
    {{{{"docks_bollard", "", {0.7f, 0.9f, 0.7f}},
       {"docks_cargo", "", {2.5f, 1.0f, 1.45f}},
       {"docks_container_tower", "Ad_docks_big_object", {4.9f, 4.8f, 6.0f}},
       {"docks_crane", "Ad_docks_crane", {3.0f, 10.0f, 1.6f}},
       {"docks_billboard", "Ad_docks_billboard", {5.0f, 0.2f, 0.9f}},
       {"docks_gantry", "Ad_docks_gantry", {1.0f, 5.0f, 1.0f}}}},
     {true, false, true, false, true, true},
     {1.3f, 1.15f, 1.0f},
     10.0},
    {{{{"cone", "", {0.6f, 0.1f, 0.6f}},
       {"tires", "", {1.1f, 0.7f, 1.1f}},
       {"barrier", "", {0.84f, 0.88f, 2.4f}},
       {"container", "Signaletique_VELKSTRA", {2.3f, 2.15f, 4.7f}},
       {"billboard", "Signaletique_VELKSTRA", {3.0f, 0.15f, 0.7f}},
       {"gantry", "Signaletique_VELKSTRA", {0.8f, 3.55f, 1.12f}}}},
     {true, false, true, true, true, true},
     {3.8f, 2.1f, 1.0f},
     3.35},
    {{{{"canyon_cactus", "", {1.2f, 3.7f, 0.8f}},
       {"canyon_rocks", "", {4.0f, 1.4f, 2.0f}},
       {"canyon_mesa_monument", "Ad_canyon_big_object", {7.2f, 3.3f, 7.6f}},
       {"canyon_totem", "Ad_canyon_totem", {1.5f, 5.8f, 1.25f}},
       {"canyon_billboard", "Ad_canyon_billboard", {5.0f, 0.2f, 0.9f}},
       {"canyon_rock_arch", "Ad_canyon_arch", {1.6f, 7.0f, 2.8f}}}},
     {true, false, false, true, true, true},
     {1.15f, 1.1f, 1.0f},
     10.3},
    {{{{"selene_moon_rocks", "", {2.8f, 1.1f, 1.4f}},
       {"selene_beacon", "", {1.2f, 4.1f, 1.2f}},
       {"selene_lander", "Ad_selene_big_object", {5.0f, 3.9f, 5.0f}},
       {"selene_obelisk", "Ad_selene_totem", {1.8f, 6.8f, 1.6f}},
       {"selene_billboard", "Ad_selene_billboard", {5.4f, 0.2f, 0.9f}},
       {"selene_airlock_arch", "Ad_selene_gantry", {1.2f, 4.0f, 2.3f}}}},
     {false, true, true, true, true, true},
     {1.2f, 1.1f, 1.0f},
     10.9},
    {{{{"glacier_snow_poles", "", {1.0f, 2.6f, 0.2f}},
       {"glacier_ice_cluster", "", {2.4f, 2.4f, 1.55f}},
       {"glacier_chalet", "Ad_glacier_big_object", {6.2f, 5.2f, 5.0f}},
       {"glacier_ice_totem", "Ad_glacier_totem", {2.5f, 6.3f, 1.25f}},
       {"glacier_billboard", "Ad_glacier_billboard", {5.0f, 0.2f, 0.9f}},
       {"glacier_ice_arch", "Ad_glacier_arch", {1.5f, 6.0f, 2.3f}}}},
     {false, false, true, true, false, true},
     {1.5f, 1.15f, 1.0f},
     9.0},
}};

// Each box is a static body of its own, a child of the root, so the centre is in the root's space
// and follows its transform. It is also listed in solid_objects.
void add_box(WorldHost& host, Node3D* root, const Vector3& size, const Vector3& centre) {
    auto* body = root->emplace_child<StaticBody3D>("DecorCollider");
    auto* shape = body->emplace_child<CollisionShape3D>("CollisionShape3D", BoxShape3D::make(size));
    shape->set_position(centre);
    host.solid_objects.push_back(body);
}

Vector3 mul(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

}  // namespace

// An id out of range gets the first or last row instead of failing; decorate() rejects such ids
// before it asks.
const Row& row(int track_id) { return ROWS[static_cast<std::size_t>(std::clamp(track_id, 0, KIT_TRACKS - 1))]; }

std::string model_path(const std::string& name) { return std::string(ASSET_ROOT) + name + "_cartoon_v1.glb"; }

void decorate(WorldHost& host) {
    const int track = host.track_id;
    if (track < 0 || track >= KIT_TRACKS || host.circuit == nullptr || host.arena == nullptr) return;
    const Circuit& c = *host.circuit;
    const Row& r = row(track);
    const bool moon = track == Circuit::MOON_BASE;
    DecorLooks& looks = host.looks->decor();
    const SeleneRoute* selene = moon ? c.selene_route.get() : nullptr;
    // The road's half-width varies by station on the moon route; elsewhere, or with no such route,
    // it is the circuit's constant.
    auto edge_at = [&](double station) { return selene != nullptr ? selene->extent(station) : c.half_width; };
    Record records = Record::array();

    for (int i = 0; i < 6; ++i) {
        if (!r.visible[static_cast<std::size_t>(i)]) continue;
        const Item& item = r.items[static_cast<std::size_t>(i)];
        // On the quarry without its scenery update, slot 5 is an ordinary roadside object: it gets
        // a lane beside the road, a single box and no arch scale.
        const bool arch = i == 5 && (track != Circuit::QUARRY || c.quarry_scenery_update);
        const int side = i % 2 == 0 ? -1 : 1;
        const double station = (track == Circuit::GLACIER && arch) ? 12.5 : STATIONS[static_cast<std::size_t>(i)] * c.length;
        const double base_edge = (moon && !arch) ? edge_at(station) : c.half_width;
        const double clearance = base_edge + ((i == 2 || i == 3) ? 20.0 : 14.0);
        const double lane = arch ? 0.0 : side * clearance;
        const Transform3D pose = c.sample(station, lane);
        const Vector3 right = pose.basis.x();
        Vector3 position = pose.origin;
        const bool chalet = track == Circuit::GLACIER && i == 2;
        if (chalet) position = v3(-43, 0, 86);
        const Vector3 size = item.size;
        const Vector3 scale = arch ? r.arch_scale : Vector3(1, 1, 1);

        if (!arch) {
            if (selene != nullptr) {
                const Vector3 back = pose.basis.z();
                // Takes the lowest ground under the centre and the four footprint corners, then
                // goes 0.2 lower, so that no corner hangs in the air on a slope.
                double low = selene_ground::height(c, position);
                for (int sx : {-1, 1})
                    for (int sz : {-1, 1}) {
                        const Vector3 corner = position + right * (0.5f * size.x * sx) + back * (0.5f * size.z * sz);
                        low = std::min(low, selene_ground::height(c, corner));
                    }
                position.y = static_cast<float>(low - 0.2);
            } else {
                position.y = 0.0f;
            }
            const RouteProjection p = c.nearest(position);
            // The edge is read at the nearest station, which may belong to another stretch than
            // the item's own. A 4.9 by 6.0 footprint needs a gap of more than 6 m beyond that
            // edge: 3 for half its longer side and 3 spare.
            const double edge = selene != nullptr ? edge_at(p.distance) : c.half_width;
            if (p.gap <= edge + std::max(size.x, size.z) * 0.5 + 3.0) {
                log::warning(std::string("Scenery too close to road: ") + item.model);
                continue;
            }
        } else {
            // The feet stand this far to each side of the centre line. With an offset of 3.35 and
            // a scale of 3.8 that is 12.73 m; a pillar 0.8 wide takes 1.52 plus the 2 m margin, so
            // on a straight the road's half-width may be 9.21 at most. One foot too close refuses
            // the whole arch.
            const double reach = r.foot_offset * scale.x;
            const Vector3 feet[2] = {position - right * static_cast<float>(reach),
                                     position + right * static_cast<float>(reach)};
            // The arch rests on the lower of its two feet, so neither floats; the other tracks
            // keep the height of the route pose.
            if (track == Circuit::QUARRY || moon) {
                double low = std::min(c.terrain_height(feet[0]), c.terrain_height(feet[1]));
                if (moon) low -= 0.1;
                position.y = static_cast<float>(low);
            }
            bool refused = false;
            for (const Vector3& foot : feet) {
                const RouteProjection p = c.nearest(foot);
                const double edge = selene != nullptr ? edge_at(p.distance) : c.half_width;
                if (p.gap < edge + size.x * scale.x * 0.5 + 2.0) refused = true;
            }
            if (refused) {
                log::warning(std::string("Arch clearance too narrow: ") + item.model);
                continue;
            }
        }

        // The model is the looks' (its colliders are its footprint's boxes, never its meshes); a
        // model file that cannot be read leaves the item out.
        if (!looks.read_model(track, i)) continue;

        Basis basis;
        if (arch) {
            basis = pose.basis;
        } else if (i == 4) {
            // The z axis points from the billboard back across the road: slot 4 is on the negative
            // side, so z is the pose's right. x is then built from y and z to keep the basis
            // right-handed.
            const Vector3 z = right * static_cast<float>(-side);
            const Vector3 y = Vector3::up();
            basis = Basis::from_columns(y.cross(z).normalized(), y, z);
        } else if (chalet) {
            basis = Basis::from_yaw(PI);
        } else {
            basis = Basis::from_yaw(yaw_of(pose));
        }
        auto* root = host.arena->emplace_child<Node3D>(std::string("DecorKit_") + item.model);
        root->set_transform(Transform3D(basis, position));
        looks.place_model(*root, i, arch, scale);

        if (!arch) {
            if (i == 4) {
                // Only two low foot pads collide, not the panel above them; the item's size serves
                // the placement tests alone.
                add_box(host, root, v3(0.52, 0.14, 0.72), v3(-1.35, 0.07, 0));
                add_box(host, root, v3(0.52, 0.14, 0.72), v3(1.35, 0.07, 0));
            } else {
                add_box(host, root, size, v3(0, size.y / 2, 0));
            }
        } else if (track == Circuit::QUARRY) {
            // Measured on the unscaled model, then multiplied by the arch scale. The lowest
            // overhead box, 1.15 high and centred at 3.185, has its underside at 2.61, and the
            // feet are 6.7 apart and 0.78 wide; the two clearance metas below repeat these numbers
            // and must change with them.
            for (int s : {-1, 1}) {
                add_box(host, root, mul(v3(0.78, 0.16, 1.12), scale), mul(v3(3.35 * s, 0.08, 0), scale));
                add_box(host, root, mul(v3(0.64, 3.56, 0.16), scale), mul(v3(3.35 * s, 1.855, 0), scale));
            }
            add_box(host, root, mul(v3(7.34, 0.59, 0.16), scale), mul(v3(0, 3.34, 0), scale));
            add_box(host, root, mul(v3(4.1, 1.15, 0.3), scale), mul(v3(0, 3.185, 0), scale));
            root->set_meta("clear_span_m", (6.7 - 0.78) * scale.x);
            root->set_meta("clear_height_m", 2.61 * scale.y);
        } else {
            const Vector3 pillar = mul(size, scale);
            for (int s : {-1, 1}) {
                const double x = r.foot_offset * scale.x * s;
                add_box(host, root, pillar, v3(x, pillar.y / 2, 0));
                if (moon) {
                    const Vector3 foot = root->to_global(v3(x, 0, 0));
                    // The root sits 0.1 below the lower foot, so this is how far the terrain rises
                    // above it at each foot: feet at 1.0 and 1.5 put the root at 0.9 and give 0.18
                    // (the minimum) and 0.6.
                    const double h = std::max(0.18, c.terrain_height(foot) - position.y);
                    add_box(host, root, v3(pillar.x, h, pillar.z), v3(x, h / 2, 0));
                }
            }
        }
        if (item.material[0] != '\0') {
            root->set_meta("advertising_material", item.material);
            root->set_meta("advertising_format", arch ? "arch" : (i == 4 ? "landscape" : "object"));
        }
        records.push_back(Record{{"model", item.model}, {"station_m", station}, {"lane_m", lane},
                                 {"advertising_material", item.material}});
    }
    host.arena->set_meta("cartoon_decor_kit", std::move(records));
}

}  // namespace velkstra::game::decor_kit
