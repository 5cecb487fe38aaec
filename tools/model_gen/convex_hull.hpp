// Convex hull of a small point cloud (a few hundred points at most), for shaping a model's panels
// exactly on a convex collider: the hull's triangles face outwards (counter-clockwise seen from
// outside) and its planes answer ray casts, which place lamps and plates on the surface.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/math/vector3.hpp"

namespace velkstra::model_gen {

struct Hull {
    std::vector<Vector3> points;                 // the hull's vertices
    std::vector<std::array<int, 3>> triangles;   // indices into points, outward winding
    std::vector<Vector3> normals;                // one unit normal per triangle
    std::vector<double> offsets;                 // plane n . p = offset per triangle

    bool empty() const { return triangles.empty(); }
    // Where a ray from `origin` along unit `dir` enters the hull (distance), if it does.
    std::optional<double> ray_entry(const Vector3& origin, const Vector3& dir) const;
    Vector3 low() const;
    Vector3 high() const;
};

// The part of a hull at or below height y: its points there and where its edges cross y.
Hull clip_below(const Hull& hull, float y);

// Points closer than a micrometre count as one; a flat or degenerate cloud gives an empty hull.
Hull convex_hull(const std::vector<Vector3>& points);

}  // namespace velkstra::model_gen
