/*
 * Stateless helpers that turn colours, poses and matrices into the forms that instancing, lighting
 * and culling need. frustum_planes returns normalised planes, and sphere_visible depends on that
 * when it compares a signed distance with a radius.
 */
#include "engine/render/gl/gl_view_math.hpp"

#include <algorithm>
#include <cmath>

namespace velkstra::gl {

float channel_to_linear(float c) {
    // The ceiling is 64, not 1, so bright colours keep their excess: a channel of 2 becomes about
    // 4.95.
    c = std::clamp(c, 0.0f, 64.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
Vector3 to_linear(const Color& c) { return {channel_to_linear(c.r), channel_to_linear(c.g), channel_to_linear(c.b)}; }

InstanceData instance_from(const Transform3D& t, const Color& c) {
    InstanceData d{};
    for (int r = 0; r < 3; ++r) {
        d.rows[r * 4 + 0] = t.basis.rows[r].x;
        d.rows[r * 4 + 1] = t.basis.rows[r].y;
        d.rows[r * 4 + 2] = t.basis.rows[r].z;
        d.rows[r * 4 + 3] = t.origin[r];
    }
    d.color[0] = c.r;
    d.color[1] = c.g;
    d.color[2] = c.b;
    d.color[3] = c.a;
    return d;
}

Transform3D billboarded(const Transform3D& t, BillboardMode mode, const Transform3D& camera) {
    if (mode == BillboardMode::Disabled) return t;
    const Vector3 scale = t.basis.get_scale();
    Basis b;
    if (mode == BillboardMode::Enabled) {
        b = camera.basis.orthonormalized();
    } else {
        // Without the height the pose turns about the vertical axis only. A camera straight above
        // or below leaves no direction to normalise, so the identity basis is used.
        Vector3 to_camera = camera.origin - t.origin;
        to_camera.y = 0.0f;
        b = to_camera.length_squared() > 1e-8f ? Basis::looking_at(-to_camera.normalized()) : Basis();
    }
    return {b * Basis::from_scale(scale), t.origin};
}

std::array<Plane, 6> frustum_planes(const Mat4& m) {
    std::array<Plane, 6> planes{};
    for (int i = 0; i < 6; ++i) {
        const int axis = i / 2;
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        // Row 3 plus or minus row `axis`: i = 0 gives w + x >= 0, i = 1 gives w - x >= 0.
        Vector3 n(m.at(3, 0) + sign * m.at(axis, 0), m.at(3, 1) + sign * m.at(axis, 1), m.at(3, 2) + sign * m.at(axis, 2));
        float d = m.at(3, 3) + sign * m.at(axis, 3);
        const float len = n.length();
        if (len > 0.0f) {
            n /= len;
            d /= len;
        }
        planes[static_cast<std::size_t>(i)] = {n, d};
    }
    return planes;
}

bool sphere_visible(const std::array<Plane, 6>& planes, const Vector3& c, float r) {
    for (const Plane& p : planes)
        if (p.n.dot(c) + p.d < -r) return false;
    return true;
}

}  // namespace velkstra::gl
