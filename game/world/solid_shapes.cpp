#include "game/world/solid_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/math/mathf.hpp"

namespace velkstra::game::solid_shapes {

namespace {

constexpr float TAU_F = 6.28318530717958647692f;

void add_quad(RouteMesh& s, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    const auto base = static_cast<std::uint32_t>(s.vertices.size());
    s.vertices.insert(s.vertices.end(), {a, b, c, d});
    s.uvs.insert(s.uvs.end(), {Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0)});
    s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A lathe around y through (radius, y, v) profile points, bottom to top.
struct ProfilePoint {
    float radius, y, v;
};

void add_lathe(RouteMesh& s, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<std::uint32_t>(s.vertices.size());
    const int columns = segments + 1;
    for (const ProfilePoint& p : profile)
        for (int i = 0; i <= segments; ++i) {
            const float a = TAU_F * static_cast<float>(i) / static_cast<float>(segments);
            const float x = std::sin(a), z = std::cos(a);
            s.vertices.emplace_back(x * p.radius, p.y, z * p.radius);
            s.uvs.emplace_back(static_cast<float>(i) / static_cast<float>(segments), p.v);
        }
    for (std::size_t r = 0; r + 1 < profile.size(); ++r)
        for (int i = 0; i < segments; ++i) {
            const auto a = base + static_cast<std::uint32_t>(r * columns + i);
            const auto b = a + 1, c = a + static_cast<std::uint32_t>(columns), d = c + 1;
            s.indices.insert(s.indices.end(), {a, b, d, a, d, c});
        }
}

void add_disc(RouteMesh& s, float radius, float y, bool facing_up, int segments) {
    if (radius <= 0.0f) return;
    const auto centre = static_cast<std::uint32_t>(s.vertices.size());
    s.vertices.emplace_back(0.0f, y, 0.0f);
    s.uvs.emplace_back(0.5f, 0.5f);
    for (int i = 0; i <= segments; ++i) {
        const float a = TAU_F * static_cast<float>(i) / static_cast<float>(segments);
        s.vertices.emplace_back(std::sin(a) * radius, y, std::cos(a) * radius);
        s.uvs.emplace_back(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a));
    }
    for (int i = 0; i < segments; ++i) {
        const auto a = centre + 1 + static_cast<std::uint32_t>(i);
        if (facing_up)
            s.indices.insert(s.indices.end(), {centre, a, a + 1});
        else
            s.indices.insert(s.indices.end(), {centre, a + 1, a});
    }
}

}  // namespace

RouteMesh box(const Vector3& size) {
    const Vector3 h = size * 0.5f;
    RouteMesh s;
    add_quad(s, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z});
    add_quad(s, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z});
    add_quad(s, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z});
    add_quad(s, {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z});
    add_quad(s, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z});
    add_quad(s, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z});
    return s;
}

RouteMesh cylinder(float top_radius, float bottom_radius, float height, int radial_segments, int rings) {
    radial_segments = std::max(3, radial_segments);
    rings = std::max(1, rings);
    RouteMesh s;
    const float h = height * 0.5f;
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({bottom_radius + (top_radius - bottom_radius) * t, -h + height * t, 1.0f - t});
    }
    add_lathe(s, profile, radial_segments);
    add_disc(s, top_radius, h, true, radial_segments);
    add_disc(s, bottom_radius, -h, false, radial_segments);
    return s;
}

RouteMesh sphere(float radius, float height, int radial_segments, int rings) {
    radial_segments = std::max(3, radial_segments);
    rings = std::max(2, rings);
    RouteMesh s;
    std::vector<ProfilePoint> profile;
    const float squash = radius > 0.0f ? height * 0.5f / radius : 1.0f;
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        const float phi = static_cast<float>(-math::PI / 2) + static_cast<float>(math::PI) * t;
        const float c = std::cos(phi), sn = std::sin(phi);
        profile.push_back({radius * c, radius * sn * squash, 1.0f - t});
    }
    add_lathe(s, profile, radial_segments);
    return s;
}

std::vector<Vector3> faces(const RouteMesh& mesh, const Transform3D& xform) {
    std::vector<Vector3> out;
    const std::size_t count = mesh.indices.size() - mesh.indices.size() % 3;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(xform.xform(mesh.vertices[mesh.indices[i]]));
    return out;
}

std::vector<Vector3> points(const RouteMesh& mesh, const Transform3D& xform) {
    std::vector<Vector3> out;
    out.reserve(mesh.vertices.size());
    for (const Vector3& v : mesh.vertices) out.push_back(xform.xform(v));
    return out;
}

std::vector<Vector3> frustum(double bottom_radius, double top_radius, double height, int sides) {
    std::vector<Vector3> points;
    const float h = static_cast<float>(height * 0.5);
    auto ring = [&](double r, float y, int k) {
        const double t = 2 * std::numbers::pi * k / sides;
        return Vector3(static_cast<float>(r * std::cos(t)), y, static_cast<float>(r * std::sin(t)));
    };
    for (int k = 0; k < sides; ++k) {
        const Vector3 b0 = ring(bottom_radius, -h, k), b1 = ring(bottom_radius, -h, k + 1);
        const Vector3 t0 = ring(top_radius, h, k), t1 = ring(top_radius, h, k + 1);
        points.insert(points.end(), {b0, t0, b1, b1, t0, t1});
        points.insert(points.end(), {Vector3(0, h, 0), t1, t0});
        points.insert(points.end(), {Vector3(0, -h, 0), b0, b1});
    }
    return points;
}

}  // namespace velkstra::game::solid_shapes
