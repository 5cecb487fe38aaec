/*
 * Implements the 4x4 matrix maths for projection: building matrices from a rigid pose or a view
 * volume, multiplying them and inverting them. Vectors are columns, so in a product the right-hand
 * matrix acts first, and cells are addressed by row and column through at(), which hides the
 * column-major storage. Only inverse() works on the raw array.
 */
#include "engine/render/projection.hpp"

#include <cmath>

namespace velkstra {

// r starts as the identity, so the bottom row stays 0 0 0 1 and points with w = 1 keep it.
Mat4 Mat4::from_transform(const Transform3D& t) {
    Mat4 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) r.at(row, col) = t.basis.rows[row][col];
        // The translation is the last column, which lands in m[12] to m[14].
        r.at(row, 3) = t.origin[row];
    }
    return r;
}

// The camera looks along -z, with near and far given as positive distances. They must differ, and
// aspect and fov_y must not be zero, because all of them end up in a divisor.
Mat4 Mat4::perspective(float fov_y, float aspect, float near, float far) {
    Mat4 r;
    const float f = 1.0f / std::tan(fov_y * 0.5f);
    // Clears the identity's diagonal: a 1 left at (3, 3) would be added to w and spoil the divide.
    r.m.fill(0.0f);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    // With near 1 and far 3 these two cells are -2 and -3. A point at z = -1 gets depth 2 - 3 = -1
    // over w = 1, so -1; one at z = -3 gets 6 - 3 = 3 over w = 3, so 1.
    r.at(2, 2) = (far + near) / (near - far);
    r.at(2, 3) = 2.0f * far * near / (near - far);
    // Makes w equal to -z, the distance in front of the camera, so dividing by w shrinks far
    // things.
    r.at(3, 2) = -1.0f;
    return r;
}

// Keeps the identity's last row, so w stays 1 and size does not depend on depth. Each pair of
// bounds must differ. With left 0 and right 800, x = 0 maps to -1 and x = 800 to 2 - 1 = 1.
Mat4 Mat4::orthographic(float left, float right, float bottom, float top, float near, float far) {
    Mat4 r;
    r.at(0, 0) = 2.0f / (right - left);
    r.at(1, 1) = 2.0f / (top - bottom);
    r.at(2, 2) = -2.0f / (far - near);
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    r.at(2, 3) = -(far + near) / (far - near);
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
            r.at(row, col) = s;
        }
    return r;
}

// Returns the raw product: after a perspective matrix the caller still has to divide by w.
Vector4 Mat4::operator*(const Vector4& v) const {
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int row = 0; row < 4; ++row) {
        out[row] = 0.0f;
        for (int k = 0; k < 4; ++k) out[row] += at(row, k) * in[k];
    }
    return {out[0], out[1], out[2], out[3]};
}

Mat4 Mat4::inverse() const {
    // Cofactor expansion (the classic MESA gluInvertMatrix layout).
    const auto& a = m;
    // Receives the adjugate, not yet divided by the determinant. It is separate from m because
    // every entry reads many cells of the source.
    std::array<float, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses the cofactors just computed. For a scale of 2 on x, y and z, inv[0] is 4 and det is 2
    // * 4 = 8, so the result's first cell is 4 / 8 = 0.5.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero, an infinity or a NaN falls back to the identity; a tiny determinant is
    // still divided by.
    if (det == 0.0f || !std::isfinite(det)) return identity();
    Mat4 r;
    for (std::size_t i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

}  // namespace velkstra
