// Keeps a camera out of walls and scenery: sweeps a sphere from a point that is surely clear
// (above the followed car) to where the camera wants to be, and stops it 2 cm short of the first
// obstacle on layer 1. The sphere shapes are made once per radius and shared by every caller.
#pragma once

#include <vector>

#include "engine/core/object.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {
class PhysicsWorld;
}

namespace velkstra::game::camera_clearance {

inline constexpr float DEFAULT_RADIUS = 0.35f;

// `wanted`, or the farthest clear point from `anchor` toward it; `excluded` bodies are ignored.
Vector3 clip(PhysicsWorld& world, const Vector3& anchor, const Vector3& wanted,
             const std::vector<ObjectId>& excluded = {}, float radius = DEFAULT_RADIUS);

// How many sweep shapes exist (one per radius asked so far).
std::size_t cached_shapes();

}  // namespace velkstra::game::camera_clearance
