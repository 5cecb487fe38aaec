/*
 * Reduces a received profile to the three identity fields, each replaced by a default when it is
 * missing or unusable. The avatar goes to the cosmetic catalogue, the badge to badge_ids, and the
 * level is checked here.
 */
#include "game/room/pilot_identity.hpp"

#include <cmath>

#include "game/core/badge_ids.hpp"
#include "game/room/cosmetic_catalog.hpp"

namespace velkstra::game::pilot_identity {

// An id added here is not thereby accepted by clean(), which asks cosmetic_catalog instead.
const std::array<std::string_view, 16> AVATARS = {
    "helmet", "fox", "robot", "panda", "gold", "wolf",
    "avatar01_skater", "avatar01_explorer", "avatar01_astronaut", "avatar01_dj",
    "avatar01_pirate", "avatar01_mage", "avatar01_moon_cat", "avatar01_dragon",
    "avatar01_koala", "avatar01_octopus",
};

const std::array<std::pair<std::string_view, int>, 16>& BADGE_COUNTS = badge_ids::COUNTS;

std::string badge(const Record& value) { return badge_ids::clean(value); }

Record clean(const Record& value) {
    const Record empty = Record::object();
    const Record& source = value.is_object() ? value : empty;
    int level = 0;
    if (auto it = source.find("level"); it != source.end() && it->is_number()) {
        const double v = it->get<double>();
        // The range is tested before the fraction is cut: 7.9 gives 7, but 0.5 gives 0. A level
        // sent as a text is no number and also stays 0.
        if (std::isfinite(v) && v >= 1.0 && v <= MAX_LEVEL) level = static_cast<int>(std::trunc(v));
    }
    const Record avatar = source.contains("avatar") ? source["avatar"] : Record("helmet");
    const Record badge_value = source.contains("badge") ? source["badge"] : Record("");
    Record out = Record::object();
    out["avatar"] = cosmetic_catalog::clean("avatar", avatar);
    out["level"] = level;
    out["badge"] = badge(badge_value);
    return out;
}

}  // namespace velkstra::game::pilot_identity
