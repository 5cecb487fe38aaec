// Fugitif XP receipts: a finished round's envelope reduced to what the XP rules need, sealed
// with a digest over its canonical JSON, so the transaction journal can recognise a receipt that
// was repeated or answered twice and refuse one that was changed.
//
// Receipt: exactly {schema 2, authority "local-laboratory", policy (the simulator's POLICY),
// envelope, digest}; `digest` is the SHA-256 hex of the canonical JSON of the first four as one
// record. Sealed envelope: {ok true, enabled false, profile_id, slot, event_id, result}; sealed
// result: id, mode, ruleset, track, variant, telemetry_version, status, draw, reason,
// difficulty, winner_slot, abandoned_slot (interrupted only, −1 when absent) and players sorted by
// slot, each {slot, distance_m, survival_seconds, alive, defense {version, accepted, effective}}.
//
// Canonical JSON here turns every integer into a real first and writes numbers with at most 17
// significant digits (trailing zeros and point dropped), keys in code-point order, no white
// space: a receipt read back by any JSON reader, whole numbers as reals or as integers, keeps
// its canonical text and digest.
#pragma once

#include <string>

#include "engine/core/record.hpp"

namespace velkstra::game {
class FugitifMatch;
}

namespace velkstra::game::fugitive_receipt {

inline constexpr int SCHEMA = 2;
inline constexpr const char* AUTHORITY = "local-laboratory";

// Step 1 of the canonical form: integers as reals, lists and records converted through.
Record json_numbers(const Record& value);
std::string canonical(const Record& value);
// {ok true, receipt} or {ok false, reason}.
Record build(const Record& envelope);
// As `build`, from a finished match: only a match that is its own authority with no network
// session gives receipts ("remote_authority_not_connected"), only once it finished
// ("unfinished_match"); the seat's binding refusals pass on unchanged.
Record from_match(const FugitifMatch& game, int slot);
// "" for a valid receipt, else the reason word.
std::string validate(const Record& receipt);

}  // namespace velkstra::game::fugitive_receipt
