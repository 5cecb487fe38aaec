// Who a pilot is, as every screen shows it: the avatar picture, the badge worn, an XP meter, the
// avatar choices offered, and the padlock over locked cosmetics. Stateless: everything is read
// from the pilot file (section `identity`: `avatar`, absent means helmet; `badge`, absent or ""
// means none) and the progression ledger each time. The one write, `equip`, is a read-modify-
// write through the shared writer: a pilot file that exists but neither it nor its backup loads
// refuses with CantRead and is left as it is.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "engine/render/texture.hpp"
#include "game/core/status.hpp"

namespace velkstra {
class Button;
class Control;
class ProgressBar;
class TextureRect;
}  // namespace velkstra

namespace velkstra::game::identity {

// The avatars the picker offers, in order, with their French names.
extern const std::array<std::string_view, 27> AVATARS;
extern const std::array<std::string_view, 27> NAMES;

// The picture of an avatar id: the catalogue's, the helmet cell of the icon sheet, or the basic
// avatar's file (any other id cleaned to helmet first).
TextureRef texture(std::string_view id);
// The avatar a pilot shows: the stored one, cleaned, when the ledger owns it; else helmet. An
// empty ledger is read for the pilot.
std::string avatar(std::string_view pilot = "", Record ledger = Record());
// Equips an avatar (owned) or a badge (unlocked or retained); Unauthorized writes nothing.
Status equip(std::string_view kind, std::string_view value, std::string_view pilot = "");
// The definition of the badge worn, or an empty record when none is held.
Record badge(const Record& ledger, std::string_view pilot = "");
// An XP bar for a record with `current` and `needed`.
std::unique_ptr<ProgressBar> meter(const Record& progress, float height = 18);
// A square picture of the avatar, ignoring the pointer.
std::unique_ptr<TextureRect> picture(std::string_view id, float extent = 80);
// Dresses `button` as the menu header's pilot button for the active pilot: "%02d / <name, first 18
// characters> · Niv. <level>", the avatar as its icon, and along its bottom edge the XP bar "XP"
// and the label "XPLabel" "<current> / <needed> XP" (also the tooltip), both made on the first
// call and updated after. `ledger`: the active pilot's progression ledger, empty where nothing of
// the pilot's is read (then level 1 and the helmet). `dark`: the label in the paper colour.
void refresh_button(Button& button, std::string_view name, int number, const Record& ledger, bool dark = false);
// Sizes the pilot button for the menu's header: compact, its text at 16 and the XP bar and label
// moved up with the badge's shorter lower edge; else its text at 20. Kept over later refreshes.
void fit_button(Button& button, bool compact);
// Adds the padlock to the top-right corner of `control`, as its last child.
void lock_mark(Control& control);

}  // namespace velkstra::game::identity
