// Records shared by every route query: the projection of a point onto a route, the ground under
// a point, and the plain triangle meshes the route builds (ribbons, verges) for the world
// builders to hand to the renderer and to triangle-mesh colliders.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector2.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra::game {

struct RouteProjection {
    double distance = 0.0;  // station, 0 to the lap length
    double lateral = 0.0;   // signed horizontal offset, positive right of the direction of travel
    double gap = 0.0;       // unsigned horizontal distance to the centre line
    bool branch = false;    // only in branch-aware results: on the forest branch / moon base left carriageway
};

struct SurfaceSample {
    double grip = 1.0;          // multiplier of tyre grip
    double rolling = 1.0;       // rolling resistance factor, 1 on the road
    double speed_factor = 1.0;  // multiplier of top speed, 1 on the road
    double drag = 0.0;          // extra drag, 0 on the road
    double loose = 0.0;         // 0 on the road to 1 fully off it
    bool sand = false;          // loose ground: spray and sandy tests
    bool has_snow = false;      // the glacier's samples carry `snow`; the others do not
    bool snow = false;
};

// An indexed triangle list, counter-clockwise seen from the side the normals face.
struct RouteMesh {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<std::uint32_t> indices;

    std::uint32_t add_vertex(const Vector3& position, const Vector2& uv);
    void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    std::size_t triangle_count() const { return indices.size() / 3; }
    // The triangles as a flat list of corners (a collider's faces); indices out of range are skipped.
    std::vector<Vector3> faces() const;
    // Smooth normals: face normals summed (area-weighted) over every vertex at the same position.
    void generate_smooth_normals();
};

}  // namespace velkstra::game
