#include "game/room/pilot_identity.hpp"

#include <cmath>

#include "game/room/cosmetic_catalog.hpp"

namespace velkstra::game::pilot_identity {

const std::array<std::string_view, 16> AVATARS = {
    "helmet", "fox", "robot", "panda", "gold", "wolf",
    "avatar01_skater", "avatar01_explorer", "avatar01_astronaut", "avatar01_dj",
    "avatar01_pirate", "avatar01_mage", "avatar01_moon_cat", "avatar01_dragon",
    "avatar01_koala", "avatar01_octopus",
};

const std::array<std::pair<std::string_view, int>, 16> BADGE_COUNTS = {{
    {"parties", 5}, {"wins", 4}, {"rounds", 4}, {"round_wins", 4}, {"streak_best", 3},
    {"occupied", 3}, {"defenses", 3}, {"overtime_wins", 3}, {"distance", 4}, {"reverse_wins", 3},
    {"returns", 3}, {"vehicles_played", 1}, {"vehicles_won", 1}, {"tracks_played", 1},
    {"tracks_won", 1}, {"combinations", 3},
}};

namespace {

constexpr int SPEED_MODELS = 5;
constexpr int SPEED_TIERS = 3;

// A single decimal digit after `prefix`, below `count`.
bool tier_after(std::string_view id, std::string_view prefix, int count) {
    if (id.size() != prefix.size() + 1 || id.substr(0, prefix.size()) != prefix) return false;
    const char c = id.back();
    return c >= '0' && c - '0' < count;
}

bool known_badge(std::string_view id) {
    for (const auto& [family, tiers] : BADGE_COUNTS)
        if (tier_after(id, std::string(family) + "_", tiers)) return true;
    // "speed_<model>_<tier>"
    for (int model = 0; model < SPEED_MODELS; ++model)
        if (tier_after(id, "speed_" + std::to_string(model) + "_", SPEED_TIERS)) return true;
    return false;
}

}  // namespace

std::string badge(const Record& value) {
    if (!value.is_string()) return "";
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > 32) return "";
    return known_badge(text) ? text : "";
}

Record clean(const Record& value) {
    const Record empty = Record::object();
    const Record& source = value.is_object() ? value : empty;
    int level = 0;
    if (auto it = source.find("level"); it != source.end() && it->is_number()) {
        const double v = it->get<double>();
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
