// Dresses one car model with a livery, a sticker and a marking. Every mesh of the car's
// "CartoonVisuals" first gets its factory materials back (cosmetic_materials), so dressing again
// never drifts; then each surface whose factory material is "Carrosserie" (body paint) or
// "Livree" (the model's own livery panels) gets a paint shader material carrying the colour, the
// procedural pattern or the wrap, the authored bands and the decal (sticker or race number).
// Positions reach the shader in car space (`to_car`), so a pattern, wrap or decal runs on across
// the separate meshes of one car. "Plaque_numero" is always hidden and never re-dressed; the
// floating "RaceNumber" label stays hidden on every model, which draws its number as a decal.
// A car in livery plain with the marking "none" keeps its factory materials.
//
// Ids are cleaned here (unknown liveries become plain, unknown stickers none, the marking by
// marking::clean), so a peer's or a file's values are safe to pass as they come.
#pragma once

#include <string_view>

#include "engine/core/node3d.hpp"

namespace velkstra::game::car_cosmetics {

inline constexpr std::string_view PAINT_SHADER = "progression/paint";
inline constexpr std::string_view PAINT_TWO_SIDED_SHADER = "progression/paint_two_sided";

void apply(Node3D& body, std::string_view livery, std::string_view sticker, bool preview_reserved = false,
           std::string_view marking = "");

// The visibility rule of the number: `RaceNumber` shows only for the marking "number" on a
// visual without a sticker key; every "Plaque_numero" below the visual is hidden.
void apply_number(Node3D& body, Node3D& visual, std::string_view mode);

// Makes `apply(body, plain, none, "number")` the last step of building every car model.
void install();

}  // namespace velkstra::game::car_cosmetics
