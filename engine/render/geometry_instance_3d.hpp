// GeometryInstance3D: what every drawn 3D node shares (mesh instances, multimeshes, particles,
// labels): a material override, shadow casting, a visibility range from the camera, and whether
// its pose is interpolated between fixed steps. Data only; the backend reads it each frame.
#pragma once

#include "engine/core/node3d.hpp"
#include "engine/render/material.hpp"

namespace velkstra {

enum class ShadowCasting { Off, On };

class GeometryInstance3D : public Node3D {
public:
    explicit GeometryInstance3D(std::string name) : Node3D(std::move(name)) {}

    // Replaces every surface's material when set.
    MaterialRef material_override;
    ShadowCasting cast_shadow = ShadowCasting::On;
    // Drawn only while the camera is at least `begin` and at most `end` metres away (0: no limit).
    float visibility_range_begin = 0.0f;
    float visibility_range_end = 0.0f;
    // Bit mask matched against a camera's cull mask.
    std::uint32_t layers = 1;

    bool in_visibility_range(float camera_distance) const {
        if (visibility_range_begin > 0.0f && camera_distance < visibility_range_begin) return false;
        if (visibility_range_end > 0.0f && camera_distance > visibility_range_end) return false;
        return true;
    }
};

}  // namespace velkstra
