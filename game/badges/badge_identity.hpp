// badge_identity: the pilot's equipped badge, kept in the pilot file (section `identity`, key
// `badge`, the badge id as text). A badge may be equipped only when the pilot's ledger holds it in
// `unlocked` or in `retained_badges`; the pilot must be a listed pilot.
//
// This is the least the badge pages need of the pilot identity of the garage's profile pages,
// which owns the same key and replaces these two calls at merge.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game::badge_identity {

// The equipped badge id of a pilot ("" when none or unreadable).
std::string badge(const Record& ledger, std::string_view pilot);
// Stores `badge_id` as the pilot's equipped badge: InvalidParameter for a pilot that is not
// listed or a badge the ledger neither unlocked nor retained; the writer's status otherwise.
Status equip(std::string_view badge_id, std::string_view pilot, const Record& ledger);

}  // namespace velkstra::game::badge_identity
