// The small pieces of maths the GL backend's scene pass works with: colours to linear light, a
// pose as the rows an instance buffer holds, billboards, and the view frustum's planes for
// culling bounding spheres.
#pragma once

#include <array>

#include "engine/math/color.hpp"
#include "engine/math/transform3d.hpp"
#include "engine/render/gl/gl_resources.hpp"
#include "engine/render/material.hpp"
#include "engine/render/projection.hpp"

namespace velkstra::gl {

float channel_to_linear(float c);
Vector3 to_linear(const Color& c);
// Rows of the rotation/scale and the origin, as scene.vert reads an instance.
InstanceData instance_from(const Transform3D& t, const Color& c);
// Turns a pose to face the camera, keeping its position and scale.
Transform3D billboarded(const Transform3D& t, BillboardMode mode, const Transform3D& camera);

struct Plane {
    Vector3 n;
    float d;
};

// The six planes of a view-projection (inside: n·p + d >= 0).
std::array<Plane, 6> frustum_planes(const Mat4& m);
bool sphere_visible(const std::array<Plane, 6>& planes, const Vector3& c, float r);

}  // namespace velkstra::gl
