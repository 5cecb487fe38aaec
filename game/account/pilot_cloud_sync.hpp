// The cloud sync of one pilot: pulls its copy from the game server, reconciles the ledger, the
// pilot file text and the age declaration, and saves the result back under the server's version
// check. Every request goes through the account service's gateway; after every wait the account
// (cloud permission, `generation`, user id) must be the one the sync started with.
//
// The ledgers are reconciled against the merge base kept in the binding: the side that moved
// wins, and when both moved the device's new journal events are replayed on the server's ledger
// (ledger_merge); a merge that cannot explain the local ledger stops with the progression
// conflict and writes nothing.
//
// The pilot's lock is a lease: after every wait the run checks that the lock still carries its
// token (else it stops as "busy") and extends the deadline, so a stale take-over never
// interleaves with a run that is still alive.
//
// Results: {ok true, pilot}, {ok true, deleted true}, {ok false, reason, message?},
// {ok false, reason "conflict", cause, pilot, identity_verified true, message}, {ok false, pilot}.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/record.hpp"
#include "game/account/account_service.hpp"

namespace velkstra::game::pilot_cloud_sync {

// Waits (frame by frame, 20 s from the call at most: then reason "busy") for the pilot's lock,
// which another operation on the same pilot may hold; a lock whose owner is gone or whose
// deadline passed is taken over at once.
void sync(AccountService& service, const std::string& profile, AccountService::RpcDone done);

// The "names_unavailable" failure (its message in the player's language).
Record automatic_name_error();

// The per-pilot lock, for the other cloud operations on a pilot (rename, deletion): a token,
// or "" when a live lock is held. `unlock` removes the entry only when it still carries `token`.
std::string try_lock(const AccountService& owner, const std::string& profile, std::uint64_t deadline_ms);
void unlock(const std::string& profile, const std::string& token);
// Whether the pilot has any lock entry, live or stale.
bool locked(const std::string& profile);
// Whether the pilot's lock still carries `token`; extends its deadline when it does.
bool holds(const std::string& profile, const std::string& token);

}  // namespace velkstra::game::pilot_cloud_sync
