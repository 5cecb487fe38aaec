/*
 * Restyles the round clock from the time left: size, colour and outline are chosen first and
 * written only where they differ, while pivot and scale are set on each call. The last ten seconds
 * take precedence over overtime.
 */
#include "game/hud/final_seconds.hpp"

#include <cmath>

#include "engine/math/mathf.hpp"
#include "engine/ui/label.hpp"
#include "game/style/hud_theme.hpp"

namespace velkstra::game::final_seconds {

void update(Label& clock, double remaining, bool active, bool overtime) {
    if (!std::isfinite(remaining)) remaining = 0.0;
    const bool urgent = active && remaining > 0.0 && remaining <= 10.0;
    int size = 52;
    Color colour = hud_theme::PAPER;
    int outline = 2;
    if (urgent) {
        size = 62;
        outline = 5;
        colour = remaining <= 5.0 ? Color::hex("#FF6152") : Color::hex("#FFD05A");
    } else if (overtime) {
        colour = hud_theme::ORANGE;
    }
    if (clock.font_size != size) clock.set_font_size(size);
    if (clock.font_color != colour) clock.font_color = colour;
    if (clock.outline_size != outline) clock.outline_size = outline;
    if (clock.outline_color != hud_theme::INK) clock.outline_color = hud_theme::INK;

    clock.pivot_offset = clock.size() * 0.5f;
    float s = 1.0f;
    if (urgent) {
        // f is the time since the last whole second. At 7.0 left it is 0 and the scale 1.06; at
        // 6.5 it is 0.5 and the scale 1.0075, so the pop fades fast.
        const double f = math::posmod(-remaining, 1.0);
        s = static_cast<float>(1.0 + 0.06 * std::pow(1.0 - f, 3.0));
    }
    clock.scale = {s, s};
}

}  // namespace velkstra::game::final_seconds
