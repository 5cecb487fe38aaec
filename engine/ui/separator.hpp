// Separator: a thin line across (horizontal) or down (vertical) the middle of its rectangle; its
// minimum size along the other axis is `thickness` plus `margin` on both sides.
#pragma once

#include <cmath>

#include "engine/ui/control.hpp"

namespace velkstra {

class Separator : public Control {
public:
    explicit Separator(std::string name = "Separator", bool vertical = false) : Control(std::move(name)), vertical(vertical) {
        mouse_filter = MouseFilter::Ignore;
    }
    bool vertical = false;
    float thickness = 1.0f;
    float margin = 2.0f;
    Color color{0.5f, 0.5f, 0.5f, 1.0f};

    Vector2 get_minimum_size() const override {
        const float m = thickness + 2 * margin;
        return vertical ? Vector2(m, 0) : Vector2(0, m);
    }
    std::uint64_t minimum_inputs() const override { return (MinimumInputs() << vertical << thickness << margin).value(); }
    std::uint64_t look_inputs() const override { return (MinimumInputs() << color).value(); }

protected:
    void draw() override {
        if (vertical) draw_rect(Rect2(std::floor((size().x - thickness) * 0.5f), 0, thickness, size().y), color);
        else draw_rect(Rect2(0, std::floor((size().y - thickness) * 0.5f), size().x, thickness), color);
    }
};

}  // namespace velkstra
