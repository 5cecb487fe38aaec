/*
 * Builds the point sets and triangle meshes of the trailer's ramp and side curbs from plain
 * dimensions, keeping no state. A curb takes two calls: its corner points are made first, then the
 * mesh is indexed over them, so point order and triangle table must agree. The ramp takes one,
 * asking for its own width and height at both edges of each strip.
 */
#include "game/trailer/ramp_entry.hpp"

#include "engine/math/mathf.hpp"
#include "game/trailer/deck_geometry.hpp"

namespace velkstra::game::ramp_entry {

// Smoothstep has zero slope at both ends, so the flare starts and finishes without a kink. With
// top_width 2.0 and fraction 0.675, t and s are both 0.5 and the result is 1.0 + 0.3 * 0.5 = 1.15.
double half_width(double top_width, double fraction) {
    const double t = math::clamp01((fraction - 0.35) / 0.65);
    const double s = 3.0 * t * t - 2.0 * t * t * t;
    return top_width * 0.5 + deck_geometry::EXTRA_HALF_WIDTH * s;
}

std::array<Vector3, 8> curb_points(int side, double width, double length, double top) {
    const double edge = width / 2.0;
    const double rail = deck_geometry::RAIL_HEIGHT;
    // At the default sizes this gives (1.4, 0.9), (1.645, 1.08), (1.7, 1.08), (1.7, 0.9).
    const double section[4][2] = {{edge - 0.3, top}, {edge - 0.055, top + rail}, {edge, top + rail}, {edge, top}};
    const double s = side < 0 ? -1.0 : 1.0;
    std::array<Vector3, 8> points;
    for (int g = 0; g < 2; ++g) {
        const double z = g == 0 ? -length / 2.0 : length / 2.0;
        for (int k = 0; k < 4; ++k)
            points[static_cast<std::size_t>(g * 4 + k)] =
                Vector3(static_cast<float>(section[k][0] * s), static_cast<float>(section[k][1]), static_cast<float>(z));
    }
    return points;
}

RouteMesh curb_mesh(const std::array<Vector3, 8>& points) {
    RouteMesh mesh;
    // The right curb has its edge at positive x; mirroring flips every triangle's facing.
    const bool mirrored = points[2].x < 0.0f;
    for (const auto& t : CURB_TRIANGLES) {
        std::uint32_t v[3];
        for (int k = 0; k < 3; ++k) {
            const Vector3& p = points[static_cast<std::size_t>(t[static_cast<std::size_t>(k)])];
            v[k] = mesh.add_vertex(p, Vector2(p.x, p.z));
        }
        // The table lists each triangle clockwise seen from its front; the mesh is counter-clockwise.
        if (mirrored) mesh.add_triangle(v[0], v[1], v[2]);
        else mesh.add_triangle(v[0], v[2], v[1]);
    }
    mesh.generate_smooth_normals();
    return mesh;
}

RouteMesh ramp_mesh(double width, double length, float deck_half_length) {
    RouteMesh ramp;
    for (int k = 0; k < 12; ++k) {
        // The far fraction is computed exactly as the next strip's near one, so neighbouring edges
        // coincide although the strips share no vertices.
        const double f0 = k / 12.0, f1 = (k + 1) / 12.0;
        const float w0 = float(half_width(width, f0)), w1 = float(half_width(width, f1));
        const float y0 = float(deck_geometry::ramp_height_at(f0)), y1 = float(deck_geometry::ramp_height_at(f1));
        const float z0 = deck_half_length + float(f0 * length), z1 = deck_half_length + float(f1 * length);
        const auto a = ramp.add_vertex(Vector3(-w0, y0, z0), Vector2(0, 0));
        const auto b = ramp.add_vertex(Vector3(w0, y0, z0), Vector2(1, 0));
        const auto c = ramp.add_vertex(Vector3(-w1, y1, z1), Vector2(0, 1));
        const auto d = ramp.add_vertex(Vector3(w1, y1, z1), Vector2(1, 1));
        ramp.add_triangle(a, b, c);
        ramp.add_triangle(c, b, d);
    }
    return ramp;
}

}  // namespace velkstra::game::ramp_entry
