// Small numeric helpers the world builders share.
#pragma once

#include <algorithm>
#include <cmath>

#include <vector>

#include "engine/math/transform3d.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra::game {

inline double smoothstep(double e0, double e1, double v) {
    const double t = std::clamp((v - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

inline Vector3 v3(double x, double y, double z) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// The yaw about the vertical of a pose: the angle that turns −z onto its forward axis.
inline double yaw_of(const Transform3D& t) {
    const Vector3 f = -t.basis.z();
    return std::atan2(-f.x, -f.z);
}

inline Transform3D yawed(double yaw, const Vector3& at) { return Transform3D(Basis::from_yaw(yaw), at); }

// A route mesh's triangles as a collider's faces, exactly as its drawn mesh gives them.
inline std::vector<Vector3> route_faces(const RouteMesh& mesh) {
    const Transform3D none;
    std::vector<Vector3> faces;
    for (const Vector3& v : mesh.faces()) faces.push_back(none.xform(v));
    return faces;
}

}  // namespace velkstra::game
