// Crash-safe storage of a pilot's statistics ledger, in "player_statistics/<SHA-256 of the id>/":
//   summary.cfg     section "statistics", key "data": the StatisticsLedger (atomic writer, .bak)
//   ids-XX.txt      the dedup index: "<event digest> <fingerprint>\n" per round, XX = the
//                   first two hex digits of the digest (SHA-256 of the event id); the
//                   fingerprint is the SHA-256 of the canonical event without `at` and `pilot_id`
//   pending.cfg     section "transaction", key "value": {entries, ledger}, the write-ahead log,
//                   present only while a write is under way or after one that did not finish
// A commit writes the log, then replays it: index lines first, summary second, log removed last,
// so after a crash at any point the next load either finds no log or replays it to the end.
// A log that no longer reads, or holds no current ledger of this pilot, can never be replayed:
// it is moved aside as "pending.cfg.damaged.<ms>" (the three latest kept) and the intact summary
// stands. The summary's latest rounds back the index: a round found there is a duplicate (or a
// conflict) even when its index file was cut to nothing.
// An unreadable summary (nor its backup) is never overwritten: loads report `read_error`
// "summary" and writers refuse with "disk".
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game::player_statistics {

// "player_statistics/<hash>" relative to the data directory; "" for an invalid pilot id.
std::string directory(std::string_view profile);
std::string path(std::string_view profile);

// Loads the ledger: replays an unfinished write and runs the one-time import. Never fails;
// problems are marked on the copy (`storage_error`, `read_error`, `write_error`).
Record data(std::string_view profile = "");

// {ok true, duplicate, ledger} or {ok false, reason ("conflict", "disk", apply's words)}.
Record commit_batch(std::string_view profile, const Record& events, const Record& base);
Record commit(std::string_view profile, const Record& event, const Record& base);

// Lower-level steps, also used by backup and restore.
Record read(std::string_view profile);
Status save(std::string_view profile, const Record& ledger, std::string_view target = "");
// "new", "duplicate", "conflict" or "disk".
std::string indexed(std::string_view profile, std::string_view digest, std::string_view fingerprint);
Status append_many(std::string_view profile, const Record& entries);
Status recover(std::string_view profile);
Record dedup(std::string_view profile);
bool is_hash(std::string_view value);
std::string event_digest(const Record& event);
std::string fingerprint(const Record& event);

}  // namespace velkstra::game::player_statistics
