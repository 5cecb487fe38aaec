// Unit quaternion for rotations (interpolation of poses and snapshots).
#pragma once

#include "engine/math/vector3.hpp"

namespace velkstra {

struct Basis;

// Members are not forced to unit length; long chains of products drift, so call normalized before
// relying on xform or inverse.
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // Default is the identity rotation, which normalized also returns for a zero quaternion.
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    Quat(const Vector3& axis, float angle);

    Quat operator*(const Quat& o) const;
    Vector3 xform(const Vector3& v) const;
    constexpr bool operator==(const Quat&) const = default;
    float dot(const Quat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float length() const;
    Quat normalized() const;
    // The conjugate, equal to the inverse only at unit length.
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat slerp(const Quat& to, float t) const;
    float angle_to(const Quat& o) const;
    bool is_finite() const;
};

}  // namespace velkstra
