/*
 * Answers page queries by searching the static tables of catalog_v2 and converting what it finds
 * to records, labels or pixels. pack() also serves preview_vehicle(), and an unknown id gives an
 * empty result or the caller's fallback, not an error.
 */
#include "game/cosmetics/store_catalog.hpp"

#include <algorithm>

#include "game/cosmetics/catalog_v2.hpp"

namespace velkstra::game::store_catalog {

Record pack(std::string_view id) {
    for (const catalog_v2::CataloguePack& p : catalog_v2::PACKS) {
        if (p.id != id) continue;
        std::vector<std::string> ids(p.items.begin(), p.items.end());
        Record items = Record::array();
        // The order comes from pack_display_items(), not from the table row; preview_vehicle()
        // inherits it.
        for (const std::string& i : catalog_v2::pack_display_items(ids)) items.push_back(i);
        return Record{{"id", p.id}, {"name", p.name}, {"items", items}, {"poster", p.poster}};
    }
    return Record::object();
}

Record item(std::string_view id) {
    const catalog_v2::CatalogueItem* it = catalog_v2::find(id);
    return it ? it->to_record() : Record::object();
}

std::string pack_for(std::string_view id) {
    const catalog_v2::CatalogueItem* it = catalog_v2::find(id);
    if (!it) return "";
    // The season test comes first, so both tiers of the season share the one destination "track".
    if (it->offer.starts_with("season1")) return "track";
    return catalog_v2::is_pack(it->offer) ? std::string(it->offer) : std::string();
}

std::string source_label(std::string_view id, const std::function<std::string(std::string_view)>& translate) {
    const auto tr = [&](std::string_view t) { return translate ? translate(t) : std::string(t); };
    const catalog_v2::CatalogueItem* it = catalog_v2::find(id);
    if (!it) return "";
    if (it->offer.starts_with("season1")) return tr("Pass saison 1");
    // A base offer matches no pack and ends in the empty label.
    for (const catalog_v2::CataloguePack& p : catalog_v2::PACKS)
        if (p.id == it->offer) return tr(p.name);
    return "";
}

int preview_vehicle(std::string_view offer_id, int preferred, int fallback) {
    const Record p = pack(offer_id);
    // pack() returns an empty object for an unknown id, so a missing "items" means there is no
    // such pack.
    if (!p.contains("items")) return fallback;
    std::vector<int> models;
    for (const Record& id : p["items"]) {
        const catalog_v2::CatalogueItem* it = catalog_v2::find("vehicle", id.get<std::string>());
        if (it && it->ready() && it->model >= 0) models.push_back(it->model);
    }
    // With ready models 4 and 7 in the pack, a preferred 7 is kept, while a preferred 2 gives 4,
    // the first in display order. The fallback is used only when no vehicle qualifies.
    if (std::find(models.begin(), models.end(), preferred) != models.end()) return preferred;
    return models.empty() ? fallback : models.front();
}

std::vector<Record> track() {
    std::vector<const catalog_v2::CatalogueItem*> items;
    for (const catalog_v2::CatalogueItem& it : catalog_v2::ITEMS)
        if (it.offer.starts_with("season1") && !it.deferred) items.push_back(&it);
    // Being stable, the sort leaves items of equal threshold and tier in catalogue order.
    std::stable_sort(items.begin(), items.end(), [](const auto* a, const auto* b) {
        if (a->season_xp != b->season_xp) return a->season_xp < b->season_xp;
        return !a->paid() && b->paid();
    });
    std::vector<Record> out;
    for (const auto* it : items) out.push_back(it->to_record());
    return out;
}

Image drawn_picture(const Record& entry) {
    if (!entry.is_object() || !entry.value("ready", false)) return {};
    const std::string kind = entry.value("kind", std::string());
    const std::string id = entry.value("id", std::string());
    // A paint record without "hex" is drawn in FF6B35.
    if (kind == "paint") return Image(32, 32, Color::hex("#" + entry.value("hex", std::string("FF6B35"))));
    if (kind != "livery" || !entry.value("procedural", false)) return {};
    const Color dark = Color::hex("#202B39"), light = Color::hex("#F4F0E5");
    Image image(96, 96, light);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            bool is_dark = false;
            // Squares of 16 px, dark at the top left: x = 0, y = 0 sums to 0 and is dark, x = 16,
            // y = 0 sums to 1 and stays light.
            if (id == "checks") is_dark = (x / 16 + y / 16) % 2 == 0;
            else if (id == "stripes") is_dark = (x >= 26 && x < 38) || (x >= 58 && x < 70);
            if (is_dark) image.set_pixel(x, y, dark);
        }
    return image;
}

}  // namespace velkstra::game::store_catalog
