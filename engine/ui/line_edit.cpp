/*
 * Edits one line of UTF-8 text. The caret counts characters while the string is indexed in bytes,
 * so each edit first converts the caret to a byte offset. Typed text and deletions update text and
 * caret together and then go through changed(), which raises the signal; set_text bypasses it.
 * Drawing derives the caret's place from the width of the text before it, so nothing about its
 * pixel position is stored.
 */
#include "engine/ui/line_edit.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/core/utf8.hpp"

namespace velkstra {
namespace {

// Drops the control ranges below 0x20 and from 0x7F to 0x9F, plus the Unicode line and paragraph
// separators: "a\tb\n" becomes "ab".
std::string printable(const std::string& s) {
    std::string out;
    for (const auto& cp : utf8::decode(s))
        if (cp.value >= 0x20 && cp.value != 0x7F && !(cp.value >= 0x80 && cp.value < 0xA0) && cp.value != 0x2028 &&
            cp.value != 0x2029)
            out += utf8::encode(cp.value);
    return out;
}

}  // namespace

LineEdit::LineEdit(std::string name) : Control(std::move(name)) {
    focus_mode = FocusMode::All;
    mouse_default_cursor_shape = CursorShape::IBeam;
}

// Filtering comes before cutting, so dropped characters don't use up the limit: with max_length 2,
// "a\nbc" becomes "ab".
void LineEdit::set_text(std::string text) {
    text = printable(text);
    if (max_length > 0) text = utf8::prefix(text, static_cast<std::size_t>(max_length));
    text_ = std::move(text);
    caret_ = static_cast<int>(utf8::length(text_));
    update_minimum_size();
}

// A negative limit counts as none. The signal is raised only if text was cut; a caret at 8 moves
// to 5 when the limit becomes 5.
void LineEdit::set_max_length(int n) {
    max_length = std::max(0, n);
    if (max_length > 0 && utf8::length(text_) > static_cast<std::size_t>(max_length)) {
        text_ = utf8::prefix(text_, static_cast<std::size_t>(max_length));
        caret_ = std::min(caret_, max_length);
        changed();
    }
}

void LineEdit::set_caret_column(int column) {
    caret_ = std::clamp(column, 0, static_cast<int>(utf8::length(text_)));
    queue_redraw();
}

// Call it last in an edit: handlers can read both the text and the caret, so both must already
// agree.
void LineEdit::changed() {
    const Handle<LineEdit> self(this);
    text_changed.emit(text_);
}

// Does not look at editable; gui_input checks that for typed input. With max_length 5, "abcd" and
// the caret at 2, typing "xyz" leaves room for one character and gives "abxcd" with the caret at
// 3. If nothing can be added, no signal is raised.
void LineEdit::insert_text_at_caret(const std::string& typed) {
    std::string add = printable(typed);
    const std::size_t have = utf8::length(text_);
    if (max_length > 0) {
        if (have >= static_cast<std::size_t>(max_length)) return;
        add = utf8::prefix(add, static_cast<std::size_t>(max_length) - have);
    }
    if (add.empty()) return;
    const std::string head = utf8::prefix(text_, static_cast<std::size_t>(caret_));
    // The byte length of head is the caret's byte offset, so the tail starts on a character
    // boundary.
    text_ = head + add + text_.substr(head.size());
    caret_ += static_cast<int>(utf8::length(add));
    changed();
}

// Covers the values get_minimum_size reads; an input added there belongs here too.
std::uint64_t LineEdit::minimum_inputs() const {
    return (MinimumInputs() << font.get() << font_size << (style_normal ? style_normal->minimum_size() : Vector2())).value();
}

// The text has no part in this: the width is only the style's own minimum, and the height is one
// line, or font_size when there is no font.
Vector2 LineEdit::get_minimum_size() const {
    const FontRef f = font ? font : Font::default_font();
    Vector2 m(0, f ? std::ceil(f->line_height(font_size)) : static_cast<float>(font_size));
    if (style_normal) m = m + style_normal->minimum_size();
    return m;
}

// A read-only field can take the focus without raising the keyboard, but losing the focus hides it
// in either case.
void LineEdit::focus_changed(bool focused) {
    if (!tree()) return;
    Input& input = tree()->service<Input>();
    if (focused && editable) input.show_virtual_keyboard(text_);
    else if (!focused) input.hide_virtual_keyboard();
}

// A press takes the focus even in a read-only field. Key and text events need both focus and
// editable; otherwise they are left unaccepted.
void LineEdit::gui_input(InputEvent& event) {
    if (event.is_pointer_button() && event.pressed) {
        accept_event();
        if (!has_focus()) grab_focus();
        return;
    }
    if (!has_focus() || !editable) return;
    if (event.type == InputEventType::Text) {
        insert_text_at_caret(event.text);
        accept_event();
        return;
    }
    if (event.type != InputEventType::Key || !event.pressed) return;
    const auto cps = utf8::decode(text_);
    const int n = static_cast<int>(cps.size());
    // Takes a range in characters and removes the matching bytes. In "aé" the offsets are 0 and 1
    // and the size is 3, so Backspace at the end erases bytes 1 to 3 and leaves "a".
    auto erase = [&](int from, int to) {
        const std::size_t a = from < n ? cps[static_cast<std::size_t>(from)].offset : text_.size();
        const std::size_t b = to < n ? cps[static_cast<std::size_t>(to)].offset : text_.size();
        text_.erase(a, b - a);
        caret_ = from;
        changed();
    };
    switch (event.key) {
        case Key::Backspace:
            if (caret_ > 0) erase(caret_ - 1, caret_);
            break;
        case Key::Delete:
            if (caret_ < n) erase(caret_, caret_ + 1);
            break;
        case Key::Left: caret_ = std::max(0, caret_ - 1); break;
        case Key::Right: caret_ = std::min(n, caret_ + 1); break;
        case Key::Home: caret_ = 0; break;
        case Key::End: caret_ = n; break;
        case Key::Enter:
        case Key::KpEnter: text_submitted.emit(text_); break;
        // Returning skips accept_event, so unhandled keys stay available to others. A handled key
        // is accepted even when it has no effect, such as Backspace at column 0.
        default: return;  // printable keys arrive as Text events
    }
    accept_event();
}

void LineEdit::draw() {
    const Rect2 full({}, size());
    const StyleBox* style = has_focus() && style_focus ? style_focus.get() : style_normal.get();
    if (style) draw_style_box(*style, full);
    const Rect2 inner = style ? style->content_rect(full) : full;
    const FontRef f = font ? font : Font::default_font();
    if (!f) return;
    // Centres the line vertically: an inner height of 30 and a line height of 19 put its top
    // floor(5.5) = 5 below the inner edge.
    const float baseline = inner.position.y + std::floor((inner.size.y - f->line_height(font_size)) * 0.5f) + f->ascent(font_size);
    std::string shown = text_;
    if (secret) {
        shown.clear();
        // One mark per character, so the caret column fits the masked text as well.
        for (std::size_t i = 0; i < utf8::length(text_); ++i) shown += "\xE2\x80\xA2";
    }
    // The pop at the end must match this push, so don't return in between.
    if (draw_list()) draw_list()->push_clip(inner);
    if (shown.empty() && !placeholder_text.empty())
        draw_string(f, {inner.position.x, baseline}, translated(placeholder_text), font_size, placeholder_color);
    else
        draw_string(f, {inner.position.x, baseline}, shown, font_size, font_color);
    if (has_focus()) {
        const float cx = inner.position.x + f->string_width(utf8::prefix(shown, static_cast<std::size_t>(caret_)), font_size);
        draw_rect(Rect2(cx, baseline - f->ascent(font_size), 1.5f, f->line_height(font_size)), caret_color);
    }
    if (draw_list()) draw_list()->pop_clip();
}

}  // namespace velkstra
