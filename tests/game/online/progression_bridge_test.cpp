// The legacy queue's progression file and login identity.
#include "game/online/progression_bridge.hpp"

#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "game/core/settings_writer.hpp"
#include "game/progression/profiles.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

// Checks what the bridge writes to disk for a pilot and which login identity it gives. SetUp
// clears the profile state, prepares the installation, then creates and selects one pilot, whose
// id both tests use. One test passes records to store_confirmed and looks at the file under
// path(pilot); the other switches the selected pilot and compares identity(). The profile state
// outlives a fixture, so it is reset before and after each test.
struct BridgeTest : ::testing::Test {
    test_support::TempDir dir;
    std::string pilot;
    void SetUp() override {
        profiles::reset_state();
        ASSERT_TRUE(ok(profiles::prepare_installation()));
        pilot = profiles::create("Camille");
        ASSERT_FALSE(pilot.empty());
        ASSERT_TRUE(ok(profiles::select(pilot)));
    }
    void TearDown() override { profiles::reset_state(); }
};

// Takes Records rather than integers so that a case can hold a fractional total such as 10.5. It
// sets no mode.
Record confirmed(Record total, Record gain) {
    return Record{{"total", total}, {"gain", gain}, {"source", "global"}, {"receipt", "rc-1"}};
}

TEST_F(BridgeTest, OnlyASoundRecordForThisModeIsStoredAndATotalNeverGoesDown) {
    struct Case {
        const char* what;
        Record record;
    };
    // Each variant starts from a total of 10 and a gain of 1 and spoils one field, so a refusal
    // can only come from that field.
    Record other_mode = confirmed(10, 1);
    other_mode["mode"] = "coliseum";
    Record no_receipt = confirmed(10, 1);
    no_receipt["receipt"] = "";
    Record long_receipt = confirmed(10, 1);
    long_receipt["receipt"] = std::string(201, 'r');
    Record local_source = confirmed(10, 1);
    local_source["source"] = "solo";
    const Case refused[] = {{"a gain above the total", confirmed(3, 5)},
                            {"a fractional total", confirmed(10.5, 1)},
                            {"a negative total", confirmed(-1, 0)},
                            {"a total above the bound", confirmed(1000000001, 0)},
                            {"another mode", other_mode},
                            {"an empty receipt", no_receipt},
                            {"a receipt over 200 characters", long_receipt},
                            {"another source", local_source}};
    for (const auto& c : refused) {
        EXPECT_FALSE(progression_bridge::store_confirmed(c.record, pilot)) << c.what;
        // This holds only while no record has been accepted for the pilot, so the refused cases
        // must run before the first successful store.
        EXPECT_FALSE(files::exists(files::user_path(progression_bridge::path(pilot)))) << c.what;
    }
    EXPECT_FALSE(progression_bridge::store_confirmed(confirmed(10, 1), "not-a-pilot"));
    ASSERT_TRUE(progression_bridge::store_confirmed(confirmed(500, 20), pilot));
    // The record is sound in itself, with a gain of 20 within a total of 400; only the 500 already
    // stored makes it refused.
    EXPECT_FALSE(progression_bridge::store_confirmed(confirmed(400, 20), pilot)) << "lower than stored";
    EXPECT_TRUE(progression_bridge::store_confirmed(confirmed(500, 0), pilot)) << "an equal total is stored again";
    const auto stored = records::parse_json(files::read_file(files::user_path(progression_bridge::path(pilot))).bytes, 4096);
    ASSERT_TRUE(stored);
    // The accepted records carried no mode, so this value was added by the store.
    EXPECT_EQ(stored->value("mode", ""), "king");
    EXPECT_EQ(stored->value("total", 0), 500);

    ASSERT_TRUE(ok(profiles::remove_local(pilot)));
    EXPECT_TRUE(files::exists(files::user_path(progression_bridge::path(pilot)))) << "kept after the pilot goes";
}

TEST_F(BridgeTest, TheIdentityDiffersPerPilotAndStaysAcrossLaunches) {
    const auto first = progression_bridge::identity();
    ASSERT_EQ(first.size(), 64u);
    const auto other = profiles::create("Dominique");
    ASSERT_TRUE(ok(profiles::select(other)));
    const auto second = progression_bridge::identity();
    EXPECT_NE(second, first);
    profiles::reset_state();  // a new launch: only the files remember
    // identity() takes no pilot and follows the selection, so the first pilot is selected again
    // before comparing.
    ASSERT_TRUE(ok(profiles::select(pilot)));
    EXPECT_EQ(progression_bridge::identity(), first);
}

}  // namespace
}  // namespace velkstra::game
