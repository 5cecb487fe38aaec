/*
 * Builds the widgets and box styles the screens share. Box styles start in panel, and the other
 * helpers then change the object it returned: border width, margins, shadow. The two faces and the
 * logo are loaded on first use and kept in function-local statics, so the first call fixes the
 * result for the rest of the process, a failed load included. title calls body while setting up
 * its own static; body must not call title in turn, or the two would wait on each other.
 */
#include "game/style/ui_style.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/progress_bar.hpp"
#include "engine/ui/texture_rect.hpp"

namespace velkstra::game::ui_style {

namespace {

// The paper and ink of a selected group member when pressed: ink 8 % toward white, paper 6 %
// toward black, channel by channel.
Color lightened_channels(const Color& c, float t) { return Color(c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a); }
Color darkened_channels(const Color& c, float t) { return Color(c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), c.a); }

// The width is set after panel because panel puts its own 1 px border on the box.
StyleBoxFlatRef bordered(const Color& fill, const Color& border, float width) {
    StyleBoxFlatRef s = panel(fill, border, 16);
    s->set_border_width_all(width);
    return s;
}

// The fill has zero alpha, so the frame does not cover what lies under it. Margins and shadow
// still come from panel.
StyleBoxFlatRef focus_frame(const Color& border) {
    StyleBoxFlatRef s = panel(Color(0, 0, 0, 0), border, 16);
    s->set_border_width_all(3);
    return s;
}

}  // namespace

FontRef title() {
    static const FontRef font = [] {
        FontRef f = Font::load_asset(TITLE_FILE);
        // Without the title file the body face stands in, so headings and buttons still get a font
        // whenever body has one.
        if (!f) return body();
        // Characters the title face lacks are then looked up in the body face.
        if (FontRef b = body()) f->add_fallback(b);
        return f;
    }();
    return font;
}

FontRef body() {
    // An install prepared before the face shipped under its own name still has the engine's copy.
    static const FontRef font = [] {
        FontRef f = Font::load_asset(BODY_FILE);
        return f ? f : Font::default_font();
    }();
    return font;
}

TextureRef logo_texture() {
    // A null from a missing image is kept as well, so the file is not tried again.
    static const TextureRef texture = Texture2D::load(files::asset_path(LOGO_FILE));
    return texture;
}

StyleBoxFlatRef panel(const Color& fill, const Color& border, float radius) {
    // A fresh object per call is what lets callers change the result without affecting another
    // control.
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = fill;
    s->border_color = border;
    s->set_border_width_all(1);
    s->set_corner_radius_all(radius);
    s->set_content_margin(Side::Left, 16);
    s->set_content_margin(Side::Right, 16);
    s->set_content_margin(Side::Top, 10);
    s->set_content_margin(Side::Bottom, 10);
    s->shadow_color = Color(0.10f, 0.14f, 0.19f, 0.12f);
    s->shadow_size = 3;
    s->shadow_offset = {0, 3};
    return s;
}

std::unique_ptr<Label> label(const std::string& value, int size, bool heading, const Color& color) {
    auto l = std::make_unique<Label>("Label", value);
    l->set_font(heading ? title() : body());
    l->set_font_size(size);
    l->font_color = color;
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

std::unique_ptr<ProgressBar> meter(const Color& fill, const Color& background, float height) {
    auto bar = std::make_unique<ProgressBar>("Meter");
    // Half the height gives round ends, and the floor of 1 keeps very thin bars rounded: height 9
    // gives 4, height 1 gives 0 and is raised to 1.
    const float radius = std::max(1.0f, std::floor(height / 2.0f));
    // Takes off the border, margins and shadow that panel adds. Track and fill each get their own
    // box, so one can be restyled alone.
    auto box = [radius](const Color& c) {
        StyleBoxFlatRef s = panel(c, c, radius);
        s->set_border_width_all(0);
        s->set_content_margin_all(0);
        s->shadow_size = 0;
        s->shadow_offset = {};
        return s;
    };
    bar->background = box(background);
    bar->fill = box(fill);
    bar->show_percentage = false;
    bar->mouse_filter = MouseFilter::Ignore;
    bar->set_custom_minimum_size({0, height});
    // Applies the height at once and leaves the width as it was; the minimum size above constrains
    // only the height.
    bar->set_size({bar->size().x, height});
    return bar;
}

std::unique_ptr<Button> button(const std::string& value, bool accent, int size) {
    auto b = std::make_unique<Button>("Button", value);
    b->set_font(title());
    b->set_font_size(size);
    b->set_custom_minimum_size({0, 60});
    b->mouse_default_cursor_shape = CursorShape::PointingHand;
    b->font_color = INK;
    b->font_hover_color = INK;
    b->font_pressed_color = INK;
    b->font_disabled_color = MUTED;
    b->set_style_normal(accent ? panel(ORANGE, ORANGE) : panel(PAPER, LINE));
    b->style_hover = accent ? panel(Color::hex("#FF8A58"), ORANGE) : panel(Color::hex("#FFFFFF"), ORANGE);
    b->style_pressed = accent ? panel(Color::hex("#E65B28"), ORANGE) : panel(Color::hex("#E6E0D4"), ORANGE);
    b->style_disabled = panel(Color::hex("#E8E4DA"), LINE);
    b->style_focus = focus_frame(ORANGE);
    return b;
}

// Both branches write the same set of fields, so switching a button back and forth leaves nothing
// behind from the other state. Hover gets the same look as normal, which replaces the orange hover
// border that button gave it.
void selected_button(Button& b, bool active) {
    const Color fill = active ? INK : PAPER;
    const Color border = active ? ORANGE : LINE;
    const float width = active ? 3.0f : 1.0f;
    // Pressed feedback has to go opposite ways: dark ink gets lighter, light paper darker. The red
    // channel of INK goes from 0.125 to about 0.195, that of PAPER from 0.957 to about 0.899.
    const Color pressed_fill = active ? lightened_channels(INK, 0.08f) : darkened_channels(PAPER, 0.06f);
    b.set_style_normal(bordered(fill, border, width));
    b.style_hover = bordered(fill, border, width);
    b.style_hover_pressed = bordered(fill, border, width);
    b.style_pressed = bordered(pressed_fill, border, width);
    const Color text = active ? PAPER : INK;
    b.font_color = text;
    b.font_hover_color = text;
    b.font_pressed_color = text;
    b.font_hover_pressed_color = text;
    b.font_focus_color = text;
    b.style_focus = focus_frame(active ? ORANGE : MUTED);
}

std::unique_ptr<TextureRect> logo() {
    auto t = std::make_unique<TextureRect>("Logo");
    t->set_texture(logo_texture());
    t->mouse_filter = MouseFilter::Ignore;
    t->ignore_texture_size = true;
    t->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    return t;
}

}  // namespace velkstra::game::ui_style
