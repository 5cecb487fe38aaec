// The boxes in which four models carry livery panels of their own ("Livree" stripes, hood
// bands), in the car's visual space (minimum corner and size, metres). The paint shader uses
// them on "Livree" surfaces when a livery other than plain is chosen: the authored band then
// takes the livery's look instead of its own colour. Other keys have none.
#pragma once

#include <string_view>
#include <vector>

#include "engine/math/vector3.hpp"
#include "engine/render/material.hpp"

namespace velkstra::game::authored_livery {

inline constexpr int MAX_BANDS = 4;

struct Band {
    Vector3 min;
    Vector3 size;
};

std::vector<Band> regions(std::string_view key);
// authored_band_count (0 when not enabled or no band) and, above 0, authored_band_min[i] and
// authored_band_max[i] for i 0-3, padded with the last band.
void configure(ShaderMaterial& material, std::string_view key, bool enabled);

}  // namespace velkstra::game::authored_livery
