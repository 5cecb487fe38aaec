#include "game/round/service_standins.hpp"

#include <array>

#include "engine/core/hash.hpp"
#include "engine/core/random.hpp"
#include "game/catalog/car_paint.hpp"

namespace velkstra::game::standin {

// --- bot roster ---

namespace {
constexpr std::array<const char*, 16> NAMES = {"Margaux", "Théo",  "Inès",   "Lucas", "Camille", "Hugo",
                                               "Léa",     "Nathan", "Chloé", "Maël",  "Jade",    "Sacha",
                                               "Romane",  "Basile", "Elsa",  "Gaspard"};
}

std::vector<std::string> bot_names(std::string_view seed_text, int count, std::string_view avoid) {
    RandomGenerator rng(hash::string_hash(seed_text));
    std::vector<std::string> pool(NAMES.begin(), NAMES.end());
    rng.shuffle(pool);
    std::vector<std::string> out;
    for (const auto& name : pool) {
        if (static_cast<int>(out.size()) >= count) break;
        if (name != avoid) out.push_back(name);
    }
    return out;
}

Record bot_roster(std::string_view seed_text, int count, std::string_view avoid, const std::vector<int>& models) {
    RandomGenerator rng(hash::string_hash(seed_text) ^ 0x9e3779b9u);
    const auto names = bot_names(seed_text, count, avoid);
    Record roster = Record::array();
    for (int i = 0; i < count; ++i) {
        const int vehicle = models.empty() ? 0 : models[static_cast<std::size_t>(rng.index(static_cast<int>(models.size())))];
        const std::string paint(car_paint::IDS[static_cast<std::size_t>(rng.index(car_paint::BASE_COUNT))]);
        roster.push_back(Record{{"name", i < static_cast<int>(names.size()) ? names[i] : "Bot"},
                                {"vehicle", vehicle},
                                {"number", i + 2},
                                {"paint", paint},
                                {"livery", "plain"},
                                {"sticker", "none"},
                                {"marking", ""}});
    }
    return roster;
}

Record season_capture() { return Record::object(); }

}  // namespace velkstra::game::standin
