/*
 * Turns a string into display lines and uses the same lines for measuring and drawing. Text is
 * translated, optionally upper-cased, split by wrapping or at newlines, cut to the line limit,
 * then clipped or given an ellipsis. lines_for_width keeps the last result, and text_size and draw
 * both go through it. A width of 0 stands for no width limit, which is how the natural size is
 * measured.
 */
#include "engine/ui/label.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/text_layout.hpp"
#include "engine/core/utf8.hpp"

namespace velkstra {
namespace {

// Upper case for the letters French texts use; other characters are left as they are.
std::string to_upper(const std::string& s) {
    std::string out;
    for (const auto& cp : utf8::decode(s)) {
        // Lower and upper case lie 32 apart in both ranges, so é (0xE9) becomes 0xC9. 0xF7 is the
        // division sign and would turn into a multiplication sign; œ and ÿ have capitals outside
        // the pattern. ß (0xDF) falls below the range and stays.
        char32_t c = cp.value;
        if (c >= 'a' && c <= 'z') c -= 32;
        else if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) c -= 32;
        else if (c == 0x153) c = 0x152;  // œ
        else if (c == 0xFF) c = 0x178;
        out += utf8::encode(c);
    }
    return out;
}

}  // namespace

Label::Label(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {
    mouse_filter = MouseFilter::Ignore;
}

// The text is not part of minimum_inputs, so a change has to request the new minimum size itself.
void Label::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    update_minimum_size();
}

// The static reference keeps the default font alive behind the raw pointer; its lookup runs once,
// on the first call without a font of its own.
const Font* Label::resolved_font() const {
    if (font) return font.get();
    static const FontRef fallback = Font::default_font();
    return fallback.get();
}

// Translation comes first so that translated() receives the text as it was set, not its capitals.
std::string Label::displayed_text() const {
    std::string t = translated(text_);
    return uppercase ? to_upper(t) : t;
}

float Label::line_height() const {
    const Font* f = resolved_font();
    return f ? f->line_height(font_size) + line_spacing : static_cast<float>(font_size);
}

// One remembered result, keyed on everything compute_lines reads. Translation and upper-casing
// need no key of their own because they show in the compared text. A new setting that affects the
// lines must be added to both the test and the stores below, or stale lines are returned.
std::vector<std::string> Label::lines_for_width(float width) const {
    std::string t = displayed_text();
    const Font* f = resolved_font();
    if (memo_.width == width && memo_.font == f && memo_.font_size == font_size && memo_.max_lines == max_lines_visible &&
        memo_.autowrap == autowrap && memo_.clip == clip_text && memo_.overrun == text_overrun && memo_.text == t)
        return memo_.lines;
    memo_.lines = compute_lines(width);
    memo_.text = std::move(t);
    memo_.font = f;
    memo_.width = width;
    memo_.font_size = font_size;
    memo_.max_lines = max_lines_visible;
    memo_.autowrap = autowrap;
    memo_.clip = clip_text;
    memo_.overrun = text_overrun;
    return memo_.lines;
}

std::vector<std::string> Label::compute_lines(float width) const {
    const Font* f = resolved_font();
    const std::string t = displayed_text();
    std::vector<std::string> lines;
    if (!f) {
        lines.push_back(t);
        return lines;
    }
    if (autowrap && width > 0.0f) {
        lines = text_layout::wrap(*f, t, font_size, width);
    } else {
        // Empty text still gives one empty line, and a trailing newline adds one: "a\n" becomes
        // "a" and "".
        std::size_t start = 0;
        while (true) {
            const std::size_t nl = t.find('\n', start);
            lines.push_back(t.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    bool cut = false;
    // A negative limit means no limit; 0 leaves no lines at all.
    if (max_lines_visible >= 0 && static_cast<int>(lines.size()) > max_lines_visible) {
        lines.resize(static_cast<std::size_t>(max_lines_visible));
        cut = true;
    }
    if (width > 0.0f && (clip_text || text_overrun == Overrun::Ellipsis)) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool last = i + 1 == lines.size();
            // Ellipsis wins when clip_text is set as well. With five lines cut to two, the second
            // gets the mark even if it fits, since text was dropped after it; the first is
            // shortened only for its own width.
            if (text_overrun == Overrun::Ellipsis) {
                if (last && cut) {
                    // Room for the mark after what is shown, even if the line itself fits.
                    const std::string marked = lines[i] + "\xE2\x80\xA6";
                    lines[i] = f->string_width(marked, font_size) <= width ? marked
                                                                            : text_layout::ellipsize(*f, marked, font_size, width);
                } else {
                    lines[i] = text_layout::ellipsize(*f, lines[i], font_size, width);
                }
            } else {
                lines[i] = text_layout::clip(*f, lines[i], font_size, width);
            }
        }
    }
    return lines;
}

std::vector<std::string> Label::visible_lines() const { return lines_for_width(size().x); }

Vector2 Label::text_size(float width) const {
    const Font* f = resolved_font();
    const auto lines = lines_for_width(width);
    float w = 0.0f;
    for (const auto& l : lines) w = std::max(w, f ? f->string_width(l, font_size) : 0.0f);
    // Spacing lies between lines, not after the last: three lines of 20 with a spacing of 4 make 3
    // * 24 - 4 = 68.
    const float h = lines.empty() ? 0.0f : line_height() * static_cast<float>(lines.size()) - line_spacing;
    return {std::ceil(w), std::ceil(h)};
}

std::uint64_t Label::minimum_inputs() const {
    return (MinimumInputs() << font.get() << font_size << line_spacing << autowrap << clip_text << text_overrun
                            << uppercase << max_lines_visible)
        .value();
}

Vector2 Label::get_minimum_size() const {
    if (autowrap) {
        // Height at the width the label has now; the first layout pass may see 0 (one line).
        const float w = size().x;
        const Vector2 s = w > 0.0f ? text_size(w) : Vector2(0.0f, line_height() - line_spacing);
        // A wrapping label asks for no width, since its height follows from the width it is given;
        // reporting the text's width would keep it from being made narrower.
        return {0.0f, s.y};
    }
    const Vector2 s = text_size(0.0f);
    // Text that may be shortened does not claim its full width either, only its height.
    if (clip_text || text_overrun == Overrun::Ellipsis) return {0.0f, s.y};
    return s;
}

void Label::draw() {
    const Font* f = resolved_font();
    if (!f) return;
    FontRef ref = font ? font : Font::default_font();
    const auto lines = visible_lines();
    if (lines.empty()) return;
    const float lh = line_height();
    const float block = lh * static_cast<float>(lines.size()) - line_spacing;
    float y = 0.0f;
    if (vertical_alignment == VerticalAlignment::Center) y = std::floor((size().y - block) * 0.5f);
    else if (vertical_alignment == VerticalAlignment::Bottom) y = size().y - block;
    const bool clip = clip_text || text_overrun == Overrun::Ellipsis;
    // Every early return lies above this push, and the pop after the loop tests the same
    // condition, so the clip stack stays balanced.
    if (clip && draw_list()) draw_list()->push_clip(Rect2({}, size()));
    for (const std::string& line : lines) {
        // Each line is measured and aligned on its own. Centring rounds down to a whole pixel, and
        // a line wider than the label gets a negative x: (100 - 130) / 2 = -15.
        const float w = f->string_width(line, font_size);
        float x = 0.0f;
        if (horizontal_alignment == HorizontalAlignment::Center) x = std::floor((size().x - w) * 0.5f);
        else if (horizontal_alignment == HorizontalAlignment::Right) x = size().x - w;
        const Vector2 baseline(x, y + f->ascent(font_size));
        // Shadow, outline and fill go in this order because later draws cover earlier ones.
        if (shadow_color.a > 0.0f) draw_string(ref, baseline + shadow_offset, line, font_size, shadow_color);
        if (outline_size > 0 && outline_color.a > 0.0f) draw_string_outline(ref, baseline, line, font_size, outline_size, outline_color);
        draw_string(ref, baseline, line, font_size, font_color);
        y += lh;
    }
    if (clip && draw_list()) draw_list()->pop_clip();
}

}  // namespace velkstra
