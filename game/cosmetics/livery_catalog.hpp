// The wrap livery catalogue: every livery drawn from a wrap texture, with the finish the paint
// shader gives it. Read-only; the procedural patterns (plain, stripes, checks) are not rows here.
// Themes: graffiti, camo, graphic, material; `entries` lists one theme in table order.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/render/texture.hpp"

namespace velkstra::game {

struct LiveryDesign {
    std::string_view id;
    std::string_view name;
    std::string_view theme;
    std::string_view texture;
    double scale = 1.0;  // repeat scale of the wrap on the car
    double roughness = 0.5;
    double metallic = 0.0;
};

namespace livery_catalog {

extern const std::array<LiveryDesign, 34> ITEMS;
inline constexpr std::array<std::string_view, 4> THEMES = {"graffiti", "camo", "graphic", "material"};

const LiveryDesign* find(std::string_view id);
// {id, name, theme, texture, scale, roughness, metallic}, or an empty record.
Record item(std::string_view id);
bool is_reserved(std::string_view id);
std::vector<std::pair<std::string, std::string>> entries(std::string_view theme);
TextureRef texture(std::string_view id);

}  // namespace livery_catalog
}  // namespace velkstra::game
