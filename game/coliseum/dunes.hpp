// The dune relief: on the "dune" floor the arena is a field of seven sand ridges that merge
// smoothly. A height function of the horizontal position, one triangle grid built from it that is
// both the ground body's collision shape and, in the view, the visible floor, and nothing random:
// every device builds the same shape. The height is exactly 0 on and outside the ellipse RELIEF_RADII, so cars pass
// onto the flat ground box without a step.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector3.hpp"

namespace velkstra {
class StaticBody3D;
}

namespace velkstra::game::dunes {

inline constexpr double RELIEF_X = 37.0;
inline constexpr double RELIEF_Z = 29.0;
inline constexpr int RINGS = 64;
inline constexpr int SEGMENTS = 128;

double height_at(const Vector3& point);

// The relief's triangles: every vertex once, three indices a triangle, each wound to face up.
struct Relief {
    std::vector<Vector3> vertices;
    std::vector<std::uint32_t> indices;
};
// 16,256 indexed triangles over the whole arena ellipse.
Relief relief();
// Adds the relief's collider "DuneCollider0" (the view lays the mesh over it as "DuneRelief").
void build(StaticBody3D& ground);

}  // namespace velkstra::game::dunes
