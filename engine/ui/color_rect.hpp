// ColorRect: a filled rectangle of one colour (shades behind overlays, bars, swatches).
#pragma once

#include "engine/ui/control.hpp"

namespace velkstra {

class ColorRect : public Control {
public:
    explicit ColorRect(std::string name = "ColorRect", Color color = Color(1, 1, 1)) : Control(std::move(name)), color(color) {}
    Color color;
    std::uint64_t look_inputs() const override { return (MinimumInputs() << color).value(); }

protected:
    void draw() override { draw_rect(Rect2({}, size()), color); }
};

}  // namespace velkstra
