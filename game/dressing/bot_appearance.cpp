/*
 * Builds the bots' looks from a seed alone. Candidate lists are shuffled once and then handed out
 * by bot index, while marking, livery and sticker are drawn bot by bot from the same generator.
 * Because the result depends on the order of the lists and of the draws, changing either gives
 * different bots for the same seed, and peers must agree on both.
 */
#include "game/dressing/bot_appearance.hpp"

#include <algorithm>

#include "engine/core/hash.hpp"
#include "engine/core/random.hpp"
#include "game/catalog/car_paint.hpp"
#include "game/cosmetics/livery_catalog.hpp"
#include "game/cosmetics/sticker_catalog.hpp"
#include "game/dressing/bot_names.hpp"

namespace velkstra::game::bot_appearance {

// The order is part of the result, since the shuffle starts from it.
const std::array<std::string_view, 16> AVATARS = {
    "helmet", "fox", "robot", "panda", "gold", "wolf",
    "avatar01_skater", "avatar01_explorer", "avatar01_astronaut", "avatar01_dj", "avatar01_pirate",
    "avatar01_mage", "avatar01_moon_cat", "avatar01_dragon", "avatar01_koala", "avatar01_octopus"};

namespace {
constexpr std::array<std::string_view, 3> MARKINGS = {"number", "sticker", "none"};

// Wraps round when there are more bots than candidates: with 10 vehicles, bot index 12 takes entry
// 2. The list must not be empty.
template <typename T>
const T& at(const std::vector<T>& list, int i) {
    return list[static_cast<std::size_t>(i) % list.size()];
}
}  // namespace

Record roster(std::string_view seed, int count, const std::vector<std::string>& humans, int model_count,
              const std::vector<int>& allowed, const std::set<std::string>& avoid_keys) {
    // A list given by the caller is used as it is, without the bound from model_count.
    std::vector<int> vehicles = allowed;
    if (vehicles.empty())
        for (int v = 0; v < std::clamp(model_count, 1, 14); ++v) vehicles.push_back(v);
    std::vector<std::string_view> paints(car_paint::IDS.begin(), car_paint::IDS.end());
    std::vector<std::string_view> avatars(AVATARS.begin(), AVATARS.end());
    // The livery draw covers indices 0 to 36, so the catalogue has to add at least 34 entries to
    // these three. Likewise, stickers are drawn from 0 to 31 and need 30 after the first two.
    std::vector<std::string_view> liveries = {"plain", "stripes", "checks"};
    for (const LiveryDesign& d : livery_catalog::ITEMS) liveries.push_back(d.id);
    std::vector<std::string_view> stickers = {"lightning", "flame"};
    for (const StickerDesign& d : sticker_catalog::ITEMS) stickers.push_back(d.id);

    RandomGenerator rng(hash::string_hash(std::string(seed) + ":bot-appearance-v1"));
    rng.shuffle(vehicles);
    rng.shuffle(paints);
    rng.shuffle(avatars);
    // Names use a generator of their own, so this call does not shift the draws below.
    const std::vector<std::string> names = bot_names::roster(seed, count, humans, avoid_keys);

    Record out = Record::array();
    for (int i = 0; i < count; ++i) {
        const std::string_view mark = MARKINGS[static_cast<std::size_t>(rng.randi_range(0, 2))];
        const std::string_view livery = liveries[static_cast<std::size_t>(rng.randi_range(0, 36))];
        std::string_view sticker = "none";
        // Drawn only for this marking; drawing it for each bot would shift what the later bots
        // get.
        if (mark == "sticker") sticker = stickers[static_cast<std::size_t>(rng.randi_range(0, 31))];
        out.push_back(Record{{"name", names[static_cast<std::size_t>(i)]},
                             {"bot", true},
                             {"vehicle", at(vehicles, i)},
                             {"paint", at(paints, i)},
                             {"avatar", at(avatars, i)},
                             {"livery", livery},
                             {"sticker", sticker},
                             {"marking", mark},
                             {"number", i + 2},
                             {"level", 0},
                             {"badge", ""}});
    }
    return out;
}

}  // namespace velkstra::game::bot_appearance
