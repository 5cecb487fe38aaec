/*
 * Moves receipts through a queue into a profile's sandbox ledger. Each change is one snapshot, an
 * edit of the copy and one compare_exchange under the snapshot's etag, so a writer that comes
 * between causes a refusal instead of a lost change. initialize must create the state before
 * enqueue can add to it; commit_next then simulates the oldest receipt and stores the outcome, and
 * resume repeats that until the queue is empty. live_commit uses neither store nor queue and goes
 * to the shared writer.
 */
#include "game/economy/transaction_journal.hpp"

#include "game/core/pilot_id.hpp"
#include "game/fugitif/fugitif_config.hpp"
#include "game/economy/fugitive_receipt.hpp"
#include "game/fugitif/fugitive_simulator.hpp"
#include "game/economy/sandbox_store.hpp"
#include "game/progression/shared_writer.hpp"

namespace velkstra::game {
namespace {

Record word(const char* status, const char* reason = nullptr) {
    Record r{{"status", status}};
    if (reason) r["reason"] = reason;
    return r;
}

bool is(const Record& r, const char* status) { return records::get_text(r, "status") == status; }

// The receipt must hold an envelope, as [] on a const record may not be given an absent key;
// callers validate the receipt or test for the envelope first.
std::string event_of(const Record& receipt) { return records::get_text(receipt["envelope"], "event_id"); }
std::string profile_of(const Record& receipt) { return records::get_text(receipt["envelope"], "profile_id"); }

}  // namespace

Record TransactionJournal::initialize(std::string_view profile, const Record& ledger) {
    if (!store) return word("sandbox_disabled");
    const bool xp_ok = ledger.is_object() && ledger.contains("xp") && ledger["xp"].is_object();
    const Record total = xp_ok && ledger["xp"].contains("total") ? ledger["xp"]["total"] : Record();
    if (profile.empty() || profile.size() > 64 || !pilot_id::names_pilot(profile) || !SandboxStore::plain(ledger) || !xp_ok ||
        !fugitive_simulator::number(total, 0, 1e12, true))
        return word("invalid_ledger");
    // The lock is released between this read and the write below. If another caller creates the
    // state in between, the expected etag "" no longer matches and the answer is a conflict.
    const Record read = store->snapshot(profile);
    if (is(read, "ok")) return Record{{"status", "already_initialized"}, {"revision", read["revision"]}};
    // Corrupt or unavailable states are reported, not replaced by a new one.
    if (!is(read, "missing")) return read;
    const Record state{{"schema", 1}, {"profile_id", std::string(profile)}, {"revision", 1}, {"ledger", ledger},
                       {"queue", Record::array()}, {"receipts", Record::object()}};
    return store->compare_exchange(profile, "", state);
}

// Called when the event is already committed. The digest decides: the same receipt again is a
// duplicate and gets the first report back, while the same event with, say, another distance is a
// conflict. Neither gains anything.
Record TransactionJournal::existing(const Record& committed, const Record& receipt) {
    if (!committed.is_object() || !committed.contains("report") || !committed["report"].is_object() ||
        !committed.contains("digest") || !committed["digest"].is_string() || !committed.contains("revision") ||
        !committed["revision"].is_number_integer())
        return word("corrupt", "stored_receipt");
    if (committed["digest"] != receipt["digest"]) return Record{{"status", "receipt_conflict"}, {"gain", 0}};
    return Record{{"status", "duplicate"}, {"gain", 0}, {"original_report", committed["report"]},
                  {"revision", committed["revision"]}, {"persisted_lab", true}, {"live_credited", false}};
}

Record TransactionJournal::enqueue(const Record& receipt) {
    if (!store) return word("sandbox_disabled");
    const std::string error = fugitive_receipt::validate(receipt);
    if (!error.empty()) return Record{{"status", "rejected"}, {"reason", error}};
    const std::string profile = profile_of(receipt), event = event_of(receipt);
    const Record read = store->snapshot(profile);
    if (!is(read, "ok")) return read;
    Record state = read["state"];
    if (state["receipts"].contains(event)) return existing(state["receipts"][event], receipt);
    // valid_state only asks that the queue is a list, so each entry's shape is tested before its
    // event is read.
    for (const auto& waiting : state["queue"]) {
        if (!waiting.is_object() || !waiting.contains("envelope") || !waiting["envelope"].is_object())
            return word("corrupt", "queue");
        // Queued entries are whole receipts and are compared as such; committed ones keep only
        // their digest.
        if (event_of(waiting) == event)
            return waiting == receipt ? Record{{"status", "queued_duplicate"}, {"gain", 0}}
                                      : Record{{"status", "receipt_conflict"}, {"gain", 0}};
    }
    // A commit moves one entry from queue to receipts and leaves the sum unchanged, so the limit
    // needs testing only here.
    if (state["queue"].size() >= MAX_QUEUE || state["queue"].size() + state["receipts"].size() >= MAX_RECEIPTS)
        return word("capacity", "receipt_limit");
    state["queue"].push_back(receipt);
    state["revision"] = state["revision"].get<std::int64_t>() + 1;
    Record saved = store->compare_exchange(profile, read["etag"].get<std::string>(), state);
    if (!is(saved, "saved")) return saved;
    saved["status"] = "queued";
    saved["event_id"] = event;
    // Queuing credits nothing; the gain comes with commit_next.
    saved["gain"] = 0;
    return saved;
}

Record TransactionJournal::commit_next(std::string_view profile) {
    if (!store) return word("sandbox_disabled");
    const Record read = store->snapshot(profile);
    if (!is(read, "ok")) return read;
    Record state = read["state"];
    if (state["queue"].empty()) return Record{{"status", "idle"}, {"gain", 0}};
    // A copy, because the entry is erased from the queue below while the receipt is still needed.
    const Record receipt = state["queue"][0];
    if (!receipt.is_object()) return word("corrupt", "queue");
    // Validated again, since the queue comes from disk. A refused receipt stays at the head, so
    // later calls meet it again and resume reports "blocked".
    if (!fugitive_receipt::validate(receipt).empty() || profile_of(receipt) != profile) return word("rejected", "queued_receipt");
    const std::string event = event_of(receipt);
    // One write both removes an event from the queue and records it, so finding it in both places
    // means a damaged state.
    if (state["receipts"].contains(event)) return word("corrupt", "queued_committed_receipt");
    Record report = fugitive_simulator::simulate(state["ledger"], receipt["envelope"]);
    const std::string outcome = records::get_text(report, "status");
    if (outcome == "invalid") return Record{{"status", "rejected"}, {"reason", report["reason"]}};
    // The ledger already knows the event but no stored receipt backs it, so there is no first
    // report to give back.
    if (outcome == "duplicate") return word("receipt_conflict", "seen_without_transaction_receipt");
    state["ledger"] = report["next_ledger"];
    // Taken out before the report is stored, otherwise the ledger's `last` would hold a whole copy
    // of the ledger.
    report.erase("next_ledger");
    report["status"] = "committed_lab";
    report["persisted"] = false;
    report["persisted_lab"] = true;
    report["live_credited"] = false;
    if (state["ledger"].contains("xp") && state["ledger"]["xp"].is_object()) state["ledger"]["xp"]["last"] = report;
    state["queue"].erase(0);
    const std::int64_t revision = state["revision"].get<std::int64_t>() + 1;
    state["revision"] = revision;
    // Carries the revision of the state it is first stored in: initialize writes 1, enqueue 2, and
    // this commit 3.
    state["receipts"][event] = Record{{"digest", receipt["digest"]}, {"revision", revision}, {"report", report}};
    // Ledger, queue and receipt change in a single write, so a crash leaves the receipt either
    // still queued or fully committed.
    Record saved = store->compare_exchange(profile, read["etag"].get<std::string>(), state);
    if (!is(saved, "saved")) return saved;
    saved["status"] = "committed_lab";
    saved["report"] = report;
    saved["event_id"] = event;
    saved["gain"] = report.contains("gain") ? report["gain"] : Record(0);
    return saved;
}

// Each commit is a write of its own: those made before a failure stay on disk and are listed
// beside it.
Record TransactionJournal::resume(std::string_view profile) {
    Record commits = Record::array();
    for (std::size_t i = 0; i < MAX_QUEUE; ++i) {
        const Record answer = commit_next(profile);
        if (is(answer, "idle")) return Record{{"status", "caught_up"}, {"commits", commits}};
        if (!is(answer, "committed_lab")) return Record{{"status", "blocked"}, {"commits", commits}, {"failure", answer}};
        commits.push_back(answer);
    }
    // Reached when MAX_QUEUE commits succeed in a row. enqueue lets the queue grow no longer than
    // that, so no further call is made to see "idle".
    return Record{{"status", "caught_up"}, {"commits", commits}};
}

Record TransactionJournal::live_commit(const FugitifMatch* game, int slot) {
    // Without a match the record has no reason, and "invalid_match" is filled in below.
    const Record made = game ? fugitive_receipt::from_match(*game, slot) : Record{{"ok", false}};
    if (made["ok"] != true) {
        const std::string reason = records::get_text(made, "reason");
        return Record{{"status", "rejected"}, {"persisted", false}, {"gain", 0}, {"reason", reason.empty() ? "invalid_match" : reason}};
    }
    const Record& envelope = made["receipt"]["envelope"];
    return shared_writer::commit(RoundResult::from_payload(records::get_text(envelope, "profile_id"), fugitif_config::MODE_ID,
                                                           records::get_text(envelope, "event_id"), envelope, "solo"));
}

Record TransactionJournal::confirmation(const Record& transaction) {
    const std::string status = records::get_text(transaction, "status");
    // The status word alone is not enough: "committed" without `persisted` falls through to
    // "disabled". A saved round with gain 0 is confirmed but not celebrated.
    if (status == "committed" && records::get_bool(transaction, "persisted"))
        return Record{{"state", "saved"}, {"celebrate", records::get_int(transaction, "gain") > 0}, {"live_credited", true},
                      {"message_fr", "Progression sauvegardée"}};
    if (status == "committed_lab" && records::get_bool(transaction, "persisted_lab"))
        return Record{{"state", "sandbox_saved"}, {"celebrate", false}, {"live_credited", false},
                      {"message_fr", "Aucun gain XP enregistré"}};
    // Answers after which the receipt may still be credited, so no gain is announced. Words not
    // listed, such as "duplicate", "rejected" or "idle", end in the last answer.
    for (const char* pending : {"queued", "queued_duplicate", "uncertain", "io_error", "conflict", "blocked"})
        if (status == pending)
            return Record{{"state", "pending"}, {"celebrate", false}, {"live_credited", false},
                          {"message_fr", "En attente de confirmation · aucun gain annoncé"}};
    return Record{{"state", "disabled"}, {"celebrate", false}, {"live_credited", false}, {"message_fr", "XP et badges non activés"}};
}

}  // namespace velkstra::game
