/*
 * Paints a banner from its current size alone: draw() takes the geometry from two static functions
 * of the size, fills the panel first, then lays the stripes over it.
 */
#include "game/menu/shop_banner.hpp"

#include <vector>

#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace {
const Color FILL = Color::hex("#182430");
const Color ORANGE = Color::hex("#FF7028");
}  // namespace

ShopBanner::ShopBanner() : Control("ShopBanner") { mouse_filter = MouseFilter::Ignore; }

Rect2 ShopBanner::panel_rect(Vector2 size) {
    // The inset comes off both sides: a 400 x 120 banner gives a 368 x 92 panel at (16, 14).
    return Rect2(Vector2(INSET_X, INSET_Y), Vector2(size.x - 2 * INSET_X, size.y - 2 * INSET_Y));
}

std::array<std::array<Vector2, 4>, 3> ShopBanner::stripes(Vector2 size) {
    const float w = size.x, h = size.y;
    std::array<std::array<Vector2, 4>, 3> out{};
    for (int i = 0; i < 3; ++i) {
        // Moves the foot 14 left and the tip 14 up per stripe. At 400 x 120 the upper edge runs
        // from (364, 104) to (384, 70) for the first and from (336, 104) to (384, 42) for the
        // third.
        const float step = 14.0f * static_cast<float>(i);
        out[static_cast<std::size_t>(i)] = {Vector2(w - 36 - step, h - 16), Vector2(w - 28 - step, h - 16),
                                            Vector2(w - 16, h - 42 - step), Vector2(w - 16, h - 50 - step)};
    }
    return out;
}

void ShopBanner::draw() {
    // Drawn from the current size every frame, so a resize redraws it.
    const auto panel = ui_style::panel(FILL, ORANGE, 10);
    draw_style_box(*panel, panel_rect(size()));
    for (const auto& quad : stripes(size())) draw_colored_polygon(std::vector<Vector2>(quad.begin(), quad.end()), ORANGE);
}

}  // namespace velkstra::game
