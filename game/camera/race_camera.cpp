/*
 * Places the chase camera each frame from the car's pose. The heading turns toward the car's
 * forward direction first, and both the wanted position and the focus derive from it; a ray then
 * shortens the distance at walls, and the camera eases toward the result. Heading and camera
 * position persist between updates, so a new round needs reset_heading before its snap.
 */
#include "game/camera/race_camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera_3d.hpp"
#include "game/camera/camera_clearance.hpp"

namespace velkstra::game {

namespace {
// Drops the vertical part. A nearly vertical or NaN vector has no usable direction and gives -z;
// the negated comparison is what catches NaN.
Vector3 flat_forward(const Vector3& v) {
    Vector3 f{v.x, 0, v.z};
    if (!(f.length_squared() >= 0.001f)) return {0, 0, -1};
    return f.normalized();
}
}  // namespace

RaceCamera::RaceCamera(Camera3D& camera) : camera_(camera) {
    camera_.fov = FOV;
    camera_.far = FIRST_FAR;
}

void RaceCamera::reset_heading(const Vector3& forward) { heading = flat_forward(forward); }

float RaceCamera::far_plane(int track_id) {
    if (track_id == 3) return 900.0f;
    if (track_id == 2 || track_id == 5) return 480.0f;
    return 320.0f;
}

Vector3 RaceCamera::target_for(const Vector3& car, const Vector3& h) { return car - h * BACK + Vector3{0, UP, 0}; }
Vector3 RaceCamera::focus_for(const Vector3& car, const Vector3& h) {
    return car + h * AHEAD + Vector3{0, FOCUS_UP, 0};
}

void RaceCamera::update(double delta, const CameraFacts& facts) {
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    camera_.far = far_plane(facts.track_id);
    const Vector3 car = facts.car.origin;
    const Vector3 forward = flat_forward(-facts.car.basis.z());
    const double weight = std::min(7.0 * delta, 1.0);

    const double from = yaw_of(heading);
    const double to = yaw_of(forward);
    // Wrapping the difference takes the short way round: from 170 to -170 degrees it turns 20
    // degrees, not 340 back.
    const double yaw = from + math::wrap_angle(to - from) * weight;
    heading = yaw_forward(yaw);

    Vector3 target = target_for(car, heading);
    const Vector3 focus = focus_for(car, heading);
    if (facts.physics) {
        // Cast from the focus outward, so the hit is the obstacle nearest the car.
        const RayResult hit = facts.physics->intersect_ray(focus, target, ALL_LAYERS, facts.see_through);
        if (hit) {
            const Vector3 along = target - focus;
            const float length = along.length();
            if (length > 0.0f) {
                // A hit at 6 m gives 5.45 m; one at 2 m gives MIN_PULL, 2.4 m.
                const float distance = std::max(MIN_PULL, focus.distance_to(hit.position) - WALL_GAP);
                target = focus + along / length * distance;
            }
        }
    }
    Vector3 position = camera_.global_position().lerp(target, static_cast<float>(weight));
    // Runs after the easing because the eased position, not only the target, can end up inside
    // rock.
    if (facts.track_id == 1 && facts.quarry_clearance && facts.physics)
        position = camera_clearance::clip(*facts.physics, car + Vector3{0, 1.2f, 0}, position, facts.see_through, 0.45f);
    camera_.set_global_transform(Transform3D::looking_at(position, focus));
}

}  // namespace velkstra::game
