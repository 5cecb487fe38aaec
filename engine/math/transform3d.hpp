// Rigid transform (basis + origin), composing like parent * child.
#pragma once

#include "engine/math/basis.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {

// Maps local points to the parent's space by basis first, then origin.
struct Transform3D {
    Basis basis;
    Vector3 origin;

    constexpr Transform3D() = default;
    constexpr Transform3D(const Basis& b, const Vector3& o) : basis(b), origin(o) {}
    static Transform3D from_origin(const Vector3& o) { return Transform3D(Basis(), o); }

    Vector3 xform(const Vector3& v) const { return basis.xform(v) + origin; }
    // Undoes xform in reverse order, so the origin comes off before the basis.
    Vector3 xform_inv(const Vector3& v) const { return basis.xform_inv(v - origin); }
    Transform3D operator*(const Transform3D& o) const { return {basis * o.basis, xform(o.origin)}; }
    // Treats the vector as a point and adds the origin; turn directions with basis.xform instead.
    Vector3 operator*(const Vector3& v) const { return xform(v); }
    bool operator==(const Transform3D& o) const { return basis == o.basis && origin == o.origin; }

    Transform3D affine_inverse() const {
        const Basis inv = basis.inverse();
        // Solving v' = B v + o gives v = inv v' - inv o, hence the rotated, negated origin.
        return {inv, inv.xform(-origin)};
    }
    // Inverse for an orthonormal basis (cheaper, exact transpose).
    Transform3D inverse() const {
        const Basis inv = basis.transposed();
        return {inv, inv.xform(-origin)};
    }
    Transform3D orthonormalized() const { return {basis.orthonormalized(), origin}; }
    Transform3D translated(const Vector3& offset) const { return {basis, origin + offset}; }
    // Translation expressed in the local frame.
    Transform3D translated_local(const Vector3& offset) const { return {basis, origin + basis.xform(offset)}; }
    // Turns about the parent's origin, so the position swings round too. rotated_local multiplies
    // on the other side and turns in place.
    Transform3D rotated(const Vector3& axis, float angle) const {
        const Basis r(axis, angle);
        return {r * basis, r.xform(origin)};
    }
    Transform3D rotated_local(const Vector3& axis, float angle) const { return {basis * Basis(axis, angle), origin}; }
    // Scaling leaves the basis no longer orthonormal, after which inverse() does not hold and
    // affine_inverse is needed.
    Transform3D scaled_local(const Vector3& s) const { return {basis * Basis::from_scale(s), origin}; }
    // Pose at `from` whose -z looks at `target`.
    static Transform3D looking_at(const Vector3& from, const Vector3& target, const Vector3& up = Vector3::up()) {
        return {Basis::looking_at(target - from, up), from};
    }
    // Rotation and position blend separately, so the origin travels in a straight line while the
    // basis turns.
    Transform3D interpolate_with(const Transform3D& to, float t) const {
        return {basis.slerp(to.basis, t), origin.lerp(to.origin, t)};
    }
    bool is_finite() const { return basis.is_finite() && origin.is_finite(); }
    // One eps covers both basis entries and origin distances, so far from the origin float spacing
    // alone can exceed the default.
    bool is_equal_approx(const Transform3D& o, float eps = 1e-5f) const {
        return basis.is_equal_approx(o.basis, eps) && origin.is_equal_approx(o.origin, eps);
    }
};

}  // namespace velkstra
