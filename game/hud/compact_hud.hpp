// The compact card in the top-left corner that every mode's HUD shares, and its value labels.
// The card holds no game state: the HUDs write the labels every step.
#pragma once

#include <string>
#include <string_view>

#include "engine/math/vector2.hpp"
#include "engine/ui/style_box.hpp"

namespace velkstra {
class Control;
class Label;
class Panel;
}  // namespace velkstra

namespace velkstra::game {
class BoostHud;
}

namespace velkstra::game::compact_hud {

inline constexpr Vector2 SIZE{280, 126};
inline constexpr Vector2 POSITION{22, 18};
inline constexpr float PARTICIPANTS_TOP = 150.0f;
inline constexpr const char* NAME = "CompactRaceHUD";

// Ink at 95 %, 1 px border #65707C, radius 12, shadow 2.
StyleBoxFlatRef style();
// The card, named "CompactRaceHUD", added to `parent` at `at` with SIZE; it ignores touches.
Panel* panel(Control& parent, Vector2 at = POSITION);
// A value label named `id`: title face, paper, `font_size`, not translated, ellipsised, at `at`
// with size (width, 28); with a non-empty `icon` its pictogram is attached.
Label* label(Control& parent, const std::string& id, Vector2 at, float width, int font_size = 19,
             std::string_view icon = "");
// Lays a boost label out inside a card: 128 × 26 at `at`, 18 px, no plate, left aligned,
// ellipsised, with the "boost" pictogram, fitting its text into the width left after it.
void boost(BoostHud& value, Vector2 at);
// One decimal, with a decimal comma unless the display language is English.
std::string number(double value);

}  // namespace velkstra::game::compact_hud
