// The geometry of the primitive shapes, centred on their origin, without a mesh: corners, normals,
// UVs and triangles. The render's primitive meshes draw it, and a collider cut from it is the
// collider of the drawn shape (same corners, same order, same floats).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector2.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {

struct ShapeArrays {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<std::uint32_t> indices;
};

namespace primitive_shapes {

ShapeArrays box(Vector3 size);
// Along y; a cone when one radius is 0. At least 3 segments and 1 ring.
ShapeArrays cylinder(float top_radius, float bottom_radius, float height, int radial_segments, int rings = 1,
                     bool cap_top = true, bool cap_bottom = true);
// `height` tall (squashed or stretched from `radius`). At least 3 segments and 2 rings.
ShapeArrays sphere(float radius, float height, int radial_segments, int rings);
// `height` at least twice `radius`.
ShapeArrays capsule(float radius, float height, int radial_segments, int rings);
// On the xz plane, facing up.
ShapeArrays plane(Vector2 size, int subdivide_width, int subdivide_depth);
// On the xy plane, facing +z.
ShapeArrays quad(Vector2 size);
// A triangular prism along z whose ridge sits at `left_to_right` (0..1) of the width.
ShapeArrays prism(Vector3 size, float left_to_right);

}  // namespace primitive_shapes
}  // namespace velkstra
