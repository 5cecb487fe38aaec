#include "game/catalog/vehicle_trials.hpp"

#include <array>

namespace velkstra::game::vehicle_trials {

namespace {

// The store's vehicle items as the catalogue of items lists them: one per model.
std::vector<VehicleItem> default_items() {
    // The position in this list is the model id, so the order must hold: id 11 becomes
    // vehicle_turbo, a base item, and id 5 becomes vehicle_lea, offered as pilot.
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

// Before the store's rule is installed: base items only.
StoreAccess stand_in() {
    StoreAccess a;
    a.vehicle_items = default_items;
    a.owned = [](const Record&, std::string_view, std::string_view) { return false; };
    a.active_ledger = [] { return Record::object(); };
    return a;
}

StoreAccess merged(StoreAccess a, const StoreAccess& under) {
    if (!a.vehicle_items) a.vehicle_items = under.vehicle_items;
    if (!a.owned) a.owned = under.owned;
    if (!a.active_ledger) a.active_ledger = under.active_ledger;
    return a;
}

StoreAccess& installed() {
    static StoreAccess current = stand_in();
    return current;
}

StoreAccess& access() {
    static StoreAccess current = installed();
    return current;
}

}  // namespace

void install_store_access(StoreAccess a) {
    installed() = merged(std::move(a), stand_in());
    access() = installed();
}

void set_store_access(StoreAccess a) { access() = merged(std::move(a), installed()); }

void reset_store_access() { access() = installed(); }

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
    // Base items are settled by their own flag, before a ledger is loaded or the ownership rule is
    // asked.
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
