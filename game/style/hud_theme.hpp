// The look the in-race pieces share: the UI style's colours and fonts, the flat boxes the HUDs
// draw with, and the display language the card's labels choose their words by.
//
// The menu shell owns the full UI style and the language node; until it exists this is the
// smallest form of what the race screens read from them: the same colours, the same two faces,
// the same box builders, a locale that starts French and switches to English on "en…".
#pragma once

#include <string>
#include <string_view>

#include "engine/math/color.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {
class Label;
class Control;
}  // namespace velkstra

namespace velkstra::game::hud_theme {

inline const Color INK = Color::hex("#202936");
inline const Color PAPER = Color::hex("#F4F0E5");
inline const Color ORANGE = Color::hex("#FF6B35");
// The round engine's names for the same colours.
inline const Color GRAPHITE = INK;
inline const Color CHALK = PAPER;
inline const Color ACCENT = Color::hex("#FF9800");
inline const Color LABEL_TEXT = Color::hex("#F2F6EB");

// Title face (condensed, heavy) and body face; null when the font files are missing, in which
// case labels fall back to the engine's default face.
FontRef title_font();
FontRef body_font();

// Flat box: fill, every corner rounded 10, 2 px border #7B8794, margins 18 / 10.
StyleBoxFlatRef panel_style(const Color& color);
// Flat box: fill, corners rounded 3, nothing else.
StyleBoxFlatRef meter_style(const Color& color);
// The UI style's panel: fill, 1 px border, radius, margins 16 / 10, a soft shadow 3 px below.
StyleBoxFlatRef ui_panel(const Color& fill = PAPER, const Color& border = Color::hex("#CFCBC2"), float radius = 16);

// A line in the body face, colour #F2F6EB, at a position and font size.
Label* label_at(Control& parent, const std::string& text, Vector2 pos, int size);

// --- display language ---
// The current locale ("fr" at start). English is shown when it begins with "en".
void set_locale(std::string_view locale);
const std::string& locale();
bool english();
// Counts locale changes, so labels that cache their look know to redraw.
unsigned locale_revision();
// The English catalogue's words for the few French texts the race layer translates itself.
std::string translate(const std::string& french);

}  // namespace velkstra::game::hud_theme
