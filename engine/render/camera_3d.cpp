/*
 * Turns a camera node's pose and lens fields into view and projection matrices, and maps points
 * between world space and pixels. Everything starts from view_transform, so drawing and picking
 * agree on the offset pose. The ray helpers rebuild the lens from the fov or ortho_size rather
 * than inverting the matrix, so a change to one path needs the same change in the other.
 */
#include "engine/render/camera_3d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"

namespace velkstra {
namespace {

float aspect_of(Vector2 size) { return size.y > 0.0f ? std::max(size.x, 1.0f) / size.y : 1.0f; }

}  // namespace

Transform3D Camera3D::view_transform() const {
    // Orthonormalizing drops the node's scale, so the offsets and view depths stay in world units
    // under a scaled parent.
    const Transform3D t = global_transform().orthonormalized();
    return t.translated_local(Vector3(h_offset, v_offset, 0.0f));
}

Mat4 Camera3D::projection_matrix(Vector2 size) const {
    if (projection == Projection::Orthogonal) {
        // Half extents: ortho_size 10 in a 1280 × 720 viewport gives h = 5 and w = 8.89.
        const float h = std::max(ortho_size, 0.001f) * 0.5f, w = h * aspect_of(size);
        return Mat4::orthographic(-w, w, -h, h, std::max(near, 0.0f), std::max(far, near + 0.01f));
    }
    const float fov_rad = static_cast<float>(math::deg_to_rad(std::clamp(fov, 1.0f, 179.0f)));
    return Mat4::perspective(fov_rad, aspect_of(size), std::max(near, 0.001f), std::max(far, near + 0.01f));
}

Mat4 Camera3D::view_matrix() const { return Mat4::from_transform(view_transform().inverse()); }

bool Camera3D::is_position_behind(const Vector3& world) const {
    const Transform3D t = view_transform();
    const Vector3 forward = -t.basis.z().normalized();
    // Measured against the near plane, not zero: with near at 0.05, a point 0.03 ahead already
    // counts as behind.
    return forward.dot(world - t.origin) < near;
}

Vector2 Camera3D::unproject_position(const Vector3& world, Vector2 size) const {
    const Vector4 clip = projection_matrix(size) * (view_matrix() * Vector4{world.x, world.y, world.z, 1.0f});
    // Only w = 0 is refused. A point behind a perspective camera still yields a pixel, so ask
    // is_position_behind first.
    if (clip.w == 0.0f) return {};
    const float nx = clip.x / clip.w, ny = clip.y / clip.w;
    return {(nx * 0.5f + 0.5f) * size.x, (0.5f - ny * 0.5f) * size.y};
}

Vector3 Camera3D::project_ray_origin(Vector2 screen, Vector2 size) const {
    const Transform3D t = view_transform();
    if (projection != Projection::Orthogonal) return t.origin;
    // Parallel rays: each starts on the camera's plane under its screen point.
    const float nx = size.x > 0 ? screen.x / size.x * 2.0f - 1.0f : 0.0f;
    const float ny = size.y > 0 ? 1.0f - screen.y / size.y * 2.0f : 0.0f;
    const float h = ortho_size * 0.5f;
    return t.xform(Vector3(nx * h * aspect_of(size), ny * h, 0.0f));
}

Vector3 Camera3D::project_ray_normal(Vector2 screen, Vector2 size) const {
    const Transform3D t = view_transform();
    if (projection == Projection::Orthogonal) return -t.basis.z().normalized();
    const float tan_half = std::tan(static_cast<float>(math::deg_to_rad(std::clamp(fov, 1.0f, 179.0f))) * 0.5f);
    const float nx = size.x > 0 ? screen.x / size.x * 2.0f - 1.0f : 0.0f;
    const float ny = size.y > 0 ? 1.0f - screen.y / size.y * 2.0f : 0.0f;
    const Vector3 local(nx * tan_half * aspect_of(size), ny * tan_half, -1.0f);
    return t.basis.xform(local).normalized();
}

Vector3 Camera3D::project_position(Vector2 screen, float depth, Vector2 size) const {
    const Transform3D t = view_transform();
    const Vector3 dir = project_ray_normal(screen, size);
    const Vector3 forward = -t.basis.z().normalized();
    if (projection == Projection::Orthogonal) return project_ray_origin(screen, size) + forward * depth;
    const float along = dir.dot(forward);
    // Depth runs along the view axis, not the ray: where the ray leans 60° off it, along is 0.5
    // and depth 10 becomes 20 along the ray.
    return t.origin + dir * (along > 1e-6f ? depth / along : depth);
}

}  // namespace velkstra
