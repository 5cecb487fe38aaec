// The cloud backup of a pilot's statistics ledger, its restore on another phone, and the
// player's choice when a restore met local changes (both copies archived first).
//
// One flow per pilot at a time (a 45 s lease per pilot, taken over once its service is gone or
// its deadline passed). After every request the flow goes on only while the account, its session
// generation and the pilot's cloud binding are the ones it started with ("account_changed").
// Everything the server sends is checked before it replaces anything: a restored backup keeps only
// the statistics keys of a ledger, its bucket keys are computed again from their content, and its
// dedup index must be 64-hex pairs. A conflict archive's path must resolve inside the pilot's
// statistics folder's "conflicts/".
//
// Results as record: {ok, state, no_backup?, already_resolved?} or {ok false, reason, state?}.
#pragma once

#include <string>

#include "engine/core/record.hpp"
#include "game/account/account_service.hpp"

namespace velkstra::game::statistics_backup {

inline constexpr std::size_t BACKUP_LIMIT = 480000;
inline constexpr std::string_view ARCHIVE_SCHEMA = "qz-statistics-conflict-archive-1";

void sync_backup(AccountService& service, const std::string& profile, const std::string& pilot, bool restore,
                 AccountService::RpcDone done);
void resolve_restore_conflict(AccountService& service, const std::string& profile, const std::string& pilot,
                              const std::string& choice, AccountService::RpcDone done);

// The StatisticsBackup of the local ledger (with `_dedup`), or an empty map.
Record backup_snapshot(const std::string& profile, const std::string& pilot);
std::string digest(const Record& backup);
// {ok true, state "synced"} or {ok false, reason "invalid_backup" | "disk"}.
Record restore_private(const std::string& profile, const std::string& pilot, const Record& row,
                       const Record& resolution = Record::object());
// The server's one backup row when the list reply is sound, else an empty map.
Record conflict_row(const Record& reply, const std::string& pilot);
// Whether `path` (relative to the data folder) resolves inside the pilot's "conflicts/".
bool archive_path_inside(const std::string& profile, const std::string& path);

}  // namespace velkstra::game::statistics_backup
