// Camera3D: a view from this node looking along its −z, perspective (`fov`, the vertical field of
// view in degrees) or orthogonal (`ortho_size`, the vertical extent in metres); the width follows the
// viewport's aspect. h/v offsets slide the view
// sideways and up in the camera's own frame without moving the node (view shake).
//
// The screen-space helpers use pixels with the origin at the top left, y down, in the viewport
// the camera last drew into (`viewport_size`, written by the renderer; 1280 × 720 before the
// first frame) unless a size is given.
#pragma once

#include "engine/core/node3d.hpp"
#include "engine/math/vector2.hpp"
#include "engine/render/projection.hpp"

namespace velkstra {

class Camera3D : public Node3D {
public:
    enum class Projection { Perspective, Orthogonal };

    explicit Camera3D(std::string name = "Camera3D") : Node3D(std::move(name)) {}

    Projection projection = Projection::Perspective;
    float fov = 75.0f;
    float ortho_size = 1.0f;
    float near = 0.05f;
    float far = 4000.0f;
    float h_offset = 0.0f;
    float v_offset = 0.0f;
    std::uint32_t cull_mask = 0xFFFFFFFFu;
    Vector2 viewport_size{1280, 720};

    // The current camera of its viewport; the first camera found is used when none is current.
    bool is_current() const { return current_; }
    void make_current() { current_ = true; }
    void clear_current() { current_ = false; }
    void set_current(bool current) { current_ = current; }

    // The pose the view is rendered from (the node's pose moved by the offsets).
    Transform3D view_transform() const;
    Mat4 projection_matrix(Vector2 size) const;
    Mat4 view_matrix() const;

    bool is_position_behind(const Vector3& world) const;
    Vector2 unproject_position(const Vector3& world) const { return unproject_position(world, viewport_size); }
    Vector2 unproject_position(const Vector3& world, Vector2 size) const;
    Vector3 project_ray_origin(Vector2 screen) const { return project_ray_origin(screen, viewport_size); }
    Vector3 project_ray_origin(Vector2 screen, Vector2 size) const;
    Vector3 project_ray_normal(Vector2 screen) const { return project_ray_normal(screen, viewport_size); }
    Vector3 project_ray_normal(Vector2 screen, Vector2 size) const;
    // The point `depth` metres in front of the camera (along its −z) under the screen point.
    Vector3 project_position(Vector2 screen, float depth) const { return project_position(screen, depth, viewport_size); }
    Vector3 project_position(Vector2 screen, float depth, Vector2 size) const;

private:
    bool current_ = false;
};

}  // namespace velkstra
