// Statistics of rounds the game server confirmed: its receipts (one per online round, recorded as
// rounds of source "server") and its complete snapshots of a pilot's online statistics (which
// replace every server bucket). A snapshot's sequence number covers the receipts at or below it,
// so no online round is counted twice. Both bind the local statistics to one cloud pilot id; data
// of another cloud pilot is refused with "pilot_identity".
#pragma once

#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::player_statistics {

// Receipts that are malformed, of another pilot or mode, already inside a snapshot, or whose id
// is too long are skipped one by one. {ok true, duplicate, ledger} or {ok false, reason}:
// "identity", "disk", "pilot_identity", or a batch commit's refusal ("conflict", ...).
Record record_receipts(std::string_view profile, std::string_view pilot, const Record& receipts);
// {ok true, duplicate false, ledger} or {ok false, reason}: "incomplete_snapshot",
// "pilot_identity", "older_snapshot" or a commit's refusal.
Record cache_server_snapshot(std::string_view profile, std::string_view pilot, const Record& snapshot);
// A fact counts when it is a number and, with a `statistics_fields` list, is named there (then a
// 0 counts); without the list only above 0.
bool measured(const Record& facts, std::string_view metric);

}  // namespace velkstra::game::player_statistics
