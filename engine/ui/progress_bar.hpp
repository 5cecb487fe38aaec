// ProgressBar: a track style box and a fill style box over the part of the track the value has
// reached (left to right), with an optional percentage text. Ignores pointer input by default.
#pragma once

#include "engine/ui/font.hpp"
#include "engine/ui/range.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {

class ProgressBar : public Range {
public:
    explicit ProgressBar(std::string name = "ProgressBar");

    StyleBoxRef background;
    StyleBoxRef fill;
    bool show_percentage = true;
    FontRef font;
    int font_size = 14;
    Color font_color{1, 1, 1, 1};

    // The filled rectangle for the current value.
    Rect2 fill_rect() const;
    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override;
    std::uint64_t look_inputs() const override {
        return (MinimumInputs() << static_cast<const void*>(background.get()) << static_cast<const void*>(fill.get()) << show_percentage << static_cast<const void*>(font.get()) << font_color).value();
    }

protected:
    void draw() override;
};

}  // namespace velkstra
