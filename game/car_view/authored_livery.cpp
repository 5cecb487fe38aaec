/*
 * Looks up a model's livery boxes by key and writes them into a paint material as a count and a
 * fixed set of corner pairs.
 */
#include "game/car_view/authored_livery.hpp"

#include <algorithm>
#include <string>

namespace velkstra::game::authored_livery {

// Puce's first box spans x -0.16 to 0.16, y 0.15 to 0.70 and z -1.42 to -0.60.
std::vector<Band> regions(std::string_view key) {
    if (key == "puce") return {{{-0.16f, 0.15f, -1.42f}, {0.32f, 0.55f, 0.82f}}, {{-0.16f, 1.035f, -0.3f}, {0.32f, 0.055f, 0.96f}}};
    if (key == "belier")
        return {{{-0.24f, 0.425f, -1.63f}, {0.48f, 0.105f, 1.02f}},
                {{-0.24f, 0.855f, -0.23f}, {0.48f, 0.055f, 1.005f}},
                {{-0.24f, 0.415f, 1.16f}, {0.48f, 0.12f, 0.455f}},
                {{-0.24f, 0.155f, 1.635f}, {0.48f, 0.29f, 0.014f}}};
    if (key == "gecko") return {{{-0.14f, 0.28f, -1.4f}, {0.28f, 0.13f, 0.72f}}};
    if (key == "fusee") return {{{-0.24f, 0.04f, -1.63f}, {0.48f, 0.34f, 0.935f}}, {{-0.24f, 0.71f, -0.25f}, {0.48f, 0.06f, 0.78f}}};
    return {};
}

void configure(ShaderMaterial& material, std::string_view key, bool enabled) {
    const std::vector<Band> bands = enabled ? regions(key) : std::vector<Band>{};
    const int count = std::min<int>(static_cast<int>(bands.size()), MAX_BANDS);
    material.set_shader_parameter("authored_band_count", count);
    // Must precede the loop, where a count of 0 would give the index -1.
    if (count == 0) return;
    for (int i = 0; i < MAX_BANDS; ++i) {
        // With fusee's two bands, slots 0 and 1 take their own and slots 2 and 3 repeat the
        // second.
        const Band& b = bands[static_cast<std::size_t>(std::min(i, count - 1))];
        material.set_shader_parameter("authored_band_min[" + std::to_string(i) + "]", b.min);
        // The material receives the opposite corner, not the size.
        material.set_shader_parameter("authored_band_max[" + std::to_string(i) + "]", b.min + b.size);
    }
}

}  // namespace velkstra::game::authored_livery
