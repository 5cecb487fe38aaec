// The Fugitif XP transaction journal over a sandbox store: receipts queue once, commit once, and
// a blocked write commits nothing.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "game/economy/fugitive_receipt.hpp"
#include "game/economy/sandbox_store.hpp"
#include "game/economy/transaction_journal.hpp"
#include "game/progression/experience.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

constexpr const char* PILOT = "0123456789abcdef";

// The receipt of an escape in match `match` that drove `metres`.
Record receipt(const std::string& match, double metres = 800.0) {
    Record row{{"slot", 0}, {"alive", true}, {"survival_seconds", 120.0}, {"distance_m", metres},
               {"distance_version", "useful-distance-1"},
               {"defense", {{"version", "defense-observation-v2-pedals"}, {"accepted", 2}, {"effective", 1}}}};
    Record result{{"id", match}, {"ruleset", "qz-fugitif-v10-forest-roster"}, {"mode", "fugitive"}, {"variant", "solo"},
                  {"status", "finished"}, {"winner_slot", -1}, {"draw", false}, {"reason", "time_limit"}, {"track", "quarry"},
                  {"difficulty", 1}, {"telemetry_version", "defense-observation-v2-pedals"}, {"players", Record::array({row})}};
    // The event id joins match and pilot, so two receipts for m1 with different metres name the
    // same event while their digests differ; that pair is how the tests provoke a conflict.
    const Record envelope{{"ok", true}, {"profile_id", PILOT}, {"event_id", "fugitive:" + match + ":" + PILOT}, {"slot", 0},
                          {"result", result}};
    return fugitive_receipt::build(envelope)["receipt"];
}

class TransactionJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        files::set_user_data_dir(dir.path());
        SandboxStore::allow(true);
        Record ledger = Record::object();
        // Turns the empty object into an XP ledger that initialize accepts, so it has to come
        // first.
        experience::migrate(ledger);
        ASSERT_EQ(journal.initialize(PILOT, ledger)["status"], "saved");
    }
    void TearDown() override {
        SandboxStore::allow(false);
        files::set_user_data_dir({});
    }
    test_support::TempDir dir;
    SandboxStore store{"journal"};
    // Declared after store, whose address it is given, so it is built later and destroyed first.
    TransactionJournal journal{&store};
};

TEST_F(TransactionJournalTest, InitializeOnce) {
    EXPECT_EQ(journal.initialize(PILOT, Record{{"xp", {{"total", 0}}}})["status"], "already_initialized");
    EXPECT_EQ(journal.initialize("../x", Record{{"xp", {{"total", 0}}}})["status"], "invalid_ledger");
    // A pilot without a state is used, so the refusal comes from the negative total and not from
    // an earlier initialize.
    EXPECT_EQ(journal.initialize("fedcba9876543210", Record{{"xp", {{"total", -1}}}})["status"], "invalid_ledger");
    EXPECT_EQ(TransactionJournal(nullptr).initialize(PILOT, Record::object())["status"], "sandbox_disabled");
}

TEST_F(TransactionJournalTest, AReceiptQueuesAndCommitsOnce) {
    const Record r = receipt("m1");
    EXPECT_EQ(journal.enqueue(r)["status"], "queued");
    EXPECT_EQ(journal.enqueue(r)["status"], "queued_duplicate");
    EXPECT_EQ(journal.enqueue(receipt("m1", 900))["status"], "receipt_conflict");
    Record forged = r;
    // The event is already queued, yet the answer is a rejection and not a conflict: a receipt
    // must pass validation before its event is compared with the queue.
    forged["envelope"]["result"]["players"][0]["distance_m"] = 5000;
    EXPECT_EQ(journal.enqueue(forged), (Record{{"status", "rejected"}, {"reason", "receipt_changed"}}));

    const Record committed = journal.commit_next(PILOT);
    ASSERT_EQ(committed["status"], "committed_lab") << committed.dump();
    // The amount is left open, so a change to the XP rules does not break this test as long as an
    // escape still earns something.
    EXPECT_GT(committed["gain"].get<std::int64_t>(), 0);
    EXPECT_EQ(committed["live_credited"], false);
    EXPECT_EQ(journal.commit_next(PILOT)["status"], "idle");

    // Sending a committed receipt again returns the first report with a gain of 0, so a retry
    // cannot credit the XP twice.
    const Record again = journal.enqueue(r);
    EXPECT_EQ(again["status"], "duplicate");
    EXPECT_EQ(again["gain"], 0);
    EXPECT_EQ(again["original_report"], committed["report"]);
    EXPECT_EQ(journal.enqueue(receipt("m1", 900))["status"], "receipt_conflict");
    // The ledger starts without XP, so its total must equal the single gain.
    EXPECT_EQ(store.snapshot(PILOT)["state"]["ledger"]["xp"]["total"], committed["gain"]);
}

TEST_F(TransactionJournalTest, ResumeCatchesUpOrBlocks) {
    // Queued before the fault is set, because enqueue also writes through the store and would fail
    // too.
    for (const char* m : {"a1", "a2", "a3"}) ASSERT_EQ(journal.enqueue(receipt(m))["status"], "queued");
    store.fault = "rename";
    // The first commit fails, so resume stops there and the three receipts stay queued for the
    // next call.
    const Record blocked = journal.resume(PILOT);
    EXPECT_EQ(blocked["status"], "blocked");
    EXPECT_TRUE(blocked["commits"].empty());
    EXPECT_EQ(blocked["failure"]["reason"], "injected_rename");
    EXPECT_EQ(store.snapshot(PILOT)["state"]["queue"].size(), 3u);
    store.fault.clear();
    const Record done = journal.resume(PILOT);
    EXPECT_EQ(done["status"], "caught_up");
    EXPECT_EQ(done["commits"].size(), 3u);
    EXPECT_TRUE(store.snapshot(PILOT)["state"]["queue"].empty());
}

TEST(TransactionJournalConfirmation, WhatTheScreenSays) {
    struct Row {
        Record answer;
        const char* state;
        bool celebrate;
    };
    // A celebration needs a live save and a gain above 0: the sandbox row earns the same 40
    // without one. Uncertain and blocked both show as pending, since neither is a final refusal,
    // while an invalid ledger shows as disabled.
    const Row rows[] = {
        {Record{{"status", "committed"}, {"persisted", true}, {"gain", 40}}, "saved", true},
        {Record{{"status", "committed"}, {"persisted", true}, {"gain", 0}}, "saved", false},
        {Record{{"status", "committed_lab"}, {"persisted_lab", true}, {"gain", 40}}, "sandbox_saved", false},
        {Record{{"status", "uncertain"}}, "pending", false},
        {Record{{"status", "blocked"}}, "pending", false},
        {Record{{"status", "invalid_ledger"}}, "disabled", false},
    };
    for (const Row& r : rows) {
        const Record shown = TransactionJournal::confirmation(r.answer);
        EXPECT_EQ(shown["state"], r.state) << r.answer.dump();
        EXPECT_EQ(shown["celebrate"], r.celebrate) << r.answer.dump();
    }
}

}  // namespace
}  // namespace velkstra::game
