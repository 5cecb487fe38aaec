// The King chase camera: follows the car the local player drives from behind and above with a
// smoothed heading, pulled in front of walls that would hide the car. One update per frame; with
// delta 1 it lands exactly on its target (the snap at set-up and at every round start).
#pragma once

#include <vector>

#include "engine/core/object.hpp"
#include "engine/math/transform3d.hpp"

namespace velkstra {
class Camera3D;
class PhysicsWorld;
}  // namespace velkstra

namespace velkstra::game {

struct CameraFacts {
    Transform3D car;  // pose of the followed car
    int track_id = 0;
    PhysicsWorld* physics = nullptr;
    // Trailer, tractor and every taking-part car: the view sees through them.
    std::vector<ObjectId> see_through;
    // The quarry's scenery sweep is on: the camera is also kept out of the rock walls.
    bool quarry_clearance = false;
};

class RaceCamera {
public:
    static constexpr float FOV = 61.0f;
    static constexpr float FIRST_FAR = 260.0f;
    static constexpr float BACK = 9.5f, UP = 6.7f, AHEAD = 3.4f, FOCUS_UP = 0.5f;
    static constexpr float MIN_PULL = 2.4f, WALL_GAP = 0.55f;

    explicit RaceCamera(Camera3D& camera);

    // The direction the camera looks along (horizontal unit vector).
    Vector3 heading{0, 0, -1};
    // The round's car reset sets the heading to the car's forward direction.
    void reset_heading(const Vector3& forward);

    void update(double delta, const CameraFacts& facts);
    // The far plane by track: 900 m on the moon base, 480 on canyon and forest, 320 elsewhere.
    static float far_plane(int track_id);
    // Where the camera wants to be and what it looks at, for a heading.
    static Vector3 target_for(const Vector3& car, const Vector3& heading);
    static Vector3 focus_for(const Vector3& car, const Vector3& heading);

    Camera3D& camera() const { return camera_; }

private:
    Camera3D& camera_;
};

}  // namespace velkstra::game
