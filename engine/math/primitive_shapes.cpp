/*
 * Builds triangle lists for simple solids and flat shapes. The public functions work out corners
 * or a profile and hand them to local helpers, which append to one ShapeArrays; only the plane
 * writes its grid directly. Positions, normals and UVs grow in step, one entry each per vertex,
 * and indices refer to all three. Each helper notes the vertex count before it appends, so several
 * parts can share the arrays. With positive sizes, triangles wind counter-clockwise seen from
 * outside.
 */
#include "engine/math/primitive_shapes.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"

namespace velkstra::primitive_shapes {
namespace {

constexpr float TAU_F = 6.28318530717958647692f;

// A flat quad with corners a, b, c, d counter-clockwise seen from its front.
void add_quad(ShapeArrays& s, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    const auto base = static_cast<std::uint32_t>(s.vertices.size());
    // Only a, b and c set the normal, so d must lie in their plane. A quad with no area gets a
    // zero normal, not NaN.
    const Vector3 n = (b - a).cross(c - a).normalized();
    s.vertices.insert(s.vertices.end(), {a, b, c, d});
    s.normals.insert(s.normals.end(), {n, n, n, n});
    s.uvs.insert(s.uvs.end(), {Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0)});
    // Two triangles share the diagonal from a to c. Corners are not shared with other quads, which
    // keeps edges between faces hard.
    s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void add_triangle(ShapeArrays& s, Vector3 a, Vector3 b, Vector3 c) {
    const auto base = static_cast<std::uint32_t>(s.vertices.size());
    const Vector3 n = (b - a).cross(c - a).normalized();
    s.vertices.insert(s.vertices.end(), {a, b, c});
    s.normals.insert(s.normals.end(), {n, n, n});
    // The third corner takes the middle of the texture's top edge, even when the apex is off
    // centre.
    s.uvs.insert(s.uvs.end(), {Vector2(0, 1), Vector2(1, 1), Vector2(0.5f, 0)});
    s.indices.insert(s.indices.end(), {base, base + 1, base + 2});
}

// A lathe around y: `profile` lists (radius, y, normal radial, normal y) from bottom to top.
struct ProfilePoint {
    // nr and ny need not be unit length, since add_lathe normalises them. v is the texture
    // coordinate shared by the whole ring.
    float radius, y, nr, ny, v;
};

// Sweeps the profile round y, one ring of vertices per point. Points must run from bottom to top:
// reversing them would turn the triangles inside out. Callers raise segments to at least 3, which
// also keeps the divisions below valid.
void add_lathe(ShapeArrays& s, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<std::uint32_t>(s.vertices.size());
    // One extra column closes the seam: the last repeats the first one's place with u = 1 instead
    // of 0, so the texture does not run backwards across the final segment.
    const int columns = segments + 1;
    for (const ProfilePoint& p : profile)
        for (int i = 0; i <= segments; ++i) {
            const float a = TAU_F * static_cast<float>(i) / static_cast<float>(segments);
            // Angle 0 points to +z and grows towards +x, counter-clockwise seen from above; the
            // winding here and in add_disc relies on it.
            const float x = std::sin(a), z = std::cos(a);
            s.vertices.emplace_back(x * p.radius, p.y, z * p.radius);
            s.normals.push_back(Vector3(x * p.nr, p.ny, z * p.nr).normalized());
            s.uvs.emplace_back(static_cast<float>(i) / static_cast<float>(segments), p.v);
        }
    // Written as r + 1 < size because size() - 1 would wrap round on an empty profile.
    for (std::size_t r = 0; r + 1 < profile.size(); ++r)
        for (int i = 0; i < segments; ++i) {
            // With 3 segments there are 4 columns, so r = 1, i = 2 and base 0 give a = 6, b = 7, c
            // = 10, d = 11: triangles 6, 7, 11 and 6, 11, 10.
            const auto a = base + static_cast<std::uint32_t>(r * columns + i);
            const auto b = a + 1, c = a + static_cast<std::uint32_t>(columns), d = c + 1;
            s.indices.insert(s.indices.end(), {a, b, d, a, d, c});
        }
}

void add_disc(ShapeArrays& s, float radius, float y, bool facing_up, int segments) {
    // The pointed end of a cone gets no cap.
    if (radius <= 0.0f) return;
    const auto centre = static_cast<std::uint32_t>(s.vertices.size());
    const Vector3 n = facing_up ? Vector3::up() : Vector3::down();
    s.vertices.emplace_back(0.0f, y, 0.0f);
    s.normals.push_back(n);
    s.uvs.emplace_back(0.5f, 0.5f);
    // The rim has its own vertices instead of reusing the side's, because the cap needs a flat
    // normal. The repeated last point lets a + 1 below stay in range without wrapping.
    for (int i = 0; i <= segments; ++i) {
        const float a = TAU_F * static_cast<float>(i) / static_cast<float>(segments);
        s.vertices.emplace_back(std::sin(a) * radius, y, std::cos(a) * radius);
        s.normals.push_back(n);
        s.uvs.emplace_back(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a));
    }
    for (int i = 0; i < segments; ++i) {
        const auto a = centre + 1 + static_cast<std::uint32_t>(i);
        // Rim order is counter-clockwise from above, so a cap facing down swaps two indices.
        if (facing_up)
            s.indices.insert(s.indices.end(), {centre, a, a + 1});
        else
            s.indices.insert(s.indices.end(), {centre, a + 1, a});
    }
}

}  // namespace

// Gives 24 vertices and 36 indices, four corners per face so that each keeps a flat normal. The
// order of these calls fixes the vertex and index order.
ShapeArrays box(Vector3 size) {
    const Vector3 h = size * 0.5f;
    ShapeArrays s;
    add_quad(s, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z});      // +z
    add_quad(s, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z});  // -z
    add_quad(s, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z});      // +x
    add_quad(s, {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z});  // -x
    add_quad(s, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z});      // +y
    add_quad(s, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z});  // -y
    return s;
}

ShapeArrays cylinder(float top_radius, float bottom_radius, float height, int radial_segments, int rings, bool cap_top,
                     bool cap_bottom) {
    // Clamped before use because the same count must drive the side and both caps for their rims
    // to meet.
    radial_segments = std::max(3, radial_segments);
    rings = std::max(1, rings);
    ShapeArrays s;
    const float h = height * 0.5f;
    // The side's normal leans by the slope of the radius.
    const float slope = height > 0.0f ? (bottom_radius - top_radius) / height : 0.0f;
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({bottom_radius + (top_radius - bottom_radius) * t, -h + height * t, 1.0f, slope, 1.0f - t});
    }
    add_lathe(s, profile, radial_segments);
    if (cap_top) add_disc(s, top_radius, h, true, radial_segments);
    if (cap_bottom) add_disc(s, bottom_radius, -h, false, radial_segments);
    return s;
}

ShapeArrays sphere(float radius, float height, int radial_segments, int rings) {
    radial_segments = std::max(3, radial_segments);
    rings = std::max(2, rings);
    ShapeArrays s;
    std::vector<ProfilePoint> profile;
    // Ratio of half the height to the radius: 1 is a true sphere, while radius 1 with height 4
    // gives 2.
    const float squash = radius > 0.0f ? height * 0.5f / radius : 1.0f;
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        const float phi = static_cast<float>(-math::PI / 2) + static_cast<float>(math::PI) * t;
        const float c = std::cos(phi), sn = std::sin(phi);
        // Stretching y by squash means dividing the normal's y by it, or shading would be wrong on
        // an ellipsoid. At squash 2 and 45 degrees the normal leans as (0.71, 0.35). A flat sphere
        // divides by 1 instead of 0.
        profile.push_back({radius * c, radius * sn * squash, c, sn / (squash > 0 ? squash : 1.0f), 1.0f - t});
    }
    add_lathe(s, profile, radial_segments);
    return s;
}

ShapeArrays capsule(float radius, float height, int radial_segments, int rings) {
    radial_segments = std::max(3, radial_segments);
    rings = std::max(2, rings);
    // Keeps half_mid from going negative, which would push the two caps through each other.
    height = std::max(height, 2.0f * radius);
    ShapeArrays s;
    std::vector<ProfilePoint> profile;
    // Half the straight wall: radius 0.5 and height 2 give 0.5, so the equators sit at y = -0.5
    // and 0.5 and the poles at -1 and 1.
    const float half_mid = height * 0.5f - radius;
    for (int r = 0; r <= rings; ++r) {  // bottom cap
        const float phi = static_cast<float>(-math::PI / 2) * (1.0f - static_cast<float>(r) / static_cast<float>(rings));
        profile.push_back({radius * std::cos(phi), -half_mid + radius * std::sin(phi), std::cos(phi), std::sin(phi), 1.0f});
    }
    // Starts at the equator again, so the profile holds two equator rings and the lathe's strip
    // between them becomes the wall. At the minimum height that strip has no height.
    for (int r = 0; r <= rings; ++r) {  // top cap
        const float phi = static_cast<float>(math::PI / 2) * static_cast<float>(r) / static_cast<float>(rings);
        // v is constant over each cap, 1 below and 0 here, so the texture's height is spent on the
        // wall alone.
        profile.push_back({radius * std::cos(phi), half_mid + radius * std::sin(phi), std::cos(phi), std::sin(phi), 0.0f});
    }
    add_lathe(s, profile, radial_segments);
    return s;
}

ShapeArrays plane(Vector2 size, int subdivide_width, int subdivide_depth) {
    subdivide_width = std::max(0, subdivide_width);
    subdivide_depth = std::max(0, subdivide_depth);
    ShapeArrays s;
    // Subdivisions count extra cuts: 0 gives one cell across, 1 gives two. Each direction needs
    // one more vertex than cells.
    const int nx = subdivide_width + 1, nz = subdivide_depth + 1;
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(nx), v = static_cast<float>(j) / static_cast<float>(nz);
            s.vertices.emplace_back((u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y);
            s.normals.push_back(Vector3::up());
            s.uvs.emplace_back(u, v);
        }
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            // Rows are nx + 1 vertices long. With nx = 2, cell j = 1, i = 0 has a = 3, b = 4, c =
            // 6, d = 7, where c and d lie further along +z.
            const auto a = static_cast<std::uint32_t>(j * (nx + 1) + i), b = a + 1;
            const auto c = a + static_cast<std::uint32_t>(nx + 1), d = c + 1;
            s.indices.insert(s.indices.end(), {a, c, d, a, d, b});
        }
    return s;
}

ShapeArrays quad(Vector2 size) {
    ShapeArrays s;
    const float x = size.x * 0.5f, y = size.y * 0.5f;
    add_quad(s, {-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0});
    return s;
}

ShapeArrays prism(Vector3 size, float left_to_right) {
    ShapeArrays s;
    const Vector3 h = size * 0.5f;
    // 0 puts the ridge over the left edge, 0.5 over the centre and 1 over the right edge. Values
    // outside that range are not clamped and make it overhang.
    const float apex = (left_to_right - 0.5f) * size.x;
    const Vector3 fl(-h.x, -h.y, h.z), fr(h.x, -h.y, h.z), ft(apex, h.y, h.z);
    const Vector3 bl(-h.x, -h.y, -h.z), br(h.x, -h.y, -h.z), bt(apex, h.y, -h.z);
    add_triangle(s, fl, fr, ft);
    // Seen from behind, left and right trade places, so br comes first to face this end towards
    // -z.
    add_triangle(s, br, bl, bt);
    add_quad(s, fr, br, bt, ft);
    add_quad(s, bl, fl, ft, bt);
    add_quad(s, bl, br, fr, fl);
    return s;
}

}  // namespace velkstra::primitive_shapes
