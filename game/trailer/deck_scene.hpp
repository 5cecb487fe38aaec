// What the deck tests need of a scene: the trailer's pose, a downward ray against the world and
// the velocity of the trailer's surface. The King round scene and the Fugitif deck context each
// implement it over their own bodies, so the tests, the deck-hold tracker and the bots run on
// either. Cars are handed over as plain facts of their bodies (DeckCar).
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/core/record.hpp"
#include "engine/math/transform3d.hpp"
#include "game/trailer/deck_geometry.hpp"

namespace velkstra::game {

// The facts of one car body the deck tests read.
struct DeckCar {
    std::uint64_t body_id = 0;    // the body's identity: rays ignore it
    Transform3D pose;             // world transform (orthonormal)
    Vector3 velocity;             // linear velocity, world
    const Record* meta = nullptr; // the body's metadata (VehicleMetas); null reads defaults
    bool touching_trailer = false; // the trailer is among the bodies it touched last step
};

struct DeckRayHit {
    bool trailer = false;  // the body hit is the trailer (compared as an object by the scene)
    Vector3 position;      // world
    Vector3 normal;        // world, unit
};

// The trailer's pose with what the deck tests derive from it.
struct TrailerFrame {
    Transform3D pose;     // trailer_transform()
    Transform3D to_local; // its inverse: world to trailer coordinates
    Vector3 up;           // its unit Y axis
    Vector3 rear;         // its unit Z axis
};

class DeckScene {
public:
    virtual ~DeckScene() = default;
    // The trailer's world transform (orthonormal).
    virtual Transform3D trailer_transform() const = 0;
    // trailer_transform() with its inverse and axes, kept until that transform changes: the deck
    // tests ask for them many times a step for every car. Compared as bytes, so a kept frame is
    // always the one a fresh computation would give.
    const TrailerFrame& trailer_frame() const {
        const std::uint64_t version = trailer_version();
        if (frame_known_ && version != 0 && version == frame_version_) return frame_;
        const Transform3D pose = trailer_transform();
        if (!frame_known_ || std::memcmp(&pose, &frame_.pose, sizeof pose) != 0) {
            frame_.pose = pose;
            frame_.to_local = pose.inverse();
            frame_.up = pose.basis.y().normalized();
            frame_.rear = pose.basis.z().normalized();
            frame_known_ = true;
        }
        frame_version_ = version;
        return frame_;
    }
    // A number that changes whenever trailer_transform() may answer differently, so the frame is
    // kept without reading the pose; 0 where the scene keeps none (the pose is then compared).
    virtual std::uint64_t trailer_version() const { return 0; }
    // First hit of a ray from `from` along the unit `direction` over `reach` metres, ignoring the
    // body `exclude`; nothing when the ray hits nothing.
    virtual std::optional<DeckRayHit> cast_ray(const Vector3& from, const Vector3& direction, double reach,
                                               std::uint64_t exclude) const = 0;
    // Velocity of the trailer's surface at a world point.
    virtual Vector3 support_velocity(const Vector3& point) const = 0;
    virtual deck_geometry::DeckDimensions deck() const { return {}; }

private:
    mutable TrailerFrame frame_;
    mutable std::uint64_t frame_version_ = 0;
    mutable bool frame_known_ = false;
};

}  // namespace velkstra::game
