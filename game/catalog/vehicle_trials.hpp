// Trial vehicles and whether the active pilot may drive an id.
//
// Ownership belongs to the store and the pilot's progression ledger, which this module reaches
// through `StoreAccess`; `progression/vehicle_ownership` installs the store's rule at start-up.
// Until something is installed only the line-up's base items are earned (nothing else is owned):
// a missing rule never hands a pilot a vehicle it has not earned.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/record.hpp"

namespace velkstra::game::vehicle_trials {

inline constexpr int LEGACY_COUNT = 5;   // ids 0-4: the first line-up
inline constexpr int TRIAL_COUNT = 6;    // ids 5-10: trial vehicles
inline constexpr int NETWORK_COUNT = 14; // every id a peer may send is below this

// One store item of kind "vehicle".
struct VehicleItem {
    std::string id;
    std::string offer;  // "base" for the line-up every pilot starts with
    bool ready = false;
    int model = -1;     // items without a model never match
};

struct StoreAccess {
    std::function<std::vector<VehicleItem>()> vehicle_items;
    // The store's ownership test over a progression ledger.
    std::function<bool(const Record& ledger, std::string_view kind, std::string_view item_id)> owned;
    // The active pilot's progression ledger.
    std::function<Record()> active_ledger;
};

// The store's access from now on, and the one `reset_store_access` comes back to (an empty
// function member keeps the stand-in's for that member).
void install_store_access(StoreAccess access);
// Replaces the access for a while (tests); an empty function member keeps the installed one's.
void set_store_access(StoreAccess access);
// Back to the installed access.
void reset_store_access();

bool is_trial(int model);
// False outside 0-13 without asking the store; else earned for the active pilot.
bool available(int model);
// `ledger` empty: the active pilot's ledger is loaded when the store must be asked.
bool earned(int model, const Record& ledger = Record::object());
// Driven on trial: its rounds earn no XP.
bool reward_trial(int model, const Record& ledger = Record::object());
// A peer's vehicle: kept when 0-13, else 0.
int network_model(int model);

}  // namespace velkstra::game::vehicle_trials
