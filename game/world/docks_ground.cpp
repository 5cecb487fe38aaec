#include "game/world/docks_ground.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <numbers>

#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/models/solid_kit.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_looks.hpp"
#include "game/world/world_math.hpp"

namespace velkstra::game::docks_ground {

namespace {
// The aprons reach 13.5 m from the route; a grid cell (2 m) short of it, every cell is covered.
constexpr double COVERED_GAP = 11.5;
}  // namespace

double height_at(const Vector2& p, double gap) {
    double sum = 0.0;
    for (const Vector2& c : MOUNDS) {
        const double qx = (p.x - c.x) / 4.5, qz = (p.y - c.y) / 2.4;
        const double r = std::sqrt(qx * qx + qz * qz);
        if (r < 1.0) sum += 0.16 * (0.5 + 0.5 * std::cos(std::numbers::pi * r));
    }
    return sum * smoothstep(13.5, 16.0, gap);
}

double looseness(const Circuit& circuit, double x, double z) {
    const double w = circuit.half_width;
    const RouteProjection p = circuit.nearest(Vector3(static_cast<float>(x), 0, static_cast<float>(z)));
    return smoothstep(w, w + 7.0, p.gap);
}

void build(WorldHost& host) {
    if (host.arena == nullptr || host.ground == nullptr || host.circuit == nullptr) return;
    const Circuit& circuit = *host.circuit;

    // The flat quay floor's wide box collider goes (its looks take its mesh with it).
    std::vector<Node*> doomed;
    for (const auto& child : host.ground->children())
        if (auto* cs = dynamic_cast<CollisionShape3D*>(child.get()); cs != nullptr) {
            auto box = std::dynamic_pointer_cast<BoxShape3D>(cs->shape());
            if (box && box->size().x > 200.0f) doomed.push_back(cs);
        }
    for (Node* n : doomed) host.ground->remove_child(n);

    constexpr int NX = 126, NZ = 91;
    std::vector<Vector3> heights(static_cast<std::size_t>(NX) * NZ);
    // Which grid points lie under the asphalt and the aprons, which cover the flat gravel a
    // centimetre higher out to 13.5 m from the route: a wheel there meets them, never the grid.
    std::vector<char> covered(heights.size(), 0);
    const Rect2& reach = circuit.bounds;
    for (int k = 0; k < NZ; ++k) {
        for (int i = 0; i < NX; ++i) {
            const double x = -125.0 + 2.0 * i, z = -90.0 + 2.0 * k;
            double y = 0.0;
            const bool centre = std::abs(x) < 30.0 && std::abs(z) < 25.0;
            // Far outside the route's bounds no query is needed: nothing covers the gravel there.
            const bool near = x > reach.position.x - COVERED_GAP && x < reach.position.x + reach.size.x + COVERED_GAP &&
                              z > reach.position.y - COVERED_GAP && z < reach.position.y + reach.size.y + COVERED_GAP;
            if (centre || near) {
                const double gap = circuit.nearest(Vector3(static_cast<float>(x), 0, static_cast<float>(z))).gap;
                if (centre) y = height_at(Vector2(static_cast<float>(x), static_cast<float>(z)), gap);
                covered[static_cast<std::size_t>(k) * NX + i] = gap < COVERED_GAP && y == 0.0;
            }
            heights[static_cast<std::size_t>(k) * NX + i] = Vector3(static_cast<float>(x), static_cast<float>(y),
                                                                    static_cast<float>(z));
        }
    }
    std::vector<std::uint32_t> indices;
    indices.reserve(static_cast<std::size_t>(NX - 1) * (NZ - 1) * 6);
    auto at = [](int i, int k) { return static_cast<std::uint32_t>(k * NX + i); };
    for (int k = 0; k + 1 < NZ; ++k) {
        for (int i = 0; i + 1 < NX; ++i) {
            indices.insert(indices.end(), {at(i, k), at(i + 1, k), at(i, k + 1)});
            indices.insert(indices.end(), {at(i + 1, k), at(i + 1, k + 1), at(i, k + 1)});
        }
    }
    // Wound so that they face up.
    for (std::size_t t = 0; t < indices.size(); t += 3) std::swap(indices[t + 1], indices[t + 2]);
    // The collider leaves out the cells wholly under the road and the aprons: the wheels and the
    // floor pans there would test each triangle twice, the grid's a centimetre below the surface
    // they stand on.
    std::vector<Vector3> collider_faces;
    collider_faces.reserve(indices.size());
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (covered[a] && covered[b] && covered[c]) continue;
        collider_faces.insert(collider_faces.end(), {heights[a], heights[b], heights[c]});
    }
    host.looks->docks().gravel(host, heights, indices, NX, NZ);
    host.ground->emplace_child<CollisionShape3D>("DocksGravelCollider",
                                                 ConcavePolygonShape3D::make(std::move(collider_faces)));
    set_marker(host, "docks_gravel", true);
}

}  // namespace velkstra::game::docks_ground
