// Mat4: the 4x4 matrix the renderer needs for projections (column-major, like GL), with the
// conversions from Transform3D. The rigid maths of the game stay in engine/math.
#pragma once

#include <array>

#include "engine/math/transform3d.hpp"

namespace velkstra {

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
    // m[column * 4 + row]
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 from_transform(const Transform3D& t);
    // Vertical field of view in radians; depth mapped to [-1, 1] as GL expects.
    static Mat4 perspective(float fov_y, float aspect, float near, float far);
    static Mat4 orthographic(float left, float right, float bottom, float top, float near, float far);

    float& at(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }
    Mat4 operator*(const Mat4& o) const;
    Vector4 operator*(const Vector4& v) const;
    // General inverse; identity when singular.
    Mat4 inverse() const;
    const float* data() const { return m.data(); }
};

}  // namespace velkstra
