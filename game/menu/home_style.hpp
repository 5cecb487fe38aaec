// The home page's look, shared with the pages drawn in its style (the weekly page, the profile
// page's badge panel, the update panel's button, the victory title): plates, flat panels, icon
// cells of the icon sheet, and the design canvas the home page is composed on.
//
// home_layout: the page is laid out on a fixed canvas of 1856 × 846 units, scaled by one factor
// on both axes (min of width and height ratios) and centred, so it is letterboxed, never
// distorted. RECTS names each region.
//
// home_nav_icon: a glyph in #FF8A00 drawn on a 48 × 48 grid scaled to its size (store, garage,
// statistics, friends, achievements); it ignores the pointer.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/rect2.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {
class Button;
class TextureRect;
}  // namespace velkstra

namespace velkstra::game {

namespace home_layout {
inline constexpr float WIDTH = 1856.0f;
inline constexpr float HEIGHT = 846.0f;
const std::map<std::string, Rect2>& RECTS();
Rect2 rect(std::string_view region);
// The scale and offset of the canvas inside a page of `size`.
float scale_for(Vector2 size);
Vector2 offset_for(Vector2 size);
}  // namespace home_layout

namespace home {

inline const Color DARK = Color::hex("#031E2A");
inline const Color DARK_BORDER = Color::hex("#9CADB6");
inline const Color ACCENT = Color::hex("#F57900");
inline const Color ACCENT_BORDER = Color::hex("#FFD074");
inline const Color METER = Color::hex("#FF8800");
inline const Color METER_BACK = Color::hex("#405965");
inline const Color GLYPH = Color::hex("#FF8A00");
inline const Color DISABLED_TEXT = Color::hex("#AAB3C0");

// The plate of the home page (accent or dark), margins 16 left and right, 10 top and bottom.
StyleBoxFlatRef plate(bool accent = false);
// A flat panel: dark or accent, radius 10, margins 12, a black shadow of 65 % and size 4.
StyleBoxFlatRef surface(bool accent = false);
std::unique_ptr<Button> button(const std::string& text, bool accent = false, int font_size = 28);
std::unique_ptr<Button> flat_button(const std::string& text, bool accent = false, int font_size = 28);
// The icon-sheet cell (4 columns × 2 rows), clipped; empty when the sheet is missing.
std::unique_ptr<TextureRect> icon(int index);
std::unique_ptr<Button> utility_icon(int index, const std::string& tooltip);
// `utility_icon` with the text as tooltip, each line break read as a blank.
std::unique_ptr<Button> utility_button(const std::string& text, int index);
std::unique_ptr<TextureRect> artwork(const std::string& path, bool cover = false);
// The picture at an asset path ("assets/…"), or null when this build has none.
TextureRef art(const std::string& path);
// Adds `control` to `parent` at the rectangle; labels and images added so ignore the pointer.
Control* child_at(Control& parent, std::unique_ptr<Control> control, const Rect2& rect);

}  // namespace home

class HomeNavIcon : public Control {
public:
    explicit HomeNavIcon(std::string kind = "garage");
    std::string kind;

protected:
    void draw() override;
};

}  // namespace velkstra::game
