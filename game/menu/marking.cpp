/*
 * Resolves a stored marking mode and sticker name to what is displayed; effective_sticker() builds
 * on clean().
 */
#include "game/menu/marking.hpp"

namespace velkstra::game::marking {

std::string clean(std::string_view value, std::string_view sticker) {
    for (std::string_view m : MODES)
        if (value == m) return std::string(m);
    // An empty sticker name counts as no sticker.
    return sticker != "none" && !sticker.empty() ? "sticker" : "number";
}

std::string effective_sticker(std::string_view mode, std::string_view sticker) {
    return clean(mode, sticker) == "sticker" ? std::string(sticker) : "none";
}

}  // namespace velkstra::game::marking
