#include "engine/render/primitive_meshes.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"

namespace velkstra {
namespace {

constexpr float TAU_F = 6.28318530717958647692f;

// A flat quad with corners a, b, c, d counter-clockwise seen from its front.
void add_quad(SurfaceArrays& s, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    const auto base = static_cast<std::uint32_t>(s.vertices.size());
    const Vector3 n = (b - a).cross(c - a).normalized();
    s.vertices.insert(s.vertices.end(), {a, b, c, d});
    s.normals.insert(s.normals.end(), {n, n, n, n});
    s.uvs.insert(s.uvs.end(), {Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0)});
    s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void add_triangle(SurfaceArrays& s, Vector3 a, Vector3 b, Vector3 c) {
    const auto base = static_cast<std::uint32_t>(s.vertices.size());
    const Vector3 n = (b - a).cross(c - a).normalized();
    s.vertices.insert(s.vertices.end(), {a, b, c});
    s.normals.insert(s.normals.end(), {n, n, n});
    s.uvs.insert(s.uvs.end(), {Vector2(0, 1), Vector2(1, 1), Vector2(0.5f, 0)});
    s.indices.insert(s.indices.end(), {base, base + 1, base + 2});
}

// A lathe around y: `profile` lists (radius, y, normal radial, normal y) from bottom to top.
struct ProfilePoint {
    float radius, y, nr, ny, v;
};

void add_lathe(SurfaceArrays& s, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<std::uint32_t>(s.vertices.size());
    const int columns = segments + 1;
    for (const ProfilePoint& p : profile)
        for (int i = 0; i <= segments; ++i) {
            const float a = TAU_F * static_cast<float>(i) / static_cast<float>(segments);
            const float x = std::sin(a), z = std::cos(a);
            s.vertices.emplace_back(x * p.radius, p.y, z * p.radius);
            s.normals.push_back(Vector3(x * p.nr, p.ny, z * p.nr).normalized());
            s.uvs.emplace_back(static_cast<float>(i) / static_cast<float>(segments), p.v);
        }
    for (std::size_t r = 0; r + 1 < profile.size(); ++r)
        for (int i = 0; i < segments; ++i) {
            const auto a = base + static_cast<std::uint32_t>(r * columns + i);
            const auto b = a + 1, c = a + static_cast<std::uint32_t>(columns), d = c + 1;
            s.indices.insert(s.indices.end(), {a, b, d, a, d, c});
        }
}

void add_disc(SurfaceArrays& s, float radius, float y, bool facing_up, int segments) {
    if (radius <= 0.0f) return;
    const auto centre = static_cast<std::uint32_t>(s.vertices.size());
    const Vector3 n = facing_up ? Vector3::up() : Vector3::down();
    s.vertices.emplace_back(0.0f, y, 0.0f);
    s.normals.push_back(n);
    s.uvs.emplace_back(0.5f, 0.5f);
    for (int i = 0; i <= segments; ++i) {
        const float a = TAU_F * static_cast<float>(i) / static_cast<float>(segments);
        s.vertices.emplace_back(std::sin(a) * radius, y, std::cos(a) * radius);
        s.normals.push_back(n);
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

BoxMesh::BoxMesh(Vector3 size) : size_(size) { rebuild(); }
void BoxMesh::set_size(Vector3 size) {
    size_ = size;
    rebuild();
}
void BoxMesh::rebuild() {
    const Vector3 h = size_ * 0.5f;
    SurfaceArrays s;
    add_quad(s, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z});      // +z
    add_quad(s, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z});  // -z
    add_quad(s, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z});      // +x
    add_quad(s, {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z});  // -x
    add_quad(s, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z});      // +y
    add_quad(s, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z});  // -y
    set_generated_surface(std::move(s));
}

CylinderMesh::CylinderMesh(float top_radius, float bottom_radius, float height, int radial_segments, int rings,
                           bool cap_top, bool cap_bottom)
    : top_radius_(top_radius), bottom_radius_(bottom_radius), height_(height), radial_segments_(std::max(3, radial_segments)),
      rings_(std::max(1, rings)), cap_top_(cap_top), cap_bottom_(cap_bottom) {
    rebuild();
}
void CylinderMesh::set_shape(float top_radius, float bottom_radius, float height, int radial_segments) {
    top_radius_ = top_radius;
    bottom_radius_ = bottom_radius;
    height_ = height;
    radial_segments_ = std::max(3, radial_segments);
    rebuild();
}
void CylinderMesh::rebuild() {
    SurfaceArrays s;
    const float h = height_ * 0.5f;
    // The side's normal leans by the slope of the radius.
    const float slope = height_ > 0.0f ? (bottom_radius_ - top_radius_) / height_ : 0.0f;
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings_; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings_);
        profile.push_back({bottom_radius_ + (top_radius_ - bottom_radius_) * t, -h + height_ * t, 1.0f, slope, 1.0f - t});
    }
    add_lathe(s, profile, radial_segments_);
    if (cap_top_) add_disc(s, top_radius_, h, true, radial_segments_);
    if (cap_bottom_) add_disc(s, bottom_radius_, -h, false, radial_segments_);
    set_generated_surface(std::move(s));
}

SphereMesh::SphereMesh(float radius, float height, int radial_segments, int rings)
    : radius_(radius), height_(height), radial_segments_(std::max(3, radial_segments)), rings_(std::max(2, rings)) {
    rebuild();
}
void SphereMesh::rebuild() {
    SurfaceArrays s;
    std::vector<ProfilePoint> profile;
    const float squash = radius_ > 0.0f ? height_ * 0.5f / radius_ : 1.0f;
    for (int r = 0; r <= rings_; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings_);
        const float phi = static_cast<float>(-math::PI / 2) + static_cast<float>(math::PI) * t;
        const float c = std::cos(phi), sn = std::sin(phi);
        profile.push_back({radius_ * c, radius_ * sn * squash, c, sn / (squash > 0 ? squash : 1.0f), 1.0f - t});
    }
    add_lathe(s, profile, radial_segments_);
    set_generated_surface(std::move(s));
}

CapsuleMesh::CapsuleMesh(float radius, float height, int radial_segments, int rings)
    : radius_(radius), height_(std::max(height, 2.0f * radius)), radial_segments_(std::max(3, radial_segments)),
      rings_(std::max(2, rings)) {
    rebuild();
}
void CapsuleMesh::rebuild() {
    SurfaceArrays s;
    std::vector<ProfilePoint> profile;
    const float half_mid = height_ * 0.5f - radius_;
    for (int r = 0; r <= rings_; ++r) {  // bottom cap
        const float phi = static_cast<float>(-math::PI / 2) * (1.0f - static_cast<float>(r) / static_cast<float>(rings_));
        profile.push_back({radius_ * std::cos(phi), -half_mid + radius_ * std::sin(phi), std::cos(phi), std::sin(phi), 1.0f});
    }
    for (int r = 0; r <= rings_; ++r) {  // top cap
        const float phi = static_cast<float>(math::PI / 2) * static_cast<float>(r) / static_cast<float>(rings_);
        profile.push_back({radius_ * std::cos(phi), half_mid + radius_ * std::sin(phi), std::cos(phi), std::sin(phi), 0.0f});
    }
    add_lathe(s, profile, radial_segments_);
    set_generated_surface(std::move(s));
}

PlaneMesh::PlaneMesh(Vector2 size, int subdivide_width, int subdivide_depth)
    : size_(size), subdivide_width_(std::max(0, subdivide_width)), subdivide_depth_(std::max(0, subdivide_depth)) {
    rebuild();
}
void PlaneMesh::rebuild() {
    SurfaceArrays s;
    const int nx = subdivide_width_ + 1, nz = subdivide_depth_ + 1;
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(nx), v = static_cast<float>(j) / static_cast<float>(nz);
            s.vertices.emplace_back((u - 0.5f) * size_.x, 0.0f, (v - 0.5f) * size_.y);
            s.normals.push_back(Vector3::up());
            s.uvs.emplace_back(u, v);
        }
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            const auto a = static_cast<std::uint32_t>(j * (nx + 1) + i), b = a + 1;
            const auto c = a + static_cast<std::uint32_t>(nx + 1), d = c + 1;
            s.indices.insert(s.indices.end(), {a, c, d, a, d, b});
        }
    set_generated_surface(std::move(s));
}

QuadMesh::QuadMesh(Vector2 size) : size_(size) { rebuild(); }
void QuadMesh::rebuild() {
    SurfaceArrays s;
    const float x = size_.x * 0.5f, y = size_.y * 0.5f;
    add_quad(s, {-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0});
    set_generated_surface(std::move(s));
}

PrismMesh::PrismMesh(Vector3 size, float left_to_right) : size_(size), left_to_right_(left_to_right) { rebuild(); }
void PrismMesh::rebuild() {
    SurfaceArrays s;
    const Vector3 h = size_ * 0.5f;
    const float apex = (left_to_right_ - 0.5f) * size_.x;
    const Vector3 fl(-h.x, -h.y, h.z), fr(h.x, -h.y, h.z), ft(apex, h.y, h.z);
    const Vector3 bl(-h.x, -h.y, -h.z), br(h.x, -h.y, -h.z), bt(apex, h.y, -h.z);
    add_triangle(s, fl, fr, ft);
    add_triangle(s, br, bl, bt);
    add_quad(s, fr, br, bt, ft);
    add_quad(s, bl, fl, ft, bt);
    add_quad(s, bl, br, fr, fl);
    set_generated_surface(std::move(s));
}

}  // namespace velkstra
