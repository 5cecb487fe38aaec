// TransactionJournal: the Fugitif XP transaction journal over a sandbox store. A finished round's
// receipt is queued in the pilot's journal, then committed one at a time into the journal's own
// copy of the pilot's ledger, each step one compare-and-exchange of the journal file. A commit
// that was interrupted, repeated or answered twice is recognised by the receipt's event id and
// digest and never credited twice. The journal never touches the pilot's real ledger: its
// commits report live_credited false.
//
// Answers are records with a `status` word; the store's statuses pass through unchanged. Added:
// invalid_ledger, already_initialized, rejected, queued, queued_duplicate, duplicate,
// receipt_conflict, corrupt (queue, stored_receipt, queued_committed_receipt), capacity
// (receipt_limit), idle, committed_lab, caught_up, blocked.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game {

class FugitifMatch;
class SandboxStore;

class TransactionJournal {
public:
    static constexpr std::size_t MAX_QUEUE = 128;
    static constexpr std::size_t MAX_RECEIPTS = 8192;

    explicit TransactionJournal(SandboxStore* store = nullptr) : store(store) {}
    SandboxStore* store;

    Record initialize(std::string_view profile, const Record& ledger);
    Record enqueue(const Record& receipt);
    Record commit_next(std::string_view profile);
    Record resume(std::string_view profile);
    // The answer for a receipt whose event id is already committed as `committed`.
    static Record existing(const Record& committed, const Record& receipt);
    // Credits a finished match's receipt through the live ledger writer instead of a journal:
    // the writer's report, or {status "rejected", persisted false, gain 0, reason}. The sealed
    // envelope carries no season, so no season XP is credited this way.
    static Record live_commit(const FugitifMatch* game = nullptr, int slot = 0);
    // What a screen shows for any answer: {state, celebrate, live_credited, message_fr}.
    static Record confirmation(const Record& transaction);
};

}  // namespace velkstra::game
