/*
 * Answers by fixed rules for each kind without reading the ledger; only vehicles have their id
 * parsed as a number.
 */
#include "game/menu/store_access.hpp"

#include "game/catalog/car_paint.hpp"
#include "game/catalog/vehicle_trials.hpp"

namespace velkstra::game::store_access {

bool owned(const Record&, std::string_view kind, std::string_view id) {
    if (kind == "paint") return car_paint::is_base(id);
    if (kind == "livery") return id == "plain";
    if (kind == "sticker") return id == "none";
    if (kind == "avatar") return id == "helmet";
    if (kind == "vehicle") {
        int value = -1;
        for (char c : id) {
            if (c < '0' || c > '9') return false;
            // Builds the number digit by digit: "42" gives 4, then 42. Stopping above 99 keeps a
            // long id from overflowing the int, and an empty id leaves -1, which is not owned.
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 99) return false;
        }
        return value >= 0 && vehicle_trials::available(value);
    }
    return false;
}

std::string clean(std::string_view kind, std::string_view value) {
    if (kind == "paint") return car_paint::clean(value);
    if (kind == "livery") return "plain";
    if (kind == "sticker") return "none";
    if (kind == "avatar") return "helmet";
    return std::string(value);
}

}  // namespace velkstra::game::store_access
