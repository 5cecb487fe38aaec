#include "game/progression/vehicle_ownership.hpp"

#include "game/catalog/vehicle_trials.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/season_progress.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/progression/achievements.hpp"
#include "game/core/settings_writer.hpp"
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
    // Read as stored, never migrated: asking what a pilot owns writes nothing (a diagnostic run
    // and the match server keep the data folder untouched). Ownership reads only `seasons`, and
    // only once a season has started: before that no file is even opened.
    access.active_ledger = [] {
        if (!store_access::season_started(season_progress::CURRENT_SEASON)) return Record::object();
        const std::string name = achievements::path(profiles::active());
        if (name.empty()) return Record::object();
        const Record data = profiles::load_config(name, achievements::LEDGER_MAX_BYTES).config.get_value("progress", "data", Record::object());
        return data.is_object() ? data : Record::object();
    };
    vehicle_trials::install_store_access(std::move(access));
}

}  // namespace velkstra::game::vehicle_ownership
