// Where a car's decal (its sticker or race number) is drawn, and the decal parameters of a paint
// shader material: the panel boxes in car space (x right, y up, front towards −z), the axes the
// art runs along, the size of the art inside the panel, the rectangle of the texture to sample
// and the backing colour behind the art. At most two panels per key; a car's decal always lies
// on one of them (the roof where a key has one).
//
// The panels of TURBO, MANTA and NÉON are laid out in the wide frame of their bodies and mapped
// through the same reshaping their bodies receive.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.hpp"
#include "engine/math/vector2.hpp"
#include "engine/math/vector3.hpp"
#include "engine/render/material.hpp"
#include "game/cosmetics/number_atlas.hpp"

namespace velkstra::game {

struct StickerPanel {
    Vector3 center;
    Vector3 box;         // the decal shows only on surface points inside this box
    Vector2 ink;         // width and height of the area the art may fill, metres
    Vector3 ink_center;  // centre of that area
    Vector3 u{1, 0, 0};  // the art's width axis on the car
    Vector3 v{0, 0, 1};  // its height axis
    Vector3 normal{0, 1, 0};
    std::string name;    // roof, hood, crown, headboard
};

namespace sticker_placement {

inline constexpr int MAX_PANELS = 2;
// Sticker keys by vehicle id.
extern const std::array<std::string_view, 14> KEYS;
inline const Color DARK = Color::hex("#1B222A");
inline const Color LIGHT = Color::hex("#DCE2E8");
inline const Color WHITE = Color::hex("#FFFFFF");
extern const std::array<std::string_view, 5> LIGHT_STICKERS;

struct Rect {
    double left = 0, top = 0, width = 1, height = 1;
};

std::vector<StickerPanel> panels(std::string_view key);
// The panels a decal of this mode uses: with two panels, only the roof (else the first).
std::vector<StickerPanel> marking_panels(std::string_view key, std::string_view mode);
Color background(std::string_view id, std::string_view mode);
// The atlas box of the cleaned number for "number"; else the sticker's visible rectangle.
Rect uv_for(std::string_view id, std::string_view mode = "sticker", int number = 1);
// The visible rectangle of a sticker's art (the whole texture when not listed).
Rect visible_uv(std::string_view id);
// The largest size with the aspect of `pixels` inside `area`.
Vector2 fit(const Vector2& area, const Vector2& pixels);
// Sets has_sticker, panel_count, panel_color and, when a decal shows, panel_min, panel_max,
// ink_center, ink_u, ink_v, panel_normal, ink_extent (two entries each, "name[0]", "name[1]"),
// sticker_uv ("sticker_uv[0]" left, top; "sticker_uv[1]" width, height) and decal. For "number" the art is the number atlas whatever `texture` is.
void configure(ShaderMaterial& material, std::string_view key, std::string_view id, const TextureRef& texture,
               std::string_view mode = "sticker", int number = 1);
// Turns every decal of the material off (the panels of other meshes of TURBO, MANTA, NÉON).
void disable(ShaderMaterial& material);

}  // namespace sticker_placement
}  // namespace velkstra::game
