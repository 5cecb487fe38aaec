#include "game/progression/vehicle_ownership.hpp"

#include "game/catalog/vehicle_trials.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/profiles.hpp"

namespace velkstra::game::vehicle_ownership {

void install() {
    vehicle_trials::StoreAccess access;
    access.vehicle_items = [] {
        std::vector<vehicle_trials::VehicleItem> items;
        for (const catalog_v2::CatalogueItem& item : catalog_v2::ITEMS)
            if (item.kind == "vehicle" && item.model >= 0)
                items.push_back({std::string(item.id), std::string(item.offer), item.ready(), item.model});
        return items;
    };
    access.owned = [](const Record& ledger, std::string_view kind, std::string_view id) { return store_access::owned(ledger, kind, id); };
    access.active_ledger = [] {
        const std::string pilot = profiles::active();
        return pilot.empty() ? Record::object() : achievements::data(pilot);
    };
    vehicle_trials::install_store_access(std::move(access));
}

}  // namespace velkstra::game::vehicle_ownership
