// Per-account rosters: one roster of up to three pilots for each account that used the device.
// Signing in or out swaps the whole active roster; a pilot created automatically for an account
// is remembered as a placeholder ({id, hash, ledger_hash}: SHA-256 of its pilot file and ledger
// right after creation) and dropped again when a real pilot arrives from the cloud untouched.
#pragma once

#include <string>
#include <string_view>

#include "game/core/status.hpp"

namespace velkstra::game::profiles {

// `pilots`/`owner`, "local" when absent.
std::string owner();
Status switch_account(std::string_view account, bool adopt_guest = false, bool defer_creation = false);
void discard_placeholder();

}  // namespace velkstra::game::profiles
