// Pilot names: which are allowed, how two are compared, generated names and renames.
// Lengths and cuts count Unicode code points; trimming drops code points of 32 or below.
#pragma once

#include <string>
#include <string_view>

#include "game/core/status.hpp"

namespace velkstra::game::profiles {

inline constexpr std::string_view NAME_EMPTY = "Saisis un nom de pilote.";
inline constexpr std::string_view NAME_INVISIBLE = "Ce nom contient un caractère invisible non autorisé.";
inline constexpr std::string_view NAME_BOT_PREFIX = "Le préfixe [BOT] est réservé aux bots.";
inline constexpr std::string_view NAME_TAKEN = "Un pilote porte déjà ce nom sur cet appareil. Choisis un autre nom.";

// The comparison form: no-break spaces as spaces, trimmed, white-space runs as one space, lower case.
std::string name_key(std::string_view value);
// One of the four messages above, or "" when acceptable (the length is not tested here).
std::string name_error(std::string_view value, std::string_view except_id = "");
// "Pilote" and `digits` (clamped to 5..12) decimal digits, the first not 0.
std::string generated_name(int digits = 5);
// The generated name the pilot still carries, else "".
std::string automatic_name(std::string_view id);
// Gives an unnamed pilot without a cloud copy a generated name. CantRead when its file exists
// but cannot be read.
Status ensure_default_name(std::string_view id = "");
// Adopts a server-confirmed name; Busy when the name changed meanwhile.
Status replace_automatic_name(std::string_view id, std::string_view expected, std::string_view value);
Status rename(std::string_view id, std::string_view pilot_name);

}  // namespace velkstra::game::profiles
