// Solo Fugitif options: cleaning, the pilot file's [mode_fugitive] section, display names.
#include <gtest/gtest.h>

#include "game/core/settings_writer.hpp"
#include "game/fugitif/solo_options.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/progression_fixture.hpp"

namespace velkstra::game {
namespace {

// Takes solo options from loose records to typed values, then through each pilot's own file and
// back. Reading never fails: whatever is missing or not allowed becomes a default, field by field.
// Saving does report failure, and it must leave the rest of the pilot's file alone.
TEST(SoloOptionsTest, Clean) {
    struct Row {
        Record value;
        FugitiveSoloOptions expected;
    };
    // Rounds 4 and bots 5 fall back although 5 and 6 pass, so these are lists of allowed values,
    // not ranges. Whole numbers stored as floating point, such as 3.0, are refused too.
    const Row rows[] = {
        {Record::object(), {1, 4, 1, 0}},
        {Record{{"rounds", 5}, {"bots", 6}, {"difficulty", 2}, {"track", 5}}, {5, 6, 2, 5}},
        {Record{{"rounds", 4}, {"bots", 5}, {"difficulty", 3}, {"track", 6}}, {1, 4, 1, 0}},
        {Record{{"rounds", 3.0}, {"bots", 6.0}, {"difficulty", "0"}, {"track", -1}}, {1, 4, 1, 0}},
        {Record::array({1, 2}), {1, 4, 1, 0}},
    };
    for (const Row& r : rows) EXPECT_EQ(solo_options::clean(r.value), r.expected) << r.value.dump();
}

// An index out of range still gets a name here: 9 reads as the forest, whereas clean turns it into
// course 0. Locales other than English get the French names.
TEST(SoloOptionsTest, Names) {
    EXPECT_EQ(solo_options::track_name(9, "fr_FR"), "LA FORÊT");
    EXPECT_EQ(solo_options::track_name(-2, "fr"), "LES DOCKS");
    EXPECT_EQ(solo_options::track_name(3, "en_GB"), "SELENE BASE");
    EXPECT_EQ(solo_options::level_name(0, "en"), "BEGINNER");
    EXPECT_EQ(solo_options::level_name(0, "de"), "DÉBUTANT");
}

class SoloOptionsFileTest : public test_support::ProgressionTest {};

TEST_F(SoloOptionsFileTest, EachPilotKeepsItsChoice) {
    const std::string first = fresh_pilot("Léa");
    const std::string second = fresh_pilot("Noé");
    ASSERT_EQ(solo_options::save({3, 6, 2, 4}, first), Status::Ok);
    EXPECT_EQ(solo_options::read(first), (FugitiveSoloOptions{3, 6, 2, 4}));
    EXPECT_EQ(solo_options::read(second), FugitiveSoloOptions{});
    // The active pilot by default; the file's other sections survive the save.
    EXPECT_EQ(solo_options::save({2, 4, 0, 1}), Status::Ok);
    // The second pilot, created last, is the active one, so its file is the one checked next.
    EXPECT_EQ(solo_options::read(), (FugitiveSoloOptions{2, 4, 0, 1}));
    const auto file = profiles::load_config(profiles::profile_path(second));
    ASSERT_TRUE(file.loaded());
    EXPECT_TRUE(file.config.get_value("driver", "name").is_string());

    // A stored course out of range reads as the docks, the other fields as stored.
    ASSERT_EQ(profiles::update_config(profiles::profile_path(first), [](ConfigFile& f) {
                  // Writing the key directly gets a value into the file that the reader has to
                  // clean.
                  f.set_value(solo_options::SECTION, "track", 9);
                  return Status::Ok;
              }),
              Status::Ok);
    EXPECT_EQ(solo_options::read(first), (FugitiveSoloOptions{3, 6, 2, 0}));

    // For an unknown pilot, reading gives the defaults but saving is refused.
    EXPECT_EQ(solo_options::read("fedcba9876543210"), FugitiveSoloOptions{});
    EXPECT_EQ(solo_options::save({2, 4, 0, 1}, "fedcba9876543210"), Status::DoesNotExist);
}

}  // namespace
}  // namespace velkstra::game
