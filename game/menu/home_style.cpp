/*
 * Places the home page's regions on a fixed canvas and builds the buttons, pictures and glyphs put
 * there. A page size goes through scale_for and offset_for, which fit and centre the canvas, while
 * rect gives a region in canvas units. The button builders take a StyleBox from plate or surface
 * and pass it to styled, which derives the other states from it. Pictures may be absent: the
 * control is still built, with no texture. child_at hands a finished control to its parent and
 * returns a plain pointer to it.
 */
#include "game/menu/home_style.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "game/cosmetics/cosmetic_art.hpp"
#include "game/style/icon_cells.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra::game {

namespace home_layout {

// Position then size, in canvas units. The right-hand column ends at x = 1814 (1040 + 774 for
// "weekly", 1448 + 366 for "pass"), as do "announcement" and "navigation", so widening one region
// breaks that edge. "account", "settings" and "updates" lie inside "navigation".
const std::map<std::string, Rect2>& RECTS() {
    static const std::map<std::string, Rect2> table = {
        {"announcement", {{332, 24}, {1482, 46}}}, {"logo", {{50, 28}, {250, 208}}},
        {"pilot", {{48, 589}, {426, 112}}},        {"play", {{489, 589}, {534, 112}}},
        {"weekly", {{1040, 88}, {774, 214}}},      {"objective", {{1040, 313}, {774, 110}}},
        {"store", {{1040, 438}, {394, 264}}},      {"pass", {{1448, 438}, {366, 264}}},
        {"navigation", {{48, 721}, {1766, 86}}},   {"account", {{1557, 730}, {70, 68}}},
        {"settings", {{1638, 730}, {70, 68}}},     {"updates", {{1732, 730}, {70, 68}}},
    };
    return table;
}

// An unknown name gives a default Rect2 and no error.
Rect2 rect(std::string_view region) {
    const auto it = RECTS().find(std::string(region));
    return it != RECTS().end() ? it->second : Rect2();
}

// The smaller ratio wins, so the whole canvas fits: a page 2 * WIDTH by HEIGHT gives 1. The floor
// keeps the scale above zero for a page that has no size yet.
float scale_for(Vector2 size) { return std::max(0.01f, std::min(size.x / WIDTH, size.y / HEIGHT)); }

// Splits the room left over equally between both sides: for that same page, WIDTH / 2 on the left
// and 0 at the top.
Vector2 offset_for(Vector2 size) {
    const float s = scale_for(size);
    return {(size.x - WIDTH * s) * 0.5f, (size.y - HEIGHT * s) * 0.5f};
}

}  // namespace home_layout

namespace home {

TextureRef art(const std::string& path) {
    // The home's pictures are the product's artwork; a build without one leaves its control empty.
    std::string_view relative = path;
    // asset_path is given the path without its "assets/" prefix (7 characters), while the loader
    // below gets it whole.
    if (relative.starts_with("assets/")) relative.remove_prefix(7);
    std::error_code ec;
    // With the error_code overload a failed lookup counts as a missing file instead of throwing.
    if (!std::filesystem::exists(files::asset_path(relative), ec)) return nullptr;
    return cosmetic_art::load(path);
}

namespace {

// Clamping stops a bright channel from overflowing: 0.95 * 1.12 = 1.064 becomes 1. Alpha is kept.
Color shade(const Color& c, float factor) {
    return Color(std::clamp(c.r * factor, 0.0f, 1.0f), std::clamp(c.g * factor, 0.0f, 1.0f),
                 std::clamp(c.b * factor, 0.0f, 1.0f), c.a);
}

void text_colours(Button& b) {
    b.font_color = ui_style::PAPER;
    b.font_hover_color = ui_style::PAPER;
    b.font_pressed_color = ui_style::PAPER;
    b.font_focus_color = ui_style::PAPER;
    b.font_disabled_color = DISABLED_TEXT;
}

std::unique_ptr<Button> styled(const std::string& text, int font_size, StyleBoxFlatRef normal, StyleBoxFlatRef disabled,
                               float hover, float pressed) {
    auto b = ui_style::button(text, false, font_size);
    b->set_custom_minimum_size({0, 0});
    // The states are copies because `normal` is shared by reference: tinting it directly would
    // recolour the resting button too.
    auto h = normal->duplicate_flat();
    h->bg_color = shade(normal->bg_color, hover);
    auto p = normal->duplicate_flat();
    p->bg_color = shade(normal->bg_color, pressed);
    auto f = normal->duplicate_flat();
    f->border_color = ui_style::ORANGE;
    f->set_border_width_all(3);
    b->style_normal = normal;
    b->style_hover = h;
    b->style_pressed = p;
    b->style_disabled = disabled;
    b->style_focus = f;
    text_colours(*b);
    return b;
}

}  // namespace

StyleBoxFlatRef plate(bool accent) {
    auto s = ui_style::panel(accent ? ACCENT : DARK, accent ? ACCENT_BORDER : DARK_BORDER, 10);
    s->set_border_width_all(2);
    s->set_content_margin(Side::Left, 16);
    s->set_content_margin(Side::Right, 16);
    s->set_content_margin(Side::Top, 10);
    s->set_content_margin(Side::Bottom, 10);
    return s;
}

// Unlike plate, it has equal margins and a shadow with no offset, which therefore shows evenly on
// all sides.
StyleBoxFlatRef surface(bool accent) {
    auto s = ui_style::panel(accent ? ACCENT : DARK, accent ? ACCENT_BORDER : DARK_BORDER, 10);
    s->set_content_margin_all(12);
    s->shadow_color = Color(0, 0, 0, 0.65f);
    s->shadow_size = 4;
    s->shadow_offset = {0, 0};
    return s;
}

// The disabled state takes the dark plate even for an accent button, so it loses its accent as
// well as its text colour.
std::unique_ptr<Button> button(const std::string& text, bool accent, int font_size) {
    return styled(text, font_size, plate(accent), plate(false), 1.12f, 0.8f);
}

std::unique_ptr<Button> flat_button(const std::string& text, bool accent, int font_size) {
    return styled(text, font_size, surface(accent), surface(false), 1.12f, 0.85f);
}

// Cells count from 0, row by row: index COLUMNS + 1 is the second cell of the second row. `index`
// must stay below COLUMNS * ROWS to fall on the sheet.
std::unique_ptr<TextureRect> icon(int index) {
    auto t = std::make_unique<TextureRect>("Icon");
    t->mouse_filter = MouseFilter::Ignore;
    t->ignore_texture_size = true;
    t->stretch_mode = TextureRect::Stretch::KeepAspectCentered;
    if (TextureRef sheet = cosmetic_art::load(icon_cells::SHEET)) {
        const float w = sheet->width() / float(icon_cells::COLUMNS), h = sheet->height() / float(icon_cells::ROWS);
        t->region = Rect2({static_cast<float>(index % icon_cells::COLUMNS) * w, static_cast<float>(index / icon_cells::COLUMNS) * h}, {w, h});
        t->set_texture(sheet);
    }
    return t;
}

std::unique_ptr<Button> utility_icon(int index, const std::string& tooltip) {
    auto b = flat_button("", false, 18);
    auto picture = icon(index);
    picture->set_name("UtilityIcon");
    picture->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 8);
    b->add(std::move(picture));
    // Replaced only after flat_button has made its hover, pressed and focus copies: the frame is
    // hidden at rest and appears in those states.
    b->style_normal = std::make_shared<StyleBoxEmpty>();
    b->style_disabled = std::make_shared<StyleBoxEmpty>();
    b->tooltip_text = tooltip;
    return b;
}

// The text becomes only the tooltip, on one line: "A\nB" reads "A B".
std::unique_ptr<Button> utility_button(const std::string& text, int index) {
    std::string tip = text;
    std::replace(tip.begin(), tip.end(), '\n', ' ');
    return utility_icon(index, tip);
}

std::unique_ptr<TextureRect> artwork(const std::string& path, bool cover) {
    auto t = std::make_unique<TextureRect>("Artwork");
    t->mouse_filter = MouseFilter::Ignore;
    t->ignore_texture_size = true;
    t->stretch_mode = cover ? TextureRect::Stretch::KeepAspectCovered : TextureRect::Stretch::KeepAspectCentered;
    // A covering picture overflows its control on one axis unless the proportions match, so the
    // excess is cut off.
    if (cover) t->clip_contents = true;
    t->set_texture(home::art(path));
    return t;
}

Control* child_at(Control& parent, std::unique_ptr<Control> control, const Rect2& rect) {
    // Labels and pictures let the mouse through to what lies beneath. This must precede the move
    // below, which leaves `control` null.
    if (dynamic_cast<Label*>(control.get()) || dynamic_cast<TextureRect*>(control.get()))
        control->mouse_filter = MouseFilter::Ignore;
    Control* raw = parent.add(std::move(control));
    raw->set_position(rect.position);
    raw->set_size(rect.size);
    raw->set_custom_minimum_size(rect.size);
    return raw;
}

}  // namespace home

HomeNavIcon::HomeNavIcon(std::string k) : Control("HomeNavIcon"), kind(std::move(k)) { mouse_filter = MouseFilter::Ignore; }

// Glyphs are drawn on a 48 by 48 grid, scaled to the shorter side and centred: at 96 by 48, s is 1
// and o is (24, 0), so at(4, 8) lands on (28, 8). An unknown kind draws the garage.
void HomeNavIcon::draw() {
    const float s = std::min(size().x, size().y) / 48.0f;
    const Vector2 o((size().x - 48 * s) * 0.5f, (size().y - 48 * s) * 0.5f);
    const auto at = [&](float x, float y) { return o + Vector2(x * s, y * s); };
    const Color c = home::GLYPH;
    // Strokes never go below 1: at a size of 12, 3 * 0.25 = 0.75 is raised to 1.
    const float w = std::max(1.0f, 3.0f * s);
    if (kind == "store") {
        draw_polyline({at(4, 8), at(10, 8), at(15, 31), at(38, 31), at(43, 14), at(12, 14)}, c, w);
        draw_circle(at(18, 39), 3.5f * s, c);
        draw_circle(at(35, 39), 3.5f * s, c);
    } else if (kind == "statistics") {
        // y grows downwards, so a bar standing on the baseline at 42 starts at 42 minus its
        // height: 21, 3 and 13.
        draw_rect(Rect2(at(7, 42 - 21), Vector2(9 * s, 21 * s)), c);
        draw_rect(Rect2(at(20, 42 - 39), Vector2(9 * s, 39 * s)), c);
        draw_rect(Rect2(at(33, 42 - 29), Vector2(9 * s, 29 * s)), c);
    } else if (kind == "friends") {
        draw_circle(at(16, 14), 6 * s, c);
        draw_rect(Rect2(at(6, 24), Vector2(20 * s, 18 * s)), c);
        draw_circle(at(33, 17), 5 * s, c);
        draw_rect(Rect2(at(25, 26), Vector2(17 * s, 16 * s)), c);
    } else if (kind == "achievements") {
        draw_colored_polygon({at(13, 6), at(35, 6), at(32, 22), at(24, 28), at(16, 22)}, c);
        // Angles are in radians: a quarter to three quarters of a turn is the left half circle,
        // and the next arc is the right half, so both handles bulge away from the cup.
        draw_arc(at(13, 13), 6 * s, 1.5708f, 4.7124f, 10, c, w);
        draw_arc(at(35, 13), 6 * s, -1.5708f, 1.5708f, 10, c, w);
        draw_rect(Rect2(at(22, 28), Vector2(4 * s, 8 * s)), c);
        draw_rect(Rect2(at(14, 36), Vector2(20 * s, 6 * s)), c);
    } else {  // garage: a house
        draw_polyline({at(4, 22), at(24, 6), at(44, 22)}, c, w);
        draw_polyline({at(9, 19), at(9, 42), at(39, 42), at(39, 19)}, c, w);
        for (float x : {18.0f, 24.0f, 30.0f}) draw_line(at(x, 28), at(x, 42), c, w);
    }
}

}  // namespace velkstra::game
