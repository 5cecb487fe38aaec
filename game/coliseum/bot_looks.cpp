#include "game/coliseum/bot_looks.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/hash.hpp"
#include "engine/core/random.hpp"
#include "game/catalog/car_paint.hpp"

namespace velkstra::game::bot_looks {

namespace {
constexpr std::array<std::string_view, 30> NAMES = {
    "AXEL",  "BRUNO", "CLARA", "DIANE", "ELIOT", "FANNY", "GASPARD", "HÉLOÏSE", "IGOR",  "JADE",
    "KARIM", "LOLA",  "MARIN", "NINA",  "OSCAR", "PAULA", "QUENTIN", "ROSE",    "SACHA", "THÉO",
    "URSULE", "VICTOR", "WANDA", "XAVIER", "YASMINE", "ZOÉ", "BASILE", "CAMILLE", "EDGAR", "MAËLLE"};
}

Record roster(const std::string& seed_text, int count, const std::string& avoid, const std::vector<int>& models) {
    RandomGenerator rng(hash::string_hash(seed_text) + 1ULL);
    std::vector<std::string_view> names(NAMES.begin(), NAMES.end());
    names.erase(std::remove(names.begin(), names.end(), std::string_view(avoid)), names.end());
    rng.shuffle(names);
    Record out = Record::array();
    for (int i = 0; i < count; ++i) {
        const int paint = rng.index(car_paint::COUNT);
        const int vehicle = models.empty() ? 0 : models[rng.index(static_cast<int>(models.size()))];
        std::string name(names[i % names.size()]);
        if (i >= static_cast<int>(names.size())) name += " " + std::to_string(i / names.size() + 1);
        out.push_back({{"name", name},
                       {"bot", true},
                       {"vehicle", vehicle},
                       {"paint", std::string(car_paint::IDS[paint])},
                       {"paint_color", std::string(car_paint::COLORS[paint])},
                       {"number", 2 + i}});
    }
    return out;
}

}  // namespace velkstra::game::bot_looks
