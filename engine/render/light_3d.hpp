// Lights. One directional light (the sun) may cast shadows through one shadow map that covers
// `shadow_max_distance` metres in front of the camera; omni lights light without shadows.
// A directional light shines along its node's −z.
#pragma once

#include "engine/core/node3d.hpp"
#include "engine/math/color.hpp"

namespace velkstra {

class Light3D : public Node3D {
public:
    explicit Light3D(std::string name) : Node3D(std::move(name)) {}
    Color light_color{1, 1, 1, 1};
    float light_energy = 1.0f;
    bool shadow_enabled = false;
    // Depth bias against self-shadowing, in shadow-map texels' worth of depth.
    float shadow_bias = 0.1f;
    float shadow_normal_bias = 1.0f;
};

class DirectionalLight3D : public Light3D {
public:
    explicit DirectionalLight3D(std::string name = "DirectionalLight3D") : Light3D(std::move(name)) {}
    float shadow_max_distance = 100.0f;
    Vector3 direction() const { return -global_transform().basis.z().normalized(); }
};

class OmniLight3D : public Light3D {
public:
    explicit OmniLight3D(std::string name = "OmniLight3D") : Light3D(std::move(name)) {}
    float omni_range = 5.0f;
    // Falloff exponent: light = energy × (1 − d / range)^attenuation.
    float omni_attenuation = 1.0f;
};

}  // namespace velkstra
