// The rating rows shown beside a car: nine driving ratings (out of 10) drawn from the vehicle
// catalogue and the terrain balance, then four Coliseum rows from the arena's damage tables.
// Captions are French, passed through `translate` (the English captions that the translation
// catalogue lacks are chosen by `english`). Computed afresh on each call.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velkstra::game::vehicle_stats {

inline constexpr int DRIVING_COUNT = 9;
// The Coliseum row "Dégâts latéraux subis", the widest caption the characteristics column fits.
inline constexpr int SIDE_DAMAGE_ROW = DRIVING_COUNT + 2;
inline constexpr double SAND_TEN_POINT_GRIP = 1.36;

struct RatingRow {
    std::string label, value, tooltip;
};

// The 13 rows of a vehicle id, or none outside 0-13.
std::vector<RatingRow> rows(int model, bool english = false,
                            const std::function<std::string(std::string_view)>& translate = {});
int sand_rating(int model);

}  // namespace velkstra::game::vehicle_stats
