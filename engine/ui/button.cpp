/*
 * Measures and draws a button made of a style box, an icon and lines of text. get_minimum_size and
 * draw share resolved_font, icon_size and lines_of, so the space asked for follows the same rules
 * as the picture. The state from BaseButton's draw_mode picks the box and the text colour, with
 * the normal style and font_color as fallbacks. When clip_text is set, the text asks for no width
 * and displayed_text shortens it to the room there is.
 */
#include "engine/ui/button.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/text_layout.hpp"

namespace velkstra {
namespace {

// Gives one line more than there are newlines and never an empty vector: "" gives one empty line,
// and "a\n" gives "a" and an empty line that still takes height.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) return lines;
        start = nl + 1;
    }
}

}  // namespace

Button::Button(std::string name, std::string text) : BaseButton(std::move(name)), text_(std::move(text)) {}

void Button::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    // minimum_inputs does not cover the text, so a change of it has to be announced here.
    update_minimum_size();
}

const Font* Button::resolved_font() const {
    if (font) return font.get();
    // Kept for the whole run, so the raw pointer returned stays valid; a pointer taken from `font`
    // lasts only as long as something holds that font.
    static const FontRef fallback = Font::default_font();
    return fallback.get();
}

Vector2 Button::icon_size() const {
    if (!icon) return {};
    Vector2 s(static_cast<float>(icon->width()), static_cast<float>(icon->height()));
    // Only shrinks, keeping the aspect: a 64 x 32 icon with a maximum of 16 becomes 16 x 8. A
    // maximum of 0 means no limit.
    if (icon_max_width > 0.0f && s.x > icon_max_width) s = s * (icon_max_width / s.x);
    return s;
}

const StyleBox* Button::current_style() const {
    const StyleBox* s = nullptr;
    switch (draw_mode()) {
        case DrawMode::Normal: s = style_normal.get(); break;
        case DrawMode::Hover: s = style_hover.get(); break;
        case DrawMode::Pressed: s = style_pressed.get(); break;
        case DrawMode::Disabled: s = style_disabled.get(); break;
        // Tries its own style, then the pressed one, then the normal one through the return below.
        case DrawMode::HoverPressed: s = style_hover_pressed ? style_hover_pressed.get() : style_pressed.get(); break;
    }
    // Still null when there is no normal style either; draw then paints no box and uses the full
    // size.
    return s ? s : style_normal.get();
}

Color Button::current_font_color() const {
    std::optional<Color> c;
    switch (draw_mode()) {
        // The focus colour shows only in the normal state; hover, pressed and disabled take
        // precedence over it.
        case DrawMode::Normal: c = has_focus() ? font_focus_color : std::nullopt; break;
        case DrawMode::Hover: c = font_hover_color; break;
        case DrawMode::Pressed: c = font_pressed_color; break;
        case DrawMode::Disabled: c = font_disabled_color; break;
        case DrawMode::HoverPressed: c = font_hover_pressed_color ? font_hover_pressed_color : font_pressed_color; break;
    }
    return c.value_or(font_color);
}

std::string Button::displayed_text() const {
    std::string t = translated(text_);
    const Font* f = resolved_font();
    if (!clip_text || !f) return t;
    const StyleBox* s = style_normal.get();
    // Uses the normal style in every state, so the cut does not move as the button is hovered or
    // pressed.
    const float margins = s ? s->minimum_size().x : 0.0f;
    const Vector2 is = icon_size();
    // A button 120 wide with margins of 16, an icon of 24 and a separation of 4 leaves 76 for the
    // text. A button too narrow leaves 0, never a negative width.
    const float room = std::max(0.0f, size().x - margins - (is.x > 0 ? is.x + icon_separation : 0.0f));
    std::string shown;
    const std::vector<std::string> lines = lines_of(t);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) shown += '\n';
        // Each line is shortened on its own, so a long one does not cost the others their text.
        shown += text_layout::ellipsize(*f, lines[i], font_size, room);
    }
    return shown;
}

// Folds inputs of get_minimum_size into one value that differs when they do. These are fields that
// can be assigned directly, with no setter to report the change; a new field that affects the size
// belongs here too.
std::uint64_t Button::minimum_inputs() const {
    MinimumInputs key;
    key << font.get() << font_size << clip_text << icon_separation << icon_size();
    // Both the pointer and the margins go in, so swapping a style and editing one in place each
    // count.
    for (const StyleBoxRef& s : {style_normal, style_hover, style_pressed, style_disabled})
        key << s.get() << (s ? s->minimum_size() : Vector2());
    return key.value();
}

Vector2 Button::get_minimum_size() const {
    const Font* f = resolved_font();
    const std::string t = translated(text_);
    Vector2 m;
    if (!t.empty() && f) {
        // Rounded up, so a fractional width is not cut short.
        m.x = clip_text ? 0.0f : std::ceil(f->string_width(t, font_size));
        m.y = std::ceil(f->line_height(font_size) * static_cast<float>(lines_of(t).size()));
    }
    const Vector2 is = icon_size();
    if (is.x > 0) {
        // The separation counts only between an icon and text: 40 of text, an icon of 16 and a gap
        // of 4 make 60, while the icon alone makes 16.
        m.x += is.x + (t.empty() ? 0.0f : icon_separation);
        m.y = std::max(m.y, is.y);
    }
    // The largest margins of any state, so the button does not change size when pressed.
    Vector2 margins;
    for (const StyleBoxRef& s : {style_normal, style_hover, style_pressed, style_disabled}) {
        if (!s) continue;
        const Vector2 sm = s->minimum_size();
        // Taken per axis, so the result may mix styles: margins of (8, 4) and (6, 10) give (8,
        // 10).
        margins = {std::max(margins.x, sm.x), std::max(margins.y, sm.y)};
    }
    return m + margins;
}

void Button::draw() {
    const Rect2 full({}, size());
    const StyleBox* style = current_style();
    if (style) draw_style_box(*style, full);
    // The focus frame goes over the button's box but under its icon and text: a focus style that
    // fills its box (many do) must not hide the label of the focused button.
    if (has_focus() && style_focus) draw_style_box(*style_focus, full);
    // Follows the current state's margins, so a pressed style with other margins shifts the label.
    const Rect2 inner = style ? style->content_rect(full) : full;
    const Font* f = resolved_font();
    const std::string t = displayed_text();
    const float text_w = (f && !t.empty()) ? f->string_width(t, font_size) : 0.0f;
    const Vector2 is = icon_size();
    const float total = text_w + (is.x > 0 ? is.x + (t.empty() ? 0.0f : icon_separation) : 0.0f);
    float x = inner.position.x;
    // Floored to keep the offset whole: 100 of room and 61 of content give 19, not 19.5. Content
    // wider than the room gives a negative offset and sticks out on both sides.
    if (alignment == HorizontalAlignment::Center) x += std::floor((inner.size.x - total) * 0.5f);
    else if (alignment == HorizontalAlignment::Right) x += inner.size.x - total;
    if (is.x > 0) {
        draw_texture_rect(icon, Rect2(x, inner.position.y + std::floor((inner.size.y - is.y) * 0.5f), is.x, is.y));
        x += is.x + (t.empty() ? 0.0f : icon_separation);
    }
    if (f && !t.empty()) {
        // Lines are stacked, the block centred in height; each line is aligned on its own
        // within the text's width (the icon stays beside the block).
        const std::vector<std::string> lines = lines_of(t);
        const float lh = f->line_height(font_size);
        // y is the baseline of the first line. With 50 of height, two lines of 20 and an ascent of
        // 15, it starts at 5 + 15 = 20, and the second line sits at 40.
        float y = inner.position.y + std::floor((inner.size.y - lh * static_cast<float>(lines.size())) * 0.5f) +
                  f->ascent(font_size);
        // Must be the same choice as resolved_font, which measured the text, or the alignment
        // would be off.
        const FontRef& face = font ? font : Font::default_font();
        for (const std::string& line : lines) {
            const float w = f->string_width(line, font_size);
            float lx = x;
            // Offset within the block: a line of 41 in a block of 60 moves right by 9.
            if (alignment == HorizontalAlignment::Center) lx += std::floor((text_w - w) * 0.5f);
            else if (alignment == HorizontalAlignment::Right) lx += text_w - w;
            draw_string(face, Vector2(lx, y), line, font_size, current_font_color());
            y += lh;
        }
    }
}

}  // namespace velkstra
