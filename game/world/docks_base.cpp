/*
 * Lays the docks' ground, road, embankments and fences, pairing what the host's looks draw with
 * colliders added here. The ground body is made first and stored in the host, because the road and
 * embankment colliders are hung on it. Verge and embankments come from the same circuit points and
 * share an edge. The fences are bodies of their own and go into the host's solid objects, which
 * the ground does not.
 */
#include "game/world/docks_base.hpp"

#include <memory>
#include <string>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/models/solid_kit.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/props.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::docks_base {

namespace {

// The verge's reach beyond the asphalt on each side.
constexpr double VERGE = 0.8;

void add_faces(StaticBody3D& body, const std::string& name, const RouteMesh& mesh) {
    body.add(std::make_unique<CollisionShape3D>(ConcavePolygonShape3D::make(route_faces(mesh)), Transform3D(), name));
}

void embankments(WorldHost& host) {
    const Circuit& route = *host.circuit;
    RouteMesh mesh;
    const double hw = route.half_width;
    const std::size_t n = route.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The last point pairs with point 0, which closes the ring.
        const std::size_t j = (i + 1) % n;
        for (int s : {-1, 1}) {
            auto edges = [&](std::size_t k, Vector3& inner, Vector3& outer) {
                const Vector3 p = route.points[k];
                const Basis frame = route.frame_at(static_cast<int>(k));
                // Same offset (half width + 0.8) and lift (0.013) as the verge ribbon in lay(), so
                // the apron starts where the verge ends; change them together.
                inner = p + frame.x() * float(s * (hw + VERGE)) + Vector3::up() * 0.013f;
                Vector3 flat = route.tangents[k].cross(Vector3::up());
                // The outer edge runs out level, ignoring the bank. A vertical tangent would give
                // a zero cross product, so world right stands in for it. docks_ground relies on
                // the 13.5 m reach when it drops covered cells.
                flat = flat.length_squared() > 0 ? flat.normalized() : Vector3::right();
                outer = p + flat * float(s * 13.5);
                outer.y = 0.012f;
            };
            Vector3 ii, oi, ij, oj;
            edges(i, ii, oi);
            edges(j, ij, oj);
            props::strip_quad(mesh, s, ii, ij, oi, oj);
        }
    }
    mesh.generate_smooth_normals();
    host.looks->docks().embankments(host, mesh);
    add_faces(*host.ground, "Embankments", mesh);
}

void fences(WorldHost& host) {
    DocksLooks& looks = host.looks->docks();
    for (int side : {-1, 1}) {
        StaticBody3D* body = host.arena->add(std::make_unique<StaticBody3D>("OuterBarrier" + std::to_string(side)));
        const auto rail = [&](const Vector3& size, const Vector3& at) {
            looks.fence_rail(host, *body, size, at);
            solid_box(body, size, at);
        };
        // Each body is an L of one long and one short rail: side -1 takes z = -55 and x = -96.
        // Together the two close a 192 × 110 m rectangle.
        rail(Vector3(192, 0.8f, 0.65f), Vector3(0, 0.4f, side * 55.0f));
        rail(Vector3(0.65f, 0.8f, 110), Vector3(side * 96.0f, 0.4f, 0));
        looks.fence_caps(host, *body, side);
        host.solid_objects.push_back(body);
    }
}

}  // namespace

void lay(WorldHost& host) {
    if (host.arena == nullptr || host.circuit == nullptr) return;
    DocksLooks& looks = host.looks->docks();
    const Circuit& route = *host.circuit;
    host.ground = host.arena->add(std::make_unique<StaticBody3D>("Ground"));
    looks.quay_floor(host);
    solid_box(host.ground, Vector3(250, 1, 180), Vector3(0, -0.5f, 0));

    const double hw = route.half_width;
    const RouteMesh verge = route.ribbon(-(hw + VERGE), hw + VERGE, 0.013);
    looks.road(host, verge);
    add_faces(*host.ground, "RoadSurface", verge);

    embankments(host);
    looks.markings(host);
    fences(host);
    if (host.grid_pose) looks.grid_marks(host);
}

}  // namespace velkstra::game::docks_base
