// store_access: which cosmetic items a pilot may use, and the cleaning of item ids, as the menus
// ask it. The store catalogue and its packs do not exist yet, so this answers for the base items
// only: the ten base paints, the "plain" livery, the "none" sticker and every vehicle the pilot
// has. Everything else reads as unknown (cleaned to the kind's fallback) or not owned, so a
// screen never lets a pilot equip an item nobody sold.
//
// Stateless.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::store_access {

// Kinds: "paint", "vehicle", "livery", "sticker", "avatar". `ledger` is the pilot's progression
// ledger data (unused until the store's unlocks exist).
bool owned(const Record& ledger, std::string_view kind, std::string_view id);
// The id when known for the kind, else the kind's fallback ("orange", "plain", "none", "helmet").
std::string clean(std::string_view kind, std::string_view value);

}  // namespace velkstra::game::store_access
