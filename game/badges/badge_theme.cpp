/*
 * Builds the style boxes of the badge pages and spreads them over a tree of controls. Cards, chips
 * and button frames all come from `box`, so a change to its margins moves the content of each of
 * them. `apply` walks the tree and leaves buttons to `style_button`.
 */
#include "game/badges/badge_theme.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game::badge_theme {

StyleBoxFlatRef box(const Color& fill, const Color& border, float width, float radius) {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = fill;
    s->border_color = border;
    s->set_border_width_all(width);
    s->set_corner_radius_all(radius);
    s->set_content_margin(Side::Left, 14);
    s->set_content_margin(Side::Right, 14);
    s->set_content_margin(Side::Top, 12);
    s->set_content_margin(Side::Bottom, 12);
    return s;
}

Color card_edge(std::string_view state) {
    if (state == "obtained" || state == "new") return ORANGE;
    if (state == "equipped") return CYAN;
    return EDGE;
}

// Must name the same states as `card_edge`: a state added only there would get its colour on a 1
// px edge.
float card_edge_width(std::string_view state) {
    return state == "obtained" || state == "new" || state == "equipped" ? 5.0f : 1.0f;
}

StyleBoxFlatRef card(std::string_view state) { return box(PANEL, card_edge(state), card_edge_width(state)); }

StyleBoxFlatRef chip(bool active) {
    return active ? box(Color::hex("#153b4c"), CYAN, 1, 18) : box(BG, EDGE, 1, 18);
}

// Apart from font and size, this replaces what the button had. The guard that spares a button with
// its own normal box is in `apply`, not here.
void style_button(Button& b) {
    if (!b.font) b.set_font(ui_style::title());
    // A size of 16 is read as not chosen: 16 becomes 14, while 20 stays.
    if (b.font_size == 16) b.set_font_size(FONT_SIZE);
    b.font_color = INK;
    b.set_style_normal(chip());
    b.style_hover = box(PANEL, CYAN);
    b.style_pressed = chip(true);
    b.style_hover_pressed = chip(true);
    b.style_disabled = chip();
    b.font_disabled_color = MUTED;
    auto focus = box(Color(0, 0, 0, 0), CYAN, 2, 10);
    // With the centre left out, the focus outline does not cover the box beneath it.
    focus->draw_center = false;
    b.style_focus = focus;
}

void apply(Control& control) {
    // The font decides for the whole block: a label that has one keeps its size and colour too.
    if (auto* label = dynamic_cast<Label*>(&control); label && !label->font) {
        label->set_font(ui_style::body());
        if (label->font_size == 16) label->set_font_size(FONT_SIZE);
        label->font_color = INK;
    }
    if (auto* button = dynamic_cast<Button*>(&control); button && !button->style_normal) style_button(*button);
    // Only children that are controls are entered, so a control below a plain node is not reached.
    for (const auto& child : control.children())
        if (auto* c = dynamic_cast<Control*>(child.get())) apply(*c);
}

}  // namespace velkstra::game::badge_theme
