// 3x3 rotation/scale matrix stored by rows; column i is the local axis i in the parent frame
// (x(), y(), z()). A body's forward is -z().
#pragma once

#include "engine/math/vector3.hpp"

namespace velkstra {

struct Quat;

struct Basis {
    Vector3 rows[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    constexpr Basis() = default;
    constexpr Basis(const Vector3& r0, const Vector3& r1, const Vector3& r2) : rows{r0, r1, r2} {}
    explicit Basis(const Quat& q);
    // Rotation of `angle` radians about a unit `axis` (right-handed).
    Basis(const Vector3& axis, float angle);

    static Basis from_columns(const Vector3& x, const Vector3& y, const Vector3& z) {
        return Basis({x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z});
    }
    static Basis from_scale(const Vector3& s) { return Basis({s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}); }
    // Yaw (y), pitch (x), roll (z) applied in the order Y * X * Z.
    static Basis from_euler(const Vector3& euler_xyz);
    static Basis from_yaw(double yaw) { return Basis(Vector3::up(), static_cast<float>(yaw)); }
    // Basis whose -z looks along `forward` with `up` as close to +y as possible.
    static Basis looking_at(const Vector3& forward, const Vector3& up = Vector3::up());

    Vector3 x() const { return {rows[0].x, rows[1].x, rows[2].x}; }
    Vector3 y() const { return {rows[0].y, rows[1].y, rows[2].y}; }
    Vector3 z() const { return {rows[0].z, rows[1].z, rows[2].z}; }
    Vector3 column(int i) const { return {rows[0][i], rows[1][i], rows[2][i]}; }
    void set_column(int i, const Vector3& v) { rows[0][i] = v.x; rows[1][i] = v.y; rows[2][i] = v.z; }

    Vector3 xform(const Vector3& v) const { return {rows[0].dot(v), rows[1].dot(v), rows[2].dot(v)}; }
    // Multiplies by the transpose: the inverse for an orthonormal basis.
    Vector3 xform_inv(const Vector3& v) const {
        return {rows[0].x * v.x + rows[1].x * v.y + rows[2].x * v.z,
                rows[0].y * v.x + rows[1].y * v.y + rows[2].y * v.z,
                rows[0].z * v.x + rows[1].z * v.y + rows[2].z * v.z};
    }
    Basis operator*(const Basis& o) const;
    Vector3 operator*(const Vector3& v) const { return xform(v); }
    bool operator==(const Basis& o) const { return rows[0] == o.rows[0] && rows[1] == o.rows[1] && rows[2] == o.rows[2]; }

    Basis transposed() const;
    Basis inverse() const;
    float determinant() const;
    Basis orthonormalized() const;
    Vector3 get_scale() const;
    Vector3 get_euler() const;  // inverse of from_euler
    Quat get_quat() const;
    Basis rotated(const Vector3& axis, float angle) const { return Basis(axis, angle) * *this; }
    Basis scaled(const Vector3& s) const { return from_scale(s) * *this; }
    Basis slerp(const Basis& to, float t) const;
    bool is_finite() const { return rows[0].is_finite() && rows[1].is_finite() && rows[2].is_finite(); }
    bool is_equal_approx(const Basis& o, float eps = 1e-5f) const {
        return rows[0].is_equal_approx(o.rows[0], eps) && rows[1].is_equal_approx(o.rows[1], eps) &&
               rows[2].is_equal_approx(o.rows[2], eps);
    }
};

}  // namespace velkstra
