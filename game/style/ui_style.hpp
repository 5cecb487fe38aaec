// ui_style: the one look every screen shares — warm paper panels with rounded corners, a thin line
// border and a soft drop shadow, dark ink text, an orange accent. Five colours, two faces, the
// brand logo and six builders.
//
// Invariants: the module holds no state. Every builder returns a new object (styles included)
// that the caller owns and may change further, so thickening one button's border never touches
// another button. Every box style is made by `panel`, so each carries its margins and shadow.
// The title face also sets every button text. Labels, meters and the logo ignore pointer input,
// so a press on them reaches the control around them (touch scrolling relies on it).
#pragma once

#include <memory>
#include <string>

#include "engine/math/color.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {
class Button;
class Label;
class ProgressBar;
class TextureRect;
}  // namespace velkstra

namespace velkstra::game::ui_style {

inline const Color INK = Color::hex("#202936");     // main text; fill of selected buttons
inline const Color PAPER = Color::hex("#F4F0E5");   // panel fill; text on dark fills
inline const Color ORANGE = Color::hex("#FF6B35");  // accent; border of hovered, pressed, focused
inline const Color MUTED = Color::hex("#65707C");   // secondary and disabled text
inline const Color LINE = Color::hex("#CFCBC2");    // default border

inline constexpr const char* TITLE_FILE = "fonts/BarlowCondensed-ExtraBold.ttf";
inline constexpr const char* BODY_FILE = "fonts/Inter.ttf";
inline constexpr const char* LOGO_FILE = "brand/velkstra.png";

// The faces, loaded once; null only when neither the file nor the engine's body face exists
// (labels then draw with the engine's default face).
FontRef title();
FontRef body();
// The brand logo; null when the image is missing.
TextureRef logo_texture();

// A paper box: 1 px border, every corner `radius`, margins 16 left/right and 10 top/bottom, a
// shadow rgba(0.10, 0.14, 0.19, 0.12) of size 3 offset 3 px down.
StyleBoxFlatRef panel(const Color& fill = PAPER, const Color& border = LINE, float radius = 16);
// A text label in the title face (heading) or the body face, at `size` px.
std::unique_ptr<Label> label(const std::string& value, int size = 20, bool heading = false, const Color& color = INK);
// A horizontal bar with no text: track `background`, fill `fill`, no margins, border or shadow,
// corners max(1, whole part of height / 2). The caller sets its maximum and value.
std::unique_ptr<ProgressBar> meter(const Color& fill, const Color& background, float height);
// A push button (60 px tall at least, pointing hand, title face at `size`), plain or accent.
std::unique_ptr<Button> button(const std::string& value, bool accent = false, int size = 22);
// Restyles `b` in place as the selected or unselected member of a group of choices. The disabled
// style and colour stay as they were.
void selected_button(Button& b, bool active);
// An image view of the logo, fitted inside itself keeping its aspect, centred, taking no size
// from the image and no pointer input.
std::unique_ptr<TextureRect> logo();

}  // namespace velkstra::game::ui_style
