// ShopBanner: a decorative store banner that no page places yet. It lets every touch through and
// draws, at whatever size it has, a dark panel with an orange border inset from its edges and
// three orange stripes rising towards its right end.
#pragma once

#include <array>

#include "engine/math/rect2.hpp"
#include "engine/math/vector2.hpp"
#include "engine/ui/control.hpp"

namespace velkstra::game {

class ShopBanner : public Control {
public:
    static constexpr float INSET_X = 16.0f;
    static constexpr float INSET_Y = 14.0f;

    ShopBanner();

    // The panel's rectangle in a banner of `size`.
    static Rect2 panel_rect(Vector2 size);
    // The three stripes of a banner of `size`, each a quadrilateral.
    static std::array<std::array<Vector2, 4>, 3> stripes(Vector2 size);

protected:
    void draw() override;
};

}  // namespace velkstra::game
