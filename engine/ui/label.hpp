// Label: text in one font, size and colour, with an optional outline and shadow, aligned in its
// rectangle. Without autowrap it is as wide as its longest line (lines break only at "\n");
// with autowrap its text wraps to its current width and it asks for no width of its own. With
// clip_text or an Ellipsis overrun it asks for no width either, and lines too wide are clipped
// (or end in "…"). max_lines_visible limits the lines shown; with Ellipsis the last shown line
// ends in "…" when text was left out. Labels ignore pointer input by default, so a press on one
// reaches the control beneath.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/control.hpp"
#include "engine/ui/font.hpp"

namespace velkstra {

class Label : public Control {
public:
    enum class Overrun { None, Ellipsis };
    explicit Label(std::string name = "Label", std::string text = {});

    const std::string& text() const { return text_; }
    void set_text(std::string text);

    FontRef font;  // null: the default body font
    int font_size = 16;
    Color font_color{1, 1, 1, 1};
    int outline_size = 0;
    Color outline_color{0, 0, 0, 1};
    Color shadow_color{0, 0, 0, 0};
    Vector2 shadow_offset{1, 1};
    float line_spacing = 0.0f;
    HorizontalAlignment horizontal_alignment = HorizontalAlignment::Left;
    VerticalAlignment vertical_alignment = VerticalAlignment::Top;
    bool autowrap = false;
    bool clip_text = false;
    Overrun text_overrun = Overrun::None;
    bool uppercase = false;
    int max_lines_visible = -1;

    // Setters for the properties that change the minimum size.
    void set_font(FontRef f) { font = std::move(f); update_minimum_size(); }
    void set_font_size(int s) { font_size = s; update_minimum_size(); }
    void set_autowrap(bool on) { autowrap = on; update_minimum_size(); }
    void set_clip_text(bool on) { clip_text = on; update_minimum_size(); }
    void set_text_overrun(Overrun o) { text_overrun = o; update_minimum_size(); }
    void set_uppercase(bool on) { uppercase = on; update_minimum_size(); }
    void set_max_lines_visible(int n) { max_lines_visible = n; update_minimum_size(); }

    // The text as shown (translated, upper-cased), before wrapping.
    std::string displayed_text() const;
    // The lines shown at the current width (wrapped, clipped, ellipsised).
    std::vector<std::string> visible_lines() const;
    int line_count() const { return static_cast<int>(visible_lines().size()); }
    float line_height() const;
    // Width and height of the text laid out at the given width (no limit when width <= 0).
    Vector2 text_size(float width = 0.0f) const;
    const Font* resolved_font() const;

    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override;
    std::uint64_t look_inputs() const override {
        return (MinimumInputs() << static_cast<const void*>(font.get()) << font_color << outline_color << shadow_color << horizontal_alignment
                                << vertical_alignment << uppercase).value();
    }
    bool minimum_depends_on_size() const override { return autowrap; }

protected:
    void draw() override;

private:
    std::vector<std::string> lines_for_width(float width) const;
    std::vector<std::string> compute_lines(float width) const;
    std::string text_;
    // The last layout, reused while nothing that shapes it changed (labels redraw every frame).
    struct Memo {
        std::string text;
        const Font* font = nullptr;
        float width = -1.0f;
        int font_size = 0, max_lines = 0;
        bool autowrap = false, clip = false;
        Overrun overrun = Overrun::None;
        std::vector<std::string> lines;
    };
    mutable Memo memo_;
};

}  // namespace velkstra
