/*
 * Takes the roster drawn by the shared bot appearance and adds to each bot the paint_color found
 * in the car paint table for its paint.
 */
#include "game/coliseum/bot_looks.hpp"

#include "game/catalog/car_paint.hpp"
#include "game/dressing/bot_appearance.hpp"

namespace velkstra::game::bot_looks {

Record roster(const std::string& seed_text, int count, const std::string& avoid, const std::vector<int>& models) {
    Record out = bot_appearance::roster(seed_text, count, {avoid}, 10, models);
    for (Record& bot : out) bot["paint_color"] = car_paint::COLORS[static_cast<std::size_t>(car_paint::index_of(bot["paint"]))];
    return out;
}

}  // namespace velkstra::game::bot_looks
