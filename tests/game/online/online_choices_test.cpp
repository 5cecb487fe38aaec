// The pilot's online choices in the pilot file's `online` section.
#include <gtest/gtest.h>

#include "game/online/match_options.hpp"
#include "game/online/online_choices.hpp"
#include "game/progression/progression_fixture.hpp"

namespace velkstra::game {
namespace {

// Adds nothing to the progression fixture. TEST_F names the suite after its class, so these tests
// need a class of their own.
class OnlineChoicesTest : public test_support::ProgressionTest {};

TEST_F(OnlineChoicesTest, APilotWithoutTheSectionReadsTheDefaults) {
    const std::string pilot = fresh_pilot();
    const Record read = online_choices::read(pilot);
    EXPECT_EQ(read, (Record{{"mode", "king"}, {"vehicles", Record{{"king", 0}, {"coliseum", 0}, {"fugitif", 0}}}}));
    // With nothing stored, the options are what cleaning an empty record gives, so a caller gets a
    // full set for any of the three modes.
    for (const char* mode : {"king", "coliseum", "fugitif"})
        EXPECT_EQ(online_choices::read_options(mode, pilot), match_options::clean(mode, Record::object())) << mode;
}

TEST_F(OnlineChoicesTest, SavesKeepEveryOtherSection) {
    const std::string pilot = fresh_pilot("Noé");
    // A save records the vehicle under its own mode and makes that mode the current one. The next
    // save moves the current mode to Fugitif but must leave Coliseum's vehicle 12 in place.
    ASSERT_EQ(online_choices::save("coliseum", 12), Status::Ok);
    ASSERT_EQ(online_choices::save_options("fugitif", 3, Record{{"bots", 6}, {"track", 9}, {"extra", 1}}), Status::Ok);
    const Record read = online_choices::read();
    EXPECT_EQ(read["mode"], "fugitif");
    EXPECT_EQ(read["vehicles"], (Record{{"king", 0}, {"coliseum", 12}, {"fugitif", 3}}));
    // Neither save named a profile, yet the options are found under this pilot. Track 9 was out of
    // range and reads back as 5.
    EXPECT_EQ(online_choices::read_options("fugitif", pilot), match_options::clean("fugitif", Record{{"bots", 6}, {"track", 5}}));
    const auto file = profiles::load_config(profiles::profile_path(pilot));
    ASSERT_TRUE(file.loaded());
    EXPECT_EQ(file.config.get_text("driver", "name"), "Noé");
    // Looks at the stored value itself, because read_options cleans what it reads and would hide
    // an extra field that had been written.
    EXPECT_FALSE(file.config.get_value(online_choices::SECTION, "options_fugitif").contains("extra"));
}

TEST_F(OnlineChoicesTest, RefusedSavesWriteNothing) {
    const std::string pilot = fresh_pilot();
    const std::string path = profiles::profile_path(pilot);
    // The file's bytes are kept so that even a rewrite with equal values but another layout would
    // be noticed.
    const std::string before = bytes(path);
    struct Case {
        const char* mode;
        int vehicle;
        const char* profile;
    };
    // Valid vehicles lie between 0 and 13 here, with 10 left out. In the last row both mode and
    // vehicle are good, so the refusal comes from the profile name.
    const Case cases[] = {
        {"coliseum", 10, ""},  // TITAN is not an online model
        {"ramp", 0, ""},       // a menu id
        {"", 0, ""},
        {"king", -1, ""},
        {"king", 14, ""},
        {"king", 0, "../pilots"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(online_choices::save(c.mode, c.vehicle, c.profile), Status::InvalidParameter) << c.mode << c.vehicle;
        EXPECT_EQ(online_choices::save_options(c.mode, c.vehicle, Record::object(), c.profile), Status::InvalidParameter);
    }
    EXPECT_EQ(bytes(path), before);
}

TEST_F(OnlineChoicesTest, StoredValuesAreCleanedOnReading) {
    const std::string pilot = fresh_pilot();
    // Written straight into the file, since save refuses a menu id or vehicle 10 and could not put
    // them there.
    ASSERT_EQ(profiles::update_config(profiles::profile_path(pilot), [](ConfigFile& f) {
                  f.set_value(online_choices::SECTION, "mode", "ramp");
                  f.set_value(online_choices::SECTION, "vehicle_king", 10);
                  f.set_value(online_choices::SECTION, "vehicle_coliseum", 4.0);
                  f.set_value(online_choices::SECTION, "vehicle_fugitif", "5");
                  f.set_value(online_choices::SECTION, "options_king", Record::array({1}));
                  f.set_value(online_choices::SECTION, "options_coliseum", Record{{"count", 15}, {"track", "mars"}});
                  return Status::Ok;
              }),
              Status::Ok);
    const Record read = online_choices::read(pilot);
    EXPECT_EQ(read["mode"], "king");
    // Each vehicle is judged alone: 10 is not an online model and falls back to 0, while 4.0
    // counts as 4. Text is not converted, so "5" gives 0, unlike the numbers inside the options.
    EXPECT_EQ(read["vehicles"], (Record{{"king", 0}, {"coliseum", 4}, {"fugitif", 0}}));
    EXPECT_EQ(online_choices::read_options("king", pilot), match_options::clean("king", Record::object()));
    // An unknown track is replaced without losing the count of 15 beside it. King's list above had
    // no fields to keep, so it gave the defaults.
    EXPECT_EQ(online_choices::read_options("coliseum", pilot), match_options::clean("coliseum", Record{{"count", 15}}));
}

// A pilot file that no longer parses, nor its backup, is never replaced by one holding only the
// online section; nor is a missing pilot file created with it.
TEST_F(OnlineChoicesTest, ADamagedPilotFileIsNeverReplaced) {
    const std::string pilot = fresh_pilot();
    const std::string path = profiles::profile_path(pilot);
    write(path, "[driver\nname=\"Lé");
    // The backup is broken too, so that no readable copy is left to merge the section into.
    write(path + ".bak", "{{{");
    EXPECT_EQ(online_choices::save("king", 1, pilot), Status::CantRead);
    EXPECT_EQ(online_choices::save_options("coliseum", 1, Record::object(), pilot), Status::CantRead);
    EXPECT_EQ(bytes(path), "[driver\nname=\"Lé");
    EXPECT_EQ(bytes(path + ".bak"), "{{{");
    // Reading a damaged file gives the defaults and reports no error, so a caller learns of the
    // damage from a save, not from a read.
    EXPECT_EQ(online_choices::read(pilot)["mode"], "king");

    std::filesystem::remove(user(path));
    std::filesystem::remove(user(path + ".bak"));
    // Which error comes back is left open; what counts is that the save fails and that the file is
    // not created.
    EXPECT_NE(online_choices::save("king", 1, pilot), Status::Ok);
    EXPECT_FALSE(exists(path));
}

}  // namespace
}  // namespace velkstra::game
