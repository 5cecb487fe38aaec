// The launch record's check and the per-mode choices kept in the pilot's file.
#include <gtest/gtest.h>

#include "engine/core/config_file.hpp"
#include "game/catalog/vehicle_trials.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum/coliseum_launch.hpp"
#include "game/progression/progression_fixture.hpp"

namespace velkstra::game {
namespace {

using LaunchTest = test_support::ProgressionTest;

// A complete launch record that passes the check as it stands, with the optional fields left out.
// The cases alter one key of a fresh copy, so a wrong verdict points at that key.
Record preparation() {
    return {{"mode", "coliseum"}, {"count", 8}, {"profile", {{"profile_id", "p1"}, {"vehicle", 1}}}, {"ledger", Record::object()}};
}

TEST(ColiseumLaunch, ValidTable) {
    struct Case {
        const char* key;  // nullptr: unchanged
        Record value;
        bool erase;
        bool ok;
    };
    const Case cases[] = {
        {nullptr, {}, false, true},  // no difficulty, rounds, surface, duration or rules version
        {"count", {}, true, false},
        {"count", 7, false, false},
        {"count", 25, false, true},
        {"duration_seconds", 60, false, false},
        {"duration_seconds", 90, false, true},
        {"rules_version", "coliseum-old", false, false},
        {"rules_version", std::string(coliseum_config::RULES_VERSION), false, true},
        {"rounds", 4, false, false},
        {"rounds", 5, false, true},
        {"rounds", 2.5, false, false},
        {"difficulty", 3, false, false},
        {"surface", "moon", false, false},
        {"surface", "dune", false, true},
        {"mode", "ramp", false, false},
        {"ledger", {}, true, false},
        {"profile", {{"profile_id", ""}, {"vehicle", 1}}, false, false},
        {"profile", {{"profile_id", "p1"}, {"vehicle", 99}}, false, false},
    };
    for (const Case& c : cases) {
        Record value = preparation();
        // Erasing and assigning stay apart because an empty Record assigned to a key leaves the
        // key present with a null value, which is a different input from a missing key.
        if (c.key && c.erase) value.erase(c.key);
        if (c.key && !c.erase) value[c.key] = c.value;
        EXPECT_EQ(coliseum_launch::valid(value), c.ok) << (c.key ? c.key : "base") << " " << c.value.dump();
    }
    EXPECT_FALSE(coliseum_launch::valid(Record::array()));
}

TEST_F(LaunchTest, StoredChoicesOutOfRangeReadAsDefaults) {
    fresh_pilot();
    const std::string path = profiles::profile_path();
    // Written straight to the settings file, because remember() refuses values such as count 7 or
    // surface moon, so they could not get there through it.
    ASSERT_TRUE(ok(profiles::update_config(path, [](ConfigFile& f) {
        f.set_value("mode_coliseum", "count", 7);
        f.set_value("mode_coliseum", "rounds", 4);
        f.set_value("mode_coliseum", "difficulty", 5);
        f.set_value("mode_coliseum", "surface", "moon");
        f.set_value("mode_ramp", "vehicle", 10);
        f.set_value("mode_coliseum", "vehicle", 10);
        return Status::Ok;
    })));
    const auto c = coliseum_launch::choices("coliseum", 3);
    // The fields fall back one by one: count 7 reads as 8, rounds 4 as 1, difficulty 5 as 2 and
    // moon as earth.
    EXPECT_EQ(c.count, 8);
    EXPECT_EQ(c.rounds, 1);
    EXPECT_EQ(c.difficulty, 2);
    EXPECT_EQ(c.surface, "earth");
    // TITAN never runs in the ramp mode; Coliseum keeps it when the pilot may drive it.
    EXPECT_EQ(coliseum_launch::choices("ramp").vehicle, 0);
    EXPECT_EQ(c.vehicle, vehicle_trials::available(10) ? 10 : 0);
}

TEST_F(LaunchTest, RememberRefusesBadChoicesAndKeepsWhatIsNotGiven) {
    fresh_pilot();
    EXPECT_EQ(coliseum_launch::remember("ramp", 1, 7), Status::InvalidParameter);
    EXPECT_EQ(coliseum_launch::remember("coliseum", 1, 8, "moon"), Status::InvalidParameter);
    // Both refused calls carried vehicle 1, so reading 0 here shows that a refusal does not save
    // even the valid part of its arguments.
    EXPECT_EQ(coliseum_launch::choices("coliseum", 0).vehicle, 0);  // nothing saved
    EXPECT_EQ(coliseum_launch::remember("coliseum", 1, 8, "dune", 3, 2), Status::Ok);
    // Surface, rounds and difficulty are omitted. Rounds 3 and dune differ from the fallbacks 1
    // and earth, so reading them back proves they come from the earlier save.
    EXPECT_EQ(coliseum_launch::remember("coliseum", 1, 10), Status::Ok);
    const auto c = coliseum_launch::choices("coliseum");
    EXPECT_EQ(c.count, 10);
    EXPECT_EQ(c.rounds, 3);
    EXPECT_EQ(c.difficulty, 2);
    EXPECT_EQ(c.surface, "dune");
    EXPECT_EQ(c.vehicle, 1);
}

TEST_F(LaunchTest, AnUnreadablePilotFileRefusesTheSaveAndIsKept) {
    fresh_pilot();
    const std::string path = profiles::profile_path();
    write(path, "\x01\x02 not a settings file [[[");
    // The .bak copy is junk as well, so there is no readable copy to start from.
    write(path + ".bak", "neither [[[");
    EXPECT_EQ(coliseum_launch::remember("coliseum", 1, 10), Status::CantRead);
    // Compared byte for byte: a failed save must not replace the pilot's file with a fresh one,
    // which would lose whatever could still be recovered from it.
    EXPECT_EQ(bytes(path), "\x01\x02 not a settings file [[[");
    // The bracketed tail joins the step name and the numeric status. The number is taken from the
    // enum, so renumbering Status does not break the expectation.
    EXPECT_EQ(coliseum_launch::launch_error("save", Status::CantRead),
              "Impossible d’enregistrer les réglages. Vérifie l’espace libre puis réessaie. [save:" +
                  std::to_string(static_cast<int>(Status::CantRead)) + "]");
    EXPECT_EQ(coliseum_launch::launch_error("other", Status::Busy, true),
              "Unable to start. [other:" + std::to_string(static_cast<int>(Status::Busy)) + "]");
}

}  // namespace
}  // namespace velkstra::game
