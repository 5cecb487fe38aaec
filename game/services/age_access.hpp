// Age access: whether a capability (network, lan, account, google, cloud, social,
// profile_recovery, updates, solo, local_progression) is allowed for the current pilot, and the
// per-pilot age declarations kept in "age_access.cfg" (sections `pilots`, `declared_ranges`,
// `declared_at`, `declared_ages`, keyed by pilot id).
//
// This is the part the pilot registry calls. The age screen, the update requirement and the
// foreground tracking are not built yet: no pilot has a declared band of "older" here, so only
// `solo` and `local_progression` are allowed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/core/status.hpp"

namespace velkstra::game::age_access {

// Makes `id` the current pilot when it differs: the band becomes "unknown", observers are told.
void select_profile(std::string_view id);
// The current pilot; until one is selected, the registry's `active` ("legacy" when absent).
std::string current();
// Carries the declaration kept under "pending" over to `id` when `id` has none yet.
Status inherit_onboarding(std::string_view id);
// Drops the declaration of `id`.
void forget(std::string_view id);
// Tells observers that the roster changed.
void roster_committed();
bool allows(std::string_view feature);
bool recovering();
// Raised on every change observers are told of.
std::uint64_t revision();

using Observer = std::function<void()>;
int add_observer(Observer observer);
void remove_observer(int token);
// Forgets the process-wide state (tests).
void reset();

}  // namespace velkstra::game::age_access
