// Query parameters and results of the physics world (rays, shape overlaps, shape sweeps).
// A query object may be kept and reused: only its points or transform need to change per call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/math/transform3d.hpp"

namespace velkstra {

class CollisionObject3D;
class Shape3D;

inline constexpr std::uint32_t ALL_LAYERS = 0xFFFFFFFFu;

struct RayQuery {
    Vector3 from;
    Vector3 to;
    // Bodies on none of these layers are not hit.
    std::uint32_t collision_mask = ALL_LAYERS;
    // Instance ids of bodies the ray passes through.
    std::vector<ObjectId> exclude;
    bool collide_with_bodies = true;
    // Off: triangle-soup faces are hit only from their front side.
    bool hit_back_faces = true;
};

struct RayResult {
    bool hit = false;
    Vector3 position;
    Vector3 normal;
    Handle<CollisionObject3D> collider;
    int shape = -1;
    // Where along from → to the hit lies, 0..1.
    float fraction = 1.0f;
    explicit operator bool() const { return hit; }
};

// What the windows of intersect_rays over still soups have done (PhysicsWorld::soup_ray_windows).
struct SoupRayWindowCounts {
    std::uint64_t filled = 0;
    std::uint64_t rays = 0;
};

// A shape placed in the world, for overlap tests and sweeps.
struct ShapeQuery {
    std::shared_ptr<Shape3D> shape;
    Transform3D transform;
    std::uint32_t collision_mask = ALL_LAYERS;
    std::vector<ObjectId> exclude;
    bool collide_with_bodies = true;
};

struct ShapeOverlap {
    Handle<CollisionObject3D> collider;
    int shape = -1;
};

struct MotionResult {
    // False when the shape can sweep (it is not convex, or not valid), as well as when nothing
    // is in the way; `reason` tells the first case apart ("" when the sweep ran).
    bool hit = false;
    // The largest fraction of the motion that stays clear, and the smallest that touches.
    float safe_fraction = 1.0f;
    float unsafe_fraction = 1.0f;
    Vector3 point;
    Vector3 normal;
    Handle<CollisionObject3D> collider;
    int shape = -1;
    const char* reason = "";
};

}  // namespace velkstra
