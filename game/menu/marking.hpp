// marking: what a car shows on its side, "none", "number" or "sticker", and the sticker that is
// actually shown. A stored mode that is none of the three reads as "sticker" when a sticker is
// chosen, else "number"; the effective sticker is the chosen one only while the mode is "sticker".
//
// Stateless.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velkstra::game::marking {

inline constexpr std::array<std::string_view, 3> MODES = {"none", "number", "sticker"};

std::string clean(std::string_view value, std::string_view sticker = "none");
std::string effective_sticker(std::string_view mode, std::string_view sticker);

}  // namespace velkstra::game::marking
