/*
 * Builds the harbour by running one fixed list of placements, with positions written out as
 * numbers. Each kind of prop has a method that makes a root node in the arena, hangs colliders on
 * it and lets the docks looks draw the visible part there. Every collider body passes through
 * enlist(), which adds it to the host's solid objects and notes its world pose and size. Those
 * notes are published as a marker once the last prop stands. Reordering the calls in build()
 * therefore reorders both lists.
 */
#include "game/world/docks_scenery.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/docks_ground.hpp"
#include "game/models/solid_kit.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::docks_scenery {

namespace {

constexpr double PI = std::numbers::pi;

class Harbour {
public:
    explicit Harbour(WorldHost& h) : host(h), looks(h.looks->docks()), arena(h.arena) {}

    // The gravel comes first: it takes the flat floor's box off the host's ground body and puts
    // its own collider there.
    void build() {
        docks_ground::build(host);
        looks.waterfront(host);
        // Gives x = -190, -73, 44 and 161.
        for (int i : {0, 3, 6, 9}) crane(v3(-190 + 39 * i, 0, -184), PI);
        inner_harbour();
        warehouse(v3(-48, 0, -1), 21, 15, -PI / 2, "ATELIER / 01");
        silos(v3(49, 0, -2), 0);
        warehouse(v3(-44, 0, 70), 32, 17, PI, "VELKSTRA / LOGISTICS");
        warehouse(v3(54, 0, 70), 25, 17, PI, "DOCK / 04");
        crane(v3(-43, 0, -68), -0.1);
        crane(v3(32, 0, -68), 0.08);
        const Color row_paints[3] = {STEEL, RUST, Color::hex("#456B70")};
        for (int i = 0; i < 8; ++i) {
            const Vector3 at = v3(-75 + 20 * i, 0, -55 - 2 * (i % 2));
            freight(at, row_paints[i % 3], 0, numbered("DOCK / %02d", i + 1));
            // Containers 0, 3 and 6 carry a second one, so the row makes 8 + 3 = 11 bodies. The
            // 2.94 lift leaves 2 cm above the 2.92 m box below.
            if (i % 3 == 0) freight(at + v3(0.25, 2.94, 0), i == 0 ? RUST : STEEL, 0, "QZ / CARGO");
        }
        // The quarter turn lays the 8.12 m side along z; each of the four spots is stacked two
        // high.
        for (Vector2 p : {Vector2(-108, -26), Vector2(-108, 19), Vector2(108, -22), Vector2(108, 20)}) {
            freight(v3(p.x, 0, p.y), p.x < 0 ? RUST : STEEL, PI / 2, "QZ / LOGISTICS");
            freight(v3(p.x, 2.94, p.y), TRIM, PI / 2, "QZ / LOGISTICS");
        }
        const Color back_paints[3] = {STEEL, RUST, TRIM};
        for (int i = 0; i < 3; ++i) freight(v3(-6 + 11 * i, 0, 62), back_paints[i], 0, numbered("QZ / %02d", i + 10));
        for (Vector2 p : {Vector2(-30, -55), Vector2(62, -56), Vector2(-72, 51), Vector2(76, 50), Vector2(-43, 10),
                          Vector2(42, 8), Vector2(-13, 61), Vector2(10, -68)})
            cargo_yard(v3(p.x, 0, p.y));
        forklift(v3(-36, 0, -65), 0.5);
        forklift(v3(35, 0, 66), -1.5);
        forklift(v3(-50, 0, 12), 0.8);
        for (int s : {-1, 1})
            for (int i = 0; i < 7; ++i) looks.lamp(host, v3(-90 + 30 * i, 0, 53 * s), s < 0 ? PI : 0.0);
        for (double station : {68.0, 89.0, 107.0, 251.0, 272.0, 293.0}) looks.corner_marker(host, station);
        looks.harbour_signs(host);
        // Must follow the last prop, since a body enlisted later would be missing from the marker.
        Record bounds = Record::array();
        for (const PropPlacement& p : placements) bounds.push_back(p.to_record());
        set_marker(host, "docks_prop_bounds", std::move(bounds));
        set_marker(host, "docks_harbour", true);
    }

private:
    WorldHost& host;
    DocksLooks& looks;
    Node3D* arena;
    // Runs in the same order as the bodies added to solid_objects, but not with the same indices:
    // that list may already hold the two fence bodies.
    std::vector<PropPlacement> placements;

    Node3D* root(const char* name, const Vector3& at, double yaw, Node* parent = nullptr) {
        auto* r = (parent != nullptr ? parent : arena)->emplace_child<Node3D>(name);
        r->set_transform(yawed(yaw, at));
        return r;
    }

    // The prop must already have its final transform, because the world pose is computed here and
    // kept. The centre is in the prop's coordinates and the size stays along its own axes: a
    // warehouse at (-48, 0, -1) with centre (0, 3.2, 0) is noted at (-48, 3.2, -1).
    void enlist(StaticBody3D* body, Node3D* prop, const Vector3& centre, const Vector3& size) {
        host.solid_objects.push_back(body);
        placements.push_back({prop->global_transform() * Transform3D::from_origin(centre), size});
    }

    // One static body under the prop root holding one box collider.
    StaticBody3D* obstacle(Node3D* prop, const Vector3& size, const Vector3& centre) {
        auto* body = prop->emplace_child<StaticBody3D>(prop->name() + "Body");
        solid_box(body, size, centre);
        enlist(body, prop, centre, size);
        return body;
    }

    // The basin root sits at the origin unturned, so offsets below are also world positions. Walls
    // 1.2 m thick at z = ±10.6 have inner faces at ±10, and the 20 m ends fit between them. Each
    // pass adds a wall, then an end.
    void inner_harbour() {
        Node3D* basin = root("InnerHarbour", Vector3::zero(), 0);
        looks.basin_water(host, *basin);
        for (int s : {-1, 1}) {
            Node3D* wall = root("BasinWall", Vector3::zero(), 0, basin);
            looks.basin_wall(host, *wall, s);
            obstacle(wall, v3(64, 1.86, 1.2), v3(0, 0.93, 10.6 * s));
            looks.basin_side(host, *basin, s);
            Node3D* end = root("BasinEnd", Vector3::zero(), 0, basin);
            looks.basin_end(host, *end, s);
            obstacle(end, v3(1.2, 1.86, 20), v3(31.6 * s, 0.93, 0));
            looks.basin_end_rail(host, *basin, s);
        }
        looks.basin_tug(host);
    }

    void crane(const Vector3& at, double yaw) {
        Node3D* r = root("DockCrane", at, yaw);
        obstacle(r, v3(6.4, 11, 5.8), v3(0, 5.5, 0));
        looks.crane(host, *r);
    }

    // Width runs along the prop's own x, so the 21 × 15 warehouse turned by -PI / 2 stretches 21 m
    // along world z.
    void warehouse(const Vector3& at, double w, double d, double yaw, const std::string& title) {
        Node3D* r = root("Warehouse", at, yaw);
        obstacle(r, v3(w, 6.4, d), v3(0, 3.2, 0));
        looks.warehouse(host, *r, w, d, title);
    }

    void silos(const Vector3& at, double yaw) {
        Node3D* r = root("StorageSilos", at, yaw);
        for (int i = 0; i < 3; ++i) {
            const double x = -5 + 5 * i;
            auto* body = r->emplace_child<StaticBody3D>("StorageSilo");
            auto* cs = body->emplace_child<CollisionShape3D>("CollisionShape3D", CylinderShape3D::make(2.15f, 7.7f));
            cs->set_position(v3(x, 3.85, 0));
            // The cylinder is noted as its enclosing box: radius 2.15 gives 4.3 m each way. Silos
            // stand 5 m apart, leaving 0.7 m between them.
            enlist(body, r, v3(x, 3.85, 0), v3(4.3, 7.7, 4.3));
            looks.silo(host, *r, x, i);
        }
        looks.silo_pipe(host, *r);
    }

    void freight(const Vector3& at, Color paint, double yaw, const std::string& code) {
        Node3D* r = root("Freight", at, yaw);
        obstacle(r, v3(8.12, 2.92, 3.37), v3(0, 1.46, 0));
        looks.freight(host, *r, paint, code);
    }

    void cargo_yard(const Vector3& at) {
        Node3D* r = root("CargoYard", at, 0);
        // The box is off the root's centre, covering x from -2.15 to 1.15 and z from -1 to 1.9,
        // with its foot on the ground.
        obstacle(r, v3(3.3, 1.4, 2.9), v3(-0.5, 0.7, 0.45));
        looks.cargo_yard(host, *r);
    }

    void forklift(const Vector3& at, double yaw) {
        Node3D* r = root("Forklift", at, yaw);
        obstacle(r, v3(1.85, 2.65, 2.5), v3(0, 1.32, -0.1));
        looks.forklift(host, *r);
    }
};

}  // namespace

void decorate(WorldHost& host) {
    // Checked before Harbour exists, as its constructor keeps the arena pointer and its methods
    // use it unchecked. The host's looks must be set too.
    if (host.arena == nullptr || host.circuit == nullptr) return;
    Harbour(host).build();
}

}  // namespace velkstra::game::docks_scenery
