/*
 * Builds rotation bases from quaternions, axis and angle, Euler angles or a view direction, and
 * takes them apart again into scale, angles and a quaternion. Readers of rotation go through
 * orthonormalized() first, so scale does not disturb them. glm does the inverse and the quaternion
 * extraction, with to_glm() and from_glm() swapping the index order.
 */
#include "engine/math/basis.hpp"

#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/math/quat.hpp"

namespace velkstra {
namespace {

// glm is column-major: m[c][r].
glm::mat3 to_glm(const Basis& b) {
    glm::mat3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[c][r] = b.rows[r][c];
    return m;
}

Basis from_glm(const glm::mat3& m) {
    Basis b;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) b.rows[r][c] = m[c][r];
    return b;
}

}  // namespace

Basis::Basis(const Quat& q) {
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Dividing by the squared length lets a non-unit quaternion work unnormalised; a zero one
    // gives s = 0 and the identity. For (0, 0, 2, 2), d = 8 and s = 0.25, so wz = zz = 1 and
    // rows[0] is (0, -1, 0): a quarter turn about z.
    const float s = d > 0.0f ? 2.0f / d : 0.0f;
    const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    rows[0] = {1.0f - (yy + zz), xy - wz, xz + wy};
    rows[1] = {xy + wz, 1.0f - (xx + zz), yz - wx};
    rows[2] = {xz - wy, yz + wx, 1.0f - (xx + yy)};
}

Basis::Basis(const Vector3& axis_in, float angle) {
    const Vector3 axis = axis_in.normalized();
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    rows[0] = {t * x * x + c, t * x * y - s * z, t * x * z + s * y};
    rows[1] = {t * x * y + s * z, t * y * y + c, t * y * z - s * x};
    rows[2] = {t * x * z - s * y, t * y * z + s * x, t * z * z + c};
}

Basis Basis::from_euler(const Vector3& e) {
    // A vector meets the rightmost factor first: roll, then pitch, then yaw.
    return Basis(Vector3::up(), e.y) * Basis(Vector3::right(), e.x) * Basis(Vector3::back(), e.z);
}

Basis Basis::looking_at(const Vector3& forward, const Vector3& up) {
    Vector3 z = (-forward).normalized();
    if (z.length_squared() == 0.0f) return Basis();
    Vector3 x = up.cross(z);
    if (x.length_squared() < 1e-12f) x = Vector3::right().cross(z);  // forward parallel to up
    x = x.normalized();
    // z and x are perpendicular unit vectors here, so y needs no normalising.
    const Vector3 y = z.cross(x);
    return from_columns(x, y, z);
}

Basis Basis::operator*(const Basis& o) const {
    Basis r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.rows[i][j] = rows[i][0] * o.rows[0][j] + rows[i][1] * o.rows[1][j] + rows[i][2] * o.rows[2][j];
    return r;
}

// The columns are passed as rows, which is the transpose.
Basis Basis::transposed() const { return Basis(x(), y(), z()); }

float Basis::determinant() const { return rows[0].dot(rows[1].cross(rows[2])); }

Basis Basis::inverse() const {
    // A singular basis has no inverse; the identity is returned instead.
    if (determinant() == 0.0f) return Basis();
    return from_glm(glm::inverse(to_glm(*this)));
}

// Gram-Schmidt: x keeps its direction, y loses its part along x, and z loses its parts along both.
Basis Basis::orthonormalized() const {
    Vector3 cx = x(), cy = y(), cz = z();
    cx = cx.normalized();
    cy = (cy - cx * cx.dot(cy)).normalized();
    cz = (cz - cx * cx.dot(cz) - cy * cy.dot(cz)).normalized();
    return from_columns(cx, cy, cz);
}

Vector3 Basis::get_scale() const {
    // A mirrored basis gets the sign on all three axes: a scale of (-1, 1, 1) reads back as (-1,
    // -1, -1).
    const float s = determinant() < 0.0f ? -1.0f : 1.0f;
    return Vector3(x().length(), y().length(), z().length()) * s;
}

Vector3 Basis::get_euler() const {
    const Basis m = orthonormalized();
    // Inverse of Y * X * Z: rows[1][2] = -sin(x).
    Vector3 e;
    const float m12 = m.rows[1][2];
    if (m12 < 0.9999f && m12 > -0.9999f) {
        e.x = std::asin(-m12);
        // Both entries share the factor cos(x), positive in this branch, so it cancels in atan2.
        e.y = std::atan2(m.rows[0][2], m.rows[2][2]);
        e.z = std::atan2(m.rows[1][0], m.rows[1][1]);
    } else {
        // Near a pitch of 90 degrees either way, yaw and roll turn about the same axis and cannot
        // be separated. Roll is set to 0 and yaw takes the combined turn: yaw 30, roll 10 at pitch
        // +90 reads back as yaw 20.
        e.x = m12 <= -0.9999f ? static_cast<float>(M_PI / 2) : static_cast<float>(-M_PI / 2);
        e.y = std::atan2(-m.rows[2][0], m.rows[0][0]);
        e.z = 0.0f;
    }
    return e;
}

Quat Basis::get_quat() const {
    const glm::quat q = glm::quat_cast(to_glm(orthonormalized()));
    return Quat(q.x, q.y, q.z, q.w);
}

Basis Basis::slerp(const Basis& to, float t) const {
    const Vector3 s0 = get_scale(), s1 = to.get_scale();
    const Quat q = get_quat().slerp(to.get_quat(), t);
    // Scale is blended apart from rotation and applied first, along the local axes. Any shear in
    // the inputs is lost.
    return Basis(q) * from_scale(s0.lerp(s1, t));
}

}  // namespace velkstra
