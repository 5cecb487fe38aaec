// badge_theme: the dark look of the badge pages, apart from the light paper look of the other menu
// pages: the page palette, the style boxes of cards and filter chips, and `apply`, which gives a
// page and everything below it the theme's fonts, text colour and button boxes.
//
// Invariants: no state; every call returns a new style box the caller owns. `apply` only fills
// what a control has left unset (a label without a face, a button without a normal box), so the
// colours a card chooses for its own texts survive it.
#pragma once

#include <string_view>

#include "engine/math/color.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {
class Control;
class Button;
}  // namespace velkstra

namespace velkstra::game::badge_theme {

inline const Color BG = Color::hex("#101c2d");
inline const Color PANEL = Color::hex("#16263d");
inline const Color INK = Color::hex("#edf3fa");
inline const Color MUTED = Color::hex("#b5c5d7");
inline const Color ORANGE = Color::hex("#FF6B35");
inline const Color CYAN = Color::hex("#5dd9ec");
inline const Color EDGE = Color::hex("#304964");

inline constexpr int FONT_SIZE = 14;

// A flat box: that fill, border colour and width on every side, corner radius, margins 14 px left
// and right, 12 px top and bottom.
StyleBoxFlatRef box(const Color& fill, const Color& border, float width = 1, float radius = 10);
// The box of a card in a state ("obtained"/"new": orange 5; "equipped": cyan 5; else EDGE 1).
StyleBoxFlatRef card(std::string_view state);
// The colour and width of a card state's edge.
Color card_edge(std::string_view state);
float card_edge_width(std::string_view state);
// A filter chip: active #153b4c with a cyan edge, else BG with EDGE; radius 18.
StyleBoxFlatRef chip(bool active = false);
// A button in the theme: chip boxes, hover PANEL with a cyan edge, a cyan focus outline.
void style_button(Button& button);
// Gives the control and its subtree the theme (see the invariants).
void apply(Control& control);

}  // namespace velkstra::game::badge_theme
