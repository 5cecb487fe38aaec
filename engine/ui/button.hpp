// Button: a push (or toggle) button with a text and an optional icon, drawn with one style box
// per state (normal, hover, pressed, disabled, hover-while-pressed for toggles) and a focus frame
// drawn over it while it holds the focus. A missing state style falls back to the normal one
// (hover-while-pressed falls back to pressed); a missing state text colour to `font_color`.
// A "\n" in the text starts a new line: the lines are stacked and each is aligned on its own.
#pragma once

#include <optional>
#include <string>

#include "engine/ui/base_button.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {

class Button : public BaseButton {
public:
    explicit Button(std::string name = "Button", std::string text = {});

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    TextureRef icon;
    void set_icon(TextureRef t) { icon = std::move(t); update_minimum_size(); }
    float icon_separation = 6.0f;
    float icon_max_width = 0.0f;  // 0: natural size

    FontRef font;
    int font_size = 16;
    void set_font(FontRef f) { font = std::move(f); update_minimum_size(); }
    void set_font_size(int s) { font_size = s; update_minimum_size(); }
    HorizontalAlignment alignment = HorizontalAlignment::Center;
    bool clip_text = false;  // true: each line ends in "…" when too wide and asks for no width

    StyleBoxRef style_normal, style_hover, style_pressed, style_disabled, style_focus, style_hover_pressed;
    Color font_color{1, 1, 1, 1};
    std::optional<Color> font_hover_color, font_pressed_color, font_disabled_color, font_focus_color,
        font_hover_pressed_color;

    void set_style_normal(StyleBoxRef s) { style_normal = std::move(s); update_minimum_size(); }

    // The style and text colour of the current state.
    const StyleBox* current_style() const;
    Color current_font_color() const;
    // The text as drawn at the current width.
    std::string displayed_text() const;

    Vector2 get_minimum_size() const override;
    std::uint64_t minimum_inputs() const override;
    std::uint64_t look_inputs() const override {
        return (MinimumInputs() << static_cast<const void*>(icon.get()) << static_cast<const void*>(font.get()) << alignment << static_cast<const void*>(style_normal.get()) << static_cast<const void*>(style_hover.get()) << static_cast<const void*>(style_pressed.get()) << static_cast<const void*>(style_disabled.get()) << static_cast<const void*>(style_focus.get()) << static_cast<const void*>(style_hover_pressed.get()) << font_color
                                << font_hover_color << font_pressed_color << font_disabled_color << font_focus_color
                                << font_hover_pressed_color).value();
    }

protected:
    void draw() override;

private:
    const Font* resolved_font() const;
    Vector2 icon_size() const;
    std::string text_;
};

}  // namespace velkstra
