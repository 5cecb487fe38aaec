/*
 * Turns an arbitrary received value into an id of the asked kind, trying the catalogue before the
 * kind's basic rules.
 */
#include "game/cosmetics/visual_catalog.hpp"

#include "game/catalog/car_paint.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/marking.hpp"

namespace velkstra::game::visual_catalog {

std::string clean(std::string_view kind, const Record& value) {
    if (!value.is_string()) return kind == "paint" ? std::string("orange") : marking::default_of(kind);
    const std::string& id = value.get_ref<const std::string&>();
    // An item that is not ready is treated like an unknown id and goes on to the fallbacks.
    if (const catalog_v2::CatalogueItem* it = catalog_v2::find(kind, id); it && it->ready()) return id;
    if (kind == "paint") return car_paint::clean(std::string_view(id));
    return marking::clean_basic(kind, value);
}

}  // namespace velkstra::game::visual_catalog
