#include "game/catalog/vehicle_trials.hpp"

#include <array>

namespace velkstra::game::vehicle_trials {

namespace {

// The store's vehicle items as the catalogue of items lists them: one per model.
std::vector<VehicleItem> default_items() {
    static const std::array<std::string_view, NETWORK_COUNT> keys = {
        "puce", "belier", "gecko", "fusee", "bison", "lea", "hugo",
        "bot", "police", "pumpkin", "titan", "turbo", "manta", "neon"};
    std::vector<VehicleItem> items;
    for (int m = 0; m < NETWORK_COUNT; ++m) {
        const bool base = m == 0 || m == 1 || m == 11 || m == 12;
        items.push_back({"vehicle_" + std::string(keys[static_cast<std::size_t>(m)]), base ? "base" : "pilot", base, m});
    }
    return items;
}

StoreAccess default_access() {
    StoreAccess a;
    a.vehicle_items = default_items;
    a.owned = [](const Record&, std::string_view, std::string_view) { return true; };
    a.active_ledger = [] { return Record::object(); };
    return a;
}

StoreAccess& access() {
    static StoreAccess current = default_access();
    return current;
}

}  // namespace

void set_store_access(StoreAccess a) {
    StoreAccess d = default_access();
    access().vehicle_items = a.vehicle_items ? std::move(a.vehicle_items) : d.vehicle_items;
    access().owned = a.owned ? std::move(a.owned) : d.owned;
    access().active_ledger = a.active_ledger ? std::move(a.active_ledger) : d.active_ledger;
}

void reset_store_access() { access() = default_access(); }

bool is_trial(int model) { return model >= LEGACY_COUNT && model < LEGACY_COUNT + TRIAL_COUNT; }

bool earned(int model, const Record& ledger) {
    const std::vector<VehicleItem> items = access().vehicle_items();
    const VehicleItem* item = nullptr;
    for (const VehicleItem& it : items)
        if (it.model >= 0 && it.model == model) {  // an item without a model (-1) is no vehicle
            item = &it;
            break;
        }
    if (!item) return false;
    if (item->offer == "base") return item->ready;
    const bool empty = ledger.is_null() || (ledger.is_object() && ledger.empty());
    const Record data = empty ? access().active_ledger() : ledger;
    return access().owned(data, "vehicle", item->id);
}

bool available(int model) {
    if (model < 0 || model >= NETWORK_COUNT) return false;
    return earned(model);
}

bool reward_trial(int model, const Record& ledger) { return is_trial(model) && !earned(model, ledger); }

int network_model(int model) { return model >= 0 && model < NETWORK_COUNT ? model : 0; }

}  // namespace velkstra::game::vehicle_trials
