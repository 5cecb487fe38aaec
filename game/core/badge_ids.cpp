/*
 * Checks a badge id by building each possible prefix from the family table, then from the speed
 * models, and asking for one tier digit after it; text that matches none is reduced to an empty
 * string.
 */
#include "game/core/badge_ids.hpp"

namespace velkstra::game::badge_ids {

const std::array<std::pair<std::string_view, int>, 16> COUNTS = {{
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
    // The exact length makes the last character the only one after the prefix: with "wins_" and
    // count 4, "wins_3" passes while "wins_4" and "wins_03" fail.
    if (id.size() != prefix.size() + 1 || id.substr(0, prefix.size()) != prefix) return false;
    const char c = id.back();
    return c >= '0' && c - '0' < count;
}

}  // namespace

bool known(std::string_view id) {
    for (const auto& [family, tiers] : COUNTS)
        if (tier_after(id, std::string(family) + "_", tiers)) return true;
    for (int model = 0; model < SPEED_MODELS; ++model)
        if (tier_after(id, "speed_" + std::to_string(model) + "_", SPEED_TIERS)) return true;
    return false;
}

std::string clean(const Record& value) {
    // The type test must precede `get_ref`, which needs a string.
    if (!value.is_string()) return "";
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > 32) return "";
    return known(text) ? text : "";
}

}  // namespace velkstra::game::badge_ids
