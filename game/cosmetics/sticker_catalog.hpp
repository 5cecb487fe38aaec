// The sticker catalogue: every sticker with art of its own, by theme. Read-only. The basic
// stickers (none, lightning, flame) are not rows; the garage shows them under `classic`, which no
// row carries. The store also sells three Halloween stickers that are not rows here, so they
// clean to "none" wherever a car is dressed.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/render/texture.hpp"

namespace velkstra::game {

struct StickerDesign {
    std::string_view id;
    std::string_view name;
    std::string_view theme;
    std::string_view texture;
};

namespace sticker_catalog {

extern const std::array<StickerDesign, 30> ITEMS;
// Display order of the themes, with their French titles.
extern const std::array<std::pair<std::string_view, std::string_view>, 6> THEMES;

const StickerDesign* find(std::string_view id);
Record item(std::string_view id);
bool is_reserved(std::string_view id);
std::vector<std::pair<std::string, std::string>> entries(std::string_view theme);
TextureRef texture(std::string_view id);

}  // namespace sticker_catalog
}  // namespace velkstra::game
