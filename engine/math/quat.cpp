/*
 * Implements rotation by quaternions kept as x, y, z, w, leaving interpolation to GLM, whose
 * constructor is called here with w first.
 */
#include "engine/math/quat.hpp"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace velkstra {

Quat::Quat(const Vector3& axis_in, float angle) {
    const Vector3 axis = axis_in.normalized();
    const float s = std::sin(angle * 0.5f);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle * 0.5f);
}

// The right operand acts first: (p * q).xform(v) matches p.xform(q.xform(v)).
Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Expands q * v * conjugate(q) into two cross products; correct only at unit length.
Vector3 Quat::xform(const Vector3& v) const {
    const Vector3 u(x, y, z);
    const Vector3 t = u.cross(v) * 2.0f;
    return v + t * w + u.cross(t);
}

float Quat::length() const { return std::sqrt(dot(*this)); }

Quat Quat::normalized() const {
    const float l = length();
    return l > 0.0f ? Quat(x / l, y / l, z / l, w / l) : Quat();
}

Quat Quat::slerp(const Quat& to, float t) const {
    const glm::quat a(w, x, y, z), b(to.w, to.x, to.y, to.z);
    const glm::quat r = glm::slerp(a, b, t);  // takes the short arc
    return Quat(r.x, r.y, r.z, r.w);
}

float Quat::angle_to(const Quat& o) const {
    const float d = std::abs(dot(o));
    // q and -q are the same rotation, hence abs. Rounding can push d past 1, where acos gives NaN.
    return 2.0f * std::acos(d > 1.0f ? 1.0f : d);
}

bool Quat::is_finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }

}  // namespace velkstra
