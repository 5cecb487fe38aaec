// Paints and lighting of the worlds that other views share: the quarry's dirt road (the
// Coliseum's earth floor takes it too) and the canyon's materials and sky.
#pragma once

#include "engine/math/color.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra {
class Environment;
class DirectionalLight3D;
}  // namespace velkstra

namespace velkstra::game {

namespace quarry_road {
// The dirt road material; the Coliseum's earth floor asks for (0.18, true).
MaterialRef create(double patch_contrast = 0.55, bool stable_filter = false);
}  // namespace quarry_road

namespace canyon_visuals {
MaterialRef sand_material();
MaterialRef rock_material(Color color);
MaterialRef road_material();
// The sculpted rock of the mesas' skins and the backdrop (a new one per call).
MaterialRef landscape_material();
// A flat-shaded, vertex-coloured skin centred on its mid height, like the mesa collider it covers.
MeshRef mesa_skin(double radius, double height, int seed_index);
// The canyon's sky, ambient light, fog and sun, instead of the host's own settings.
void configure_lighting(Environment& environment, DirectionalLight3D& sun);
}  // namespace canyon_visuals

}  // namespace velkstra::game
