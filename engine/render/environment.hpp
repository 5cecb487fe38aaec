// Environment: what fills the background and tints the lighting of a world. A procedural sky
// (top colour down to the horizon above, ground horizon down to the ground bottom below), ambient
// light, exponential depth fog, and tone mapping with exposure. WorldEnvironment puts one in the
// world of the viewport it is in; the first one found wins.
#pragma once

#include <memory>

#include "engine/core/node.hpp"
#include "engine/math/color.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra {

struct ProceduralSky {
    Color sky_top_color = Color::hex("#385B8C");
    Color sky_horizon_color = Color::hex("#A5A7AB");
    // Sharpness of the fade toward the top (smaller: the top colour starts nearer the horizon).
    float sky_curve = 0.15f;
    Color ground_bottom_color = Color::hex("#333333");
    Color ground_horizon_color = Color::hex("#A5A7AB");
    float ground_curve = 0.02f;
    float sky_energy = 1.0f;
};

enum class BackgroundMode { ClearColor, Color, Sky };
enum class ToneMapper { Linear, Filmic };

class Environment {
public:
    BackgroundMode background_mode = BackgroundMode::Sky;
    Color background_color{0, 0, 0, 1};
    ProceduralSky sky;

    Color ambient_light_color{0, 0, 0, 1};
    float ambient_light_energy = 1.0f;

    bool fog_enabled = false;
    Color fog_light_color = Color::hex("#8A94A6");
    float fog_light_energy = 1.0f;
    // Exponential fog: the share of fog colour at distance d is 1 − exp(−density × d).
    float fog_density = 0.01f;
    // How much the fog covers the sky (0: sky stays clear, 1: the sky counts as infinitely far).
    float fog_sky_affect = 1.0f;

    ToneMapper tonemap_mode = ToneMapper::Linear;
    float tonemap_exposure = 1.0f;
    float tonemap_white = 1.0f;
};

using EnvironmentRef = std::shared_ptr<Environment>;

class WorldEnvironment : public Node {
public:
    explicit WorldEnvironment(std::string name = "WorldEnvironment")
        : Node(std::move(name)), environment(std::make_shared<Environment>()) {}
    EnvironmentRef environment;
};

// The colour of the procedural sky along a unit view direction, before fog and tone mapping
// (the backend's sky shader computes the same; tests and bakes use this one).
Color procedural_sky_color(const ProceduralSky& sky, const Vector3& direction);

}  // namespace velkstra
