/*
 * Draws a Range's value as a fill over a background, with a centred percentage on top. Both the
 * fill's width and the text come from ratio(), so they follow the value without state of their
 * own.
 */
#include "engine/ui/progress_bar.hpp"

#include <algorithm>
#include <cmath>

namespace velkstra {

ProgressBar::ProgressBar(std::string name) : Range(std::move(name)) {
    mouse_filter = MouseFilter::Ignore;
    // Replaces Range's default step of 1, so that values aren't snapped and the fill can move
    // smoothly.
    set_step(0.0);
}

Rect2 ProgressBar::fill_rect() const {
    const float w = static_cast<float>(std::clamp(ratio(), 0.0, 1.0)) * size().x;
    return Rect2(0, 0, w, size().y);
}

std::uint64_t ProgressBar::minimum_inputs() const {
    return (MinimumInputs() << (background ? background->minimum_size() : Vector2()) << (fill ? fill->minimum_size() : Vector2()) << show_percentage << font.get() << font_size).value();
}

Vector2 ProgressBar::get_minimum_size() const {
    Vector2 m;
    if (background) m = background->minimum_size();
    // The fill is drawn over the background, so the larger of the two counts, not their sum.
    if (fill) m = {std::max(m.x, fill->minimum_size().x), std::max(m.y, fill->minimum_size().y)};
    if (show_percentage) {
        const FontRef f = font ? font : Font::default_font();
        if (f) m.y = std::max(m.y, std::ceil(f->line_height(font_size)));
    }
    return m;
}

void ProgressBar::draw() {
    if (background) draw_style_box(*background, Rect2({}, size()));
    const Rect2 r = fill_rect();
    // At zero the fill is skipped, since a style box could still paint borders in an empty
    // rectangle.
    if (fill && r.size.x > 0.0f) draw_style_box(*fill, r);
    if (show_percentage) {
        const FontRef f = font ? font : Font::default_font();
        if (!f) return;
        const std::string t = std::to_string(static_cast<int>(std::round(ratio() * 100.0))) + " %";
        const float w = f->string_width(t, font_size);
        const float y = std::floor((size().y - f->line_height(font_size)) * 0.5f) + f->ascent(font_size);
        draw_string(f, Vector2(std::floor((size().x - w) * 0.5f), y), t, font_size, font_color);
    }
}

}  // namespace velkstra
