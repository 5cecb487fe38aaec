// StyleBox: how a rectangle is drawn behind a control (a panel, one state of a button) and the
// inner margins between its edge and what it holds. StyleBoxFlat is a flat fill with per-side
// borders, per-corner radii and a soft drop shadow. Styles are shared by pointer: a builder hands
// out a new object each time, so editing one button's style never changes another's.
#pragma once

#include <array>
#include <memory>

#include "engine/math/color.hpp"
#include "engine/math/rect2.hpp"
#include "engine/render/canvas.hpp"

namespace velkstra {

enum class Side;
enum class Corner { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3 };

class StyleBox {
public:
    virtual ~StyleBox() = default;
    virtual void draw(CanvasDrawList& list, const Rect2& rect, const Color& modulate = Color(1, 1, 1)) const = 0;
    virtual std::shared_ptr<StyleBox> duplicate() const = 0;

    // Inner margin of a side (what content keeps clear of); -1 means "use the style's default"
    // (the border width for a flat box).
    float content_margin(Side side) const;
    void set_content_margin(Side side, float value);
    void set_content_margin_all(float value) { content_margins_.fill(value); }
    Vector2 minimum_size() const;  // left + right, top + bottom margins
    Rect2 content_rect(const Rect2& rect) const;

    // How far the drawing reaches past the control's rectangle on every side (a ring drawn
    // around a control rather than on its edge). It changes neither the margins nor the layout.
    float expand_margin = 0.0f;
    Rect2 drawn_rect(const Rect2& rect) const { return expand_margin > 0.0f ? rect.grow(expand_margin) : rect; }

protected:
    virtual float default_margin(Side side) const { return 0.0f; }
    std::array<float, 4> content_margins_{-1, -1, -1, -1};
};

using StyleBoxRef = std::shared_ptr<StyleBox>;

// A style that draws nothing (a transparent button state) but still has margins.
class StyleBoxEmpty : public StyleBox {
public:
    void draw(CanvasDrawList&, const Rect2&, const Color&) const override {}
    std::shared_ptr<StyleBox> duplicate() const override { return std::make_shared<StyleBoxEmpty>(*this); }
};

class StyleBoxFlat : public StyleBox {
public:
    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    std::array<float, 4> border_width{0, 0, 0, 0};  // by Side
    std::array<float, 4> corner_radius{0, 0, 0, 0};  // by Corner
    int corner_detail = 8;                           // segments per rounded corner
    Color shadow_color{0, 0, 0, 0.6f};
    float shadow_size = 0.0f;
    Vector2 shadow_offset;

    void set_border_width_all(float width) { border_width.fill(width); }
    void set_border_width(Side side, float width);
    float get_border_width(Side side) const;
    void set_corner_radius_all(float radius) { corner_radius.fill(radius); }

    void draw(CanvasDrawList& list, const Rect2& rect, const Color& modulate = Color(1, 1, 1)) const override;
    std::shared_ptr<StyleBox> duplicate() const override { return std::make_shared<StyleBoxFlat>(*this); }
    std::shared_ptr<StyleBoxFlat> duplicate_flat() const { return std::make_shared<StyleBoxFlat>(*this); }

    // Radii scaled down so that no two adjacent corners overlap on a side of `size`.
    std::array<float, 4> fitted_radii(Vector2 size) const;

protected:
    float default_margin(Side side) const override { return get_border_width(side); }
};

using StyleBoxFlatRef = std::shared_ptr<StyleBoxFlat>;

}  // namespace velkstra
