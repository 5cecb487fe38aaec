/*
 * Shortens a camera move by sweeping a sphere along it through the physics world. The sphere comes
 * from a map kept for the whole run, so a radius seen before costs no new shape.
 */
#include "game/camera/camera_clearance.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape3d.hpp"

namespace velkstra::game::camera_clearance {

namespace {
std::map<float, std::shared_ptr<SphereShape3D>>& cache() {
    static std::map<float, std::shared_ptr<SphereShape3D>> spheres;
    return spheres;
}

// The exact float is the key. A NaN would break the map's ordering, which is why clip replaces bad
// radii before asking.
std::shared_ptr<SphereShape3D> sphere(float radius) {
    auto& spheres = cache();
    auto it = spheres.find(radius);
    if (it == spheres.end()) it = spheres.emplace(radius, SphereShape3D::make(radius)).first;
    return it->second;
}
}  // namespace

Vector3 clip(PhysicsWorld& world, const Vector3& anchor, const Vector3& wanted, const std::vector<ObjectId>& excluded,
             float radius) {
    const Vector3 motion = wanted - anchor;
    // Moves under 1 cm skip the sweep, which also keeps the later division by length away from
    // zero.
    if (!(motion.length_squared() >= 0.0001f)) return wanted;  // also refuses non-finite motion
    if (!(radius > 0.0f) || !std::isfinite(radius)) radius = DEFAULT_RADIUS;
    ShapeQuery query;
    query.shape = sphere(radius);
    query.transform = Transform3D::from_origin(anchor);
    query.collision_mask = 1;
    query.exclude = excluded;
    const MotionResult result = world.cast_motion(query, motion);
    if (result.safe_fraction < 1.0f) {
        const float length = motion.length();
        // Turns 2 cm into a fraction of the move: over 4 m, a safe 0.5 becomes 0.495. The floor of
        // 0 keeps the camera from passing behind the anchor.
        const float s = std::max(0.0f, result.safe_fraction - 0.02f / length);
        return anchor + motion * s;
    }
    return wanted;
}

std::size_t cached_shapes() { return cache().size(); }

}  // namespace velkstra::game::camera_clearance
