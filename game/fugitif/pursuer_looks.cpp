/*
 * Turns the match seed or the series id into one seed text and passes it, with the catalog's
 * online models, to the shared bot appearance roster.
 */
#include "game/fugitif/pursuer_looks.hpp"

#include "game/catalog/vehicle_catalog.hpp"
#include "game/dressing/bot_appearance.hpp"

namespace velkstra::game::pursuer_looks {

Record roster(bool duel, std::int64_t seed_value, const std::string& series_id, int count) {
    const std::string seed = duel || series_id.empty() ? std::to_string(seed_value) : series_id;
    return bot_appearance::roster(seed, count, {}, 14, vehicle_catalog::online_models());
}

}  // namespace velkstra::game::pursuer_looks
