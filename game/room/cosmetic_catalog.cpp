/*
 * Forwards each call to the visual catalogue or the marking rule, so room code applies those rules
 * without including either one itself.
 */
#include "game/room/cosmetic_catalog.hpp"

#include "game/cosmetics/marking.hpp"
#include "game/cosmetics/visual_catalog.hpp"

namespace velkstra::game::cosmetic_catalog {

std::string clean(std::string_view kind, const Record& value) { return visual_catalog::clean(kind, value); }

std::string clean_marking(const Record& value, std::string_view sticker) { return marking::clean(value, sticker); }

std::string effective_sticker(std::string_view mode, std::string_view sticker) {
    // The mode arrives as a text and is wrapped in a Record for marking's function.
    return marking::effective_sticker(Record(std::string(mode)), sticker);
}

}  // namespace velkstra::game::cosmetic_catalog
