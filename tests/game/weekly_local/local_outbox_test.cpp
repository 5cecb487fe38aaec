// The weekly outbox file: what validation refuses (a table of damaged entries, each leaving the
// content as it was), the size check before parsing, the backup taking over from a damaged file,
// a damaged file and backup that refuse every later write, the 128-entry limit and the 32 kept
// receipts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/profiles.hpp"
#include "game/weekly_local/local_outbox.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::test_support {
namespace {

using game::LocalOutbox;

// Builds a valid entry of the given kind. An admission has just its request, since no ticket
// exists yet; the other kinds carry a ticket. A result adds the result text, and a confirmation
// adds the server's receipt on top of that. A cancel entry needs the ticket alone.
Record entry(const std::string& kind = "result") {
    Record e = {{"account", "u1"}, {"pilot", "p_1"}, {"local_profile", "0123456789abcdef"}, {"kind", kind}};
    if (kind == "admission")
        e["request"] = {{"action", "weekly_local_admit"}};
    else
        e["ticket"] = {{"ticket", "3f1c2a4e-9b7d-4c1a-8e2f-0a1b2c3d4e5f"}};
    if (kind == "result" || kind == "confirmed") e["result_json"] = "{}";
    if (kind == "confirmed") e["receipt"] = {{"state", "committed"}, {"progression", Record::object()}};
    return e;
}

class OutboxTest : public ::testing::Test {
protected:
    // The profile state and the fault hook are shared by the whole test process, so a hook left by
    // a failed test must not reach the next one.
    void SetUp() override {
        game::profiles::reset_state();
        game::profiles::set_fault_hook(nullptr);
    }
    void TearDown() override { game::profiles::reset_state(); }
    // Writes past the outbox, so no backup is made and no check applies. The temporary stream
    // closes at the end of the statement, which puts the text on disk before the next load.
    void write_raw(const std::string& name, const std::string& text) {
        std::ofstream(files::user_path(name), std::ios::binary) << text;
    }
    TempDir dir;
};

TEST_F(OutboxTest, RefusesDamagedEntriesAndKeepsWhatItHad) {
    LocalOutbox box;
    box.load_file();
    ASSERT_TRUE(box.healthy);
    ASSERT_TRUE(ok(box.put("a", entry())));
    struct Case {
        const char* what;
        std::function<void(Record&)> damage;
    };
    // The lambdas edit a result entry. The last two replace it with another kind first, because a
    // result has no request or receipt to remove. The text of 24001 characters is one over the
    // limit.
    const Case cases[] = {
        {"a local pilot that is a path", [](Record& e) { e["local_profile"] = "../../etc/passwd"; }},
        {"a local pilot in upper case", [](Record& e) { e["local_profile"] = "0123456789ABCDEF"; }},
        {"the pending pilot", [](Record& e) { e["local_profile"] = "pending"; }},
        {"an empty account", [](Record& e) { e["account"] = ""; }},
        {"an unknown kind", [](Record& e) { e["kind"] = "done"; }},
        {"a ticket without its id", [](Record& e) { e["ticket"] = Record::object(); }},
        {"a result over 24000 characters", [](Record& e) { e["result_json"] = std::string(24001, 'x'); }},
        {"a result that is not text", [](Record& e) { e["result_json"] = Record::object(); }},
        {"an admission without request", [](Record& e) { e = entry("admission"); e.erase("request"); }},
        {"a confirmation without progression", [](Record& e) { e = entry("confirmed"); e["receipt"].erase("progression"); }},
    };
    for (const Case& c : cases) {
        Record e = entry();
        c.damage(e);
        EXPECT_EQ(box.put("b", e), game::Status::InvalidData) << c.what;
        EXPECT_EQ(box.entries.size(), 1u) << c.what;
    }
    // The word legacy passes although it is not a hexadecimal id like the others, while pending,
    // refused above, does not.
    Record legacy = entry();
    legacy["local_profile"] = "legacy";
    EXPECT_TRUE(ok(box.put("c", legacy)));
}

TEST_F(OutboxTest, DamagedFileFallsBackToItsBackupAndBothDamagedRefuseWrites) {
    {
        LocalOutbox box;
        box.load_file();
        ASSERT_TRUE(ok(box.put("first", entry())));
        ASSERT_TRUE(ok(box.put("second", entry("cancel"))));  // the first content is now the backup
    }
    write_raw(LocalOutbox::PATH, "[queue]\nentries={not json");
    LocalOutbox restored;
    restored.load_file();
    EXPECT_TRUE(restored.healthy);
    // The damaged file held two entries and its backup one, so a count of one proves that the
    // content came from the backup.
    EXPECT_EQ(restored.entries.size(), 1u);
    EXPECT_TRUE(ok(restored.put("third", entry())));  // the next write repairs the file
    LocalOutbox again;
    again.load_file();
    EXPECT_EQ(again.entries.size(), 2u);

    // The backup now reads as a file with the right section, but its entries value is text.
    // Parsing alone is not enough to take it over.
    write_raw(LocalOutbox::PATH, "garbage");
    write_raw(std::string(LocalOutbox::PATH) + ".bak", "[queue]\nentries=\"not a map\"");
    LocalOutbox broken;
    broken.load_file();
    EXPECT_FALSE(broken.healthy);
    EXPECT_EQ(broken.put("x", entry()), game::Status::InvalidData);
    // The damaged queue is never overwritten.
    std::ifstream in(files::user_path(LocalOutbox::PATH));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "garbage");
}

TEST_F(OutboxTest, FileOverTheLimitIsRefusedBeforeParsing) {
    // The section is well formed and the padding sits behind a semicolon, so the length is what is
    // wrong with this file.
    std::string big = "[queue]\nentries={}\n;" + std::string(LocalOutbox::MAX_BYTES, 'x') + "\n";
    write_raw(LocalOutbox::PATH, big);
    LocalOutbox box;
    box.load_file();
    EXPECT_FALSE(box.healthy);
}

TEST_F(OutboxTest, HoldsAtMost128EntriesAnd32Receipts) {
    LocalOutbox box;
    box.load_file();
    Record many = Record::object();
    for (int i = 0; i < 128; ++i) many["k" + std::to_string(i)] = entry("cancel");
    // persist() replaces the whole content in one write, which fills the box to its limit of 128
    // without 128 separate puts. The next put would be the 129th and is refused.
    ASSERT_TRUE(ok(box.persist(many, Record::object())));
    EXPECT_EQ(box.put("one_more", entry()), game::Status::InvalidData);
    // Receipts: a 33rd pair drops the first stored; a pair kept already is replaced in place.
    Record small = Record::object();
    for (int i = 0; i < 33; ++i) {
        Record e = entry("cancel");
        e["pilot"] = "p_" + std::to_string(i);
        small["k" + std::to_string(i)] = e;
    }
    ASSERT_TRUE(ok(box.persist(small, Record::object())));
    // finish() files the receipt under account and pilot, here u1:p_0 to u1:p_32. The last one
    // exceeds the limit of 32 and pushes out u1:p_0.
    for (int i = 0; i < 33; ++i) ASSERT_TRUE(ok(box.finish("k" + std::to_string(i), {{"state", "cancelled"}, {"n", i}})));
    EXPECT_EQ(box.receipts.size(), 32u);
    EXPECT_FALSE(box.receipts.contains("u1:p_0"));
    EXPECT_EQ(box.receipts.begin().key(), "u1:p_1");
    Record again = entry("cancel");
    again["pilot"] = "p_5";
    ASSERT_TRUE(ok(box.put("z", again)));
    ASSERT_TRUE(ok(box.finish("z", {{"state", "rejected"}})));
    EXPECT_EQ(box.receipts["u1:p_5"]["state"], "rejected");
    // With u1:p_0 gone the order starts at p_1, so p_5 has offset 4. This relies on insertion
    // order: sorted as text, p_10 to p_12 would come before it.
    EXPECT_EQ(std::next(box.receipts.begin(), 4).key(), "u1:p_5");  // kept its place
}

TEST_F(OutboxTest, EveryWriteGoesThroughTheAtomicWriterAndAFailedOneChangesNothing) {
    LocalOutbox box;
    box.load_file();
    ASSERT_TRUE(ok(box.put("a", entry())));
    int steps = 0;
    // Returning true makes the writer fail at that step. Failing at the rename means the new text
    // was prepared but never took the file's place.
    game::profiles::set_fault_hook([&](game::profiles::WriteStep step, const std::filesystem::path&) {
        ++steps;
        return step == game::profiles::WriteStep::Rename;
    });
    EXPECT_FALSE(ok(box.put("b", entry())));
    game::profiles::set_fault_hook(nullptr);
    EXPECT_GT(steps, 0);
    // The entry must not appear in memory either, or the running program would rely on a record
    // that a restart loses. The fresh load below checks the same for the disk.
    EXPECT_EQ(box.entries.size(), 1u);
    LocalOutbox disk;
    disk.load_file();
    EXPECT_EQ(disk.entries.size(), 1u);
}

}  // namespace
}  // namespace velkstra::test_support
