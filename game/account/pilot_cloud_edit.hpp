// Renaming and deleting a pilot together with its cloud copy, and applying the player's choice
// for a restored copy's statistics conflict. They share the pilot's lock and the account check
// of the cloud sync; rename and deletion never wait for the lock (a run in progress: "busy").
//
// rename: {ok true, pilot}; {ok, local true} for a pilot never saved to the server; a name the
//   local rules refuse: {ok false, message}; else {ok false, reason, message}.
// delete_pilot: {ok true} or {ok false, reason, message}; a failed deletion removes nothing.
// resolve_statistics_conflict: {ok true, profile, statistics_backup, message} or {ok false,
//   reason, message?, statistics_backup?}.
#pragma once

#include <string>

#include "engine/core/record.hpp"
#include "game/account/account_service.hpp"

namespace velkstra::game::pilot_cloud_sync {

void rename(AccountService& service, const std::string& profile, const std::string& new_name, AccountService::RpcDone done);
void delete_pilot(AccountService& service, const std::string& profile, AccountService::RpcDone done);
void resolve_statistics_conflict(AccountService& service, const std::string& profile, const std::string& pilot,
                                 const std::string& choice, AccountService::RpcDone done);
// A rename reason's sentence in the player's language.
std::string rename_message(const std::string& reason);

}  // namespace velkstra::game::pilot_cloud_sync
