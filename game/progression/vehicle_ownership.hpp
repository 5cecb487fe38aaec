// Which vehicles a pilot owns, wired in: the vehicle trials ask the store's one ownership rule
// (`store_access::owned`) over the active pilot's ledger, for the catalogue's vehicle items. The
// line-up's base items are every pilot's; a pack vehicle is owned by every pilot; a season reward
// (POLICE, NÉON) only once its season has started and the pilot's season XP reached it, so with
// no season running a new pilot cannot drive them. The program installs it at start-up, the
// game's tests in their environment; a module of one function, without state of its own.
#pragma once

namespace velkstra::game::vehicle_ownership {

/// Makes the store's rule the vehicle trials' access (also the one `reset_store_access` restores).
void install();

}  // namespace velkstra::game::vehicle_ownership
