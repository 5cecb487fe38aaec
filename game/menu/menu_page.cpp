/*
 * Reports how tall a page must be for its visible children to fit, so a scroll can host it; with
 * measuring off it asks for nothing.
 */
#include "game/menu/menu_page.hpp"

#include <algorithm>

#include "engine/core/node_cast.hpp"

namespace velkstra::game {

std::uint64_t MenuPage::minimum_inputs() const { return (MinimumInputs() << measures_content_height).value(); }

Vector2 MenuPage::get_minimum_size() const {
    if (!measures_content_height) return {};
    float height = 0;
    for (const auto& child : children()) {
        const auto* c = node_cast<Control>(child.get());
        if (!c || !c->is_visible()) continue;
        const float a0 = c->anchor(Side::Top), a1 = c->anchor(Side::Bottom);
        const float top = c->offset(Side::Top), bottom = c->offset(Side::Bottom);
        const float needed = c->get_combined_minimum_size().y;
        // The offsets add to the child's need: top 10, bottom -20 and a need of 300 give 330.
        if (a0 == 0.0f && a1 == 1.0f) height = std::max(height, needed + top - bottom);
        else if (a0 == 0.0f && a1 == 0.0f) height = std::max(height, top + std::max(needed, bottom - top));
    }
    return {0, height};
}

}  // namespace velkstra::game
