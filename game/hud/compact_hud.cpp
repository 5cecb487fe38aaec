/*
 * Creates the shared HUD card and its labels, and formats the numbers they show. panel and label
 * add a child to the given parent and return it so that the caller can update it later, while
 * boost only restyles a label that already exists.
 */
#include "game/hud/compact_hud.hpp"

#include <cmath>
#include <cstdio>

#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "game/hud/boost_hud.hpp"
#include "game/hud/hud_icons.hpp"
#include "game/style/hud_theme.hpp"

namespace velkstra::game::compact_hud {

StyleBoxFlatRef style() {
    auto s = hud_theme::ui_panel(Color(hud_theme::INK.r, hud_theme::INK.g, hud_theme::INK.b, 0xF2 / 255.0f),
                                 Color::hex("#65707C"), 12);
    s->shadow_size = 2;
    return s;
}

Panel* panel(Control& parent, Vector2 at) {
    auto* card = parent.emplace_child<Panel>(NAME);
    card->style = style();
    card->mouse_filter = MouseFilter::Ignore;
    card->set_position(at);
    card->set_size(SIZE);
    return card;
}

Label* label(Control& parent, const std::string& id, Vector2 at, float width, int font_size, std::string_view icon) {
    auto* value = parent.emplace_child<Label>(id);
    value->set_font(hud_theme::title_font());
    value->set_font_size(font_size);
    value->font_color = hud_theme::PAPER;
    value->auto_translate = false;
    value->set_text_overrun(Label::Overrun::Ellipsis);
    value->mouse_filter = MouseFilter::Ignore;
    value->set_position(at);
    value->set_size({width, 28});
    if (!icon.empty()) hud_icons::attach(*value, icon);
    return value;
}

void boost(BoostHud& value, Vector2 at) {
    value.set_position(at);
    value.set_size({128, 26});
    // Only a starting size: once compact_text_width is set, show_boost picks between 18 and 14
    // itself.
    value.set_font_size(18);
    value.plate = false;
    value.horizontal_alignment = HorizontalAlignment::Left;
    value.set_text_overrun(Label::Overrun::Ellipsis);
    hud_icons::attach(value, "boost");
    // Read after the pictogram is attached, so that show_boost fits the text to the width left
    // beside it rather than to the full 128.
    value.compact_text_width = value.size().x;
}

std::string number(double value) {
    // NaN and infinity are shown as zero instead of printing "nan" or "inf".
    if (!std::isfinite(value)) value = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string out = text;
    // The text holds a single dot, the decimal one, so 12.34 reads "12,3".
    if (!hud_theme::english())
        for (char& c : out)
            if (c == '.') c = ',';
    return out;
}

}  // namespace velkstra::game::compact_hud
