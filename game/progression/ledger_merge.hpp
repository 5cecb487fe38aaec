// Reconciling a pilot's experience ledger with its cloud copy. Three ledgers meet: the local one,
// the copy's and the base (the ledger as it stood at the last sync). When both sides moved, the
// device's journal events committed since the base are replayed, in the order the device
// committed them, through the single ledger writer on top of the copy's ledger: what the server
// credited on its own stays, and an event the copy already holds is not credited twice.
//
// Merge results: {ok true, ledger} or {ok false, reason} with reason "generation",
// "pilot_identity", "untracked_changes", "invalid_event" or "event_conflict".
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game::ledger_merge {

// SHA-256 (lower-case hex) of the ledger's compact JSON with sorted keys.
std::string ledger_hash(const Record& ledger);

// When the local or the copy's ledger is of a generation, all three must be valid generation
// ledgers ("generation") of the local career's pilot ("pilot_identity").
Record merge_local(const Record& base, const Record& local, const Record& remote, std::string_view profile);

// For a local ledger that lost content (read from its backup, unreadable, or missing events of
// the base) or whose base is lost: it is never a side of the merge. The copy's ledger is the
// truth, and the events of the local journal it does not hold are replayed on it by ordinal,
// so a round that never reached the copy is credited once and nothing the copy holds is lost.
// {ok true, ledger, replayed (how many events)} or {ok false, reason} ("generation",
// "pilot_identity", "event_conflict").
Record recover_onto(const Record& local, const Record& remote, std::string_view profile);

// What a sync does with the three ledgers.
enum class Decision {
    Nothing,     // local equals the copy
    Merge,       // both moved
    TakeRemote,  // only the copy moved
    KeepLocal,   // only the device moved (or the base is known by its hash alone)
};
// `base` may be empty: then `base_hash` stands for it (and "" matches nothing).
Decision decide(const Record& base, const std::string& base_hash, const Record& local, const Record& remote);

// Checks a ledger (season records, journal budget, generation) and writes it as the pilot's
// ledger file through the atomic writer. InvalidData (also a generation ledger that is not
// valid, when either side carries a generation), Unauthorized (a stored career replaced by
// another career pilot's), Unavailable (out of capacity) or the writer's error.
Status apply_ledger(std::string_view profile, const Record& ledger);
// The same checks, also over a ledger file that cannot be read at all: the writer keeps that
// file aside as damaged. Only for a ledger built on the server's copy.
Status repair_ledger(std::string_view profile, const Record& ledger);

}  // namespace velkstra::game::ledger_merge
