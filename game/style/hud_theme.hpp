// The look the in-race pieces share on top of the UI style (ui_style): the HUD's own colours, the
// flat boxes the HUDs draw with, and the display language the card's labels choose their words by.
//
// The palette, the faces and the paper panel are ui_style's; the names here are what the race
// screens were written against. The locale is the engine's translation layer: English is shown
// when it begins with "en".
#pragma once

#include <string>
#include <string_view>

#include "engine/math/color.hpp"
#include "engine/ui/font.hpp"
#include "engine/ui/style_box.hpp"
#include "game/style/ui_style.hpp"

namespace velkstra {
class Label;
class Control;
}  // namespace velkstra

namespace velkstra::game::hud_theme {

inline const Color INK = ui_style::INK;
inline const Color PAPER = ui_style::PAPER;
inline const Color ORANGE = ui_style::ORANGE;
// The round engine's names for the same colours.
inline const Color GRAPHITE = INK;
inline const Color CHALK = PAPER;
inline const Color ACCENT = Color::hex("#FF9800");
inline const Color LABEL_TEXT = Color::hex("#F2F6EB");

// ui_style's title and body faces.
FontRef title_font();
FontRef body_font();

// Flat box: fill, every corner rounded 10, 2 px border #7B8794, margins 18 / 10.
StyleBoxFlatRef panel_style(const Color& color);
// Flat box: fill, corners rounded 3, nothing else.
StyleBoxFlatRef meter_style(const Color& color);
// ui_style::panel.
StyleBoxFlatRef ui_panel(const Color& fill = PAPER, const Color& border = ui_style::LINE, float radius = 16);

// A line in the body face, colour #F2F6EB, at a position and font size.
Label* label_at(Control& parent, const std::string& text, Vector2 pos, int size);

// --- display language ---
// The translation layer's locale ("fr" at start). English is shown when it begins with "en".
void set_locale(std::string_view locale);
const std::string& locale();
bool english();
// Counts locale changes, so labels that cache their look know to redraw.
unsigned locale_revision();
// A French text in the current language: the registered translation of the locale when there is
// one (the Language node registers the catalogues), else the race layer's own few words, so a
// HUD built without the Language node (tests, tools) still reads in English.
std::string translate(const std::string& french);

}  // namespace velkstra::game::hud_theme
