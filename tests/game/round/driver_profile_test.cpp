/*
 * Tests driver_profile::clean(), which turns any stored or received profile into one with known
 * keys and usable values. Most tests here give it one or two fields and read back the result, as
 * missing fields are filled with defaults. An optional preset can let a vehicle stand that the
 * normal cleaning might replace.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/round/driver_profile.hpp"
#include "game/catalog/vehicle_catalog.hpp"

using velkstra::Record;
namespace driver_profile = velkstra::game::driver_profile;

// Of the three given keys "name" alone is known. The other 16 in the result are filled in, and
// bot_levels is not among them because it is optional.
TEST(DriverProfile, CleaningKeepsExactlyTheKnownKeys) {
    const Record cleaned = driver_profile::clean(Record{{"name", "Ana"}, {"cheat", true}, {"xp", 1e9}});
    std::vector<std::string> keys;
    for (const auto& [key, value] : cleaned.items()) keys.push_back(key);
    // Sorted so that the comparison doesn't depend on the order in which the record lists its
    // keys.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"avatar", "badge", "difficulty", "duration", "feel", "format", "level",
                                              "livery", "marking", "name", "number", "paint", "participants",
                                              "sticker", "track", "vehicle", "wins"}));
    // The cleaned form cleans to itself.
    EXPECT_EQ(driver_profile::clean(cleaned), cleaned);
}

TEST(DriverProfile, EveryFieldIsMadeSafe) {
    struct Case {
        const char* key;
        Record given;
        Record expected;
    };
    // Converting infinity to an int is undefined in C++, so clamping has to come before the
    // conversion. It ends at the upper bound, 6.
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"name", "   ", "Pilote"},
        {"name", "  Ana  ", "Ana"},
        {"name", "Abcdefghijklmnopqrstuvwxy", "Abcdefghijklmnopqr"},
        {"name", "   Abcdefghijklmnopqrstuvwxy", "Abcdefghijklmnopqr"},
        {"name", "ÉlodieÉlodieÉlodieÉlodie", "ÉlodieÉlodieÉlodie"},
        {"name", 42, "Pilote"},
        {"duration", 75, 60},
        {"duration", 90, 90},
        {"duration", 90.5, 90},
        {"duration", "90", 60},
        {"wins", 1, 2},
        {"wins", 9, 5},
        {"participants", 0, 1},
        {"participants", 12, 6},
        {"participants", inf, 6},
        {"difficulty", -3, 0},
        {"feel", 2.9, 2},
        {"format", 7, 1},
        {"track", 9, 5},
        {"track", -1, 0},
        {"track", true, 0},
        {"vehicle", 10, 0},
        {"vehicle", 99, 0},
        {"vehicle", 1, 1},
        {"number", "07", 7},
        {"number", 100, 1},
        {"paint", "gold", "pink"},
        {"paint", "plaid", "orange"},
        {"livery", "../../etc", "plain"},
        {"avatar", 3, "helmet"},
        {"level", 12.7, 12},
        {"level", 0, 0},
        {"level", 1666668, 0},
        {"badge", "not_a_badge", ""},
    };
    for (const Case& c : cases) {
        const Record cleaned = driver_profile::clean(Record{{c.key, c.given}});
        EXPECT_EQ(cleaned[c.key], c.expected) << c.key << " " << c.given.dump();
    }
}

// A known marking is kept whatever the sticker says. For an empty, unknown or missing one the
// sticker decides: a real sticker gives "sticker", and "none" or no sticker gives "number".
TEST(DriverProfile, MarkingIsNeverEmpty) {
    struct Case {
        Record marking;
        Record sticker;
        const char* expected;
    };
    const Case cases[] = {{"none", "none", "none"},       {"number", "lightning", "number"},
                          {"", "lightning", "sticker"},   {"", "none", "number"},
                          {"flashy", "flame", "sticker"}, {Record(), Record(), "number"}};
    for (const Case& c : cases) {
        Record profile = Record::object();
        // A null in the table means the key is left out altogether, which is a different input
        // from an empty text.
        if (!c.marking.is_null()) profile["marking"] = c.marking;
        if (!c.sticker.is_null()) profile["sticker"] = c.sticker;
        EXPECT_EQ(driver_profile::clean(profile)["marking"], c.expected) << profile.dump();
    }
}

// The list needs one whole number from 0 to 2 per participant. With 3 participants, two or four
// levels are too few or too many. A list that doesn't fit is removed whole instead of being
// shortened or filled up.
TEST(DriverProfile, BotLevelsOnlyWhenTheyFitTheParticipants) {
    struct Case {
        int participants;
        Record levels;
        bool kept;
    };
    const Case cases[] = {{3, {0, 1, 2}, true},  {3, {0, 1}, false},   {3, {0, 1, 2, 2}, false},
                          {2, {0, 3}, false},    {2, {0, 1.5}, false}, {2, {0, "1"}, false},
                          {1, {2}, true},        {2, "0,1", false}};
    for (const Case& c : cases) {
        const Record cleaned = driver_profile::clean(Record{{"participants", c.participants}, {"bot_levels", c.levels}});
        EXPECT_EQ(cleaned.contains("bot_levels"), c.kept) << c.levels.dump();
        if (c.kept) { EXPECT_EQ(cleaned["bot_levels"], c.levels); }
    }
}

TEST(DriverProfile, PresetVehicleStandsButNeverTitan) {
    // A trial vehicle the catalogue would not lend is kept when the King preset names it.
    const Record preset = {{"mode", "king"}, {"vehicle", 7}};
    EXPECT_EQ(driver_profile::clean(Record{{"vehicle", 7}}, preset)["vehicle"], 7);
    // Vehicle 8 is not the one the preset names, so the usual cleaning applies. The expected value
    // is worked out through the catalogue, so the test holds if the catalogue changes what it
    // lends.
    EXPECT_EQ(driver_profile::clean(Record{{"vehicle", 8}}, preset)["vehicle"],
              velkstra::game::vehicle_catalog::clean_for_king(velkstra::game::vehicle_catalog::clean_local(8)));
    // The same vehicle 7 in both places, but the exception belongs to the King mode alone.
    const Record other_mode = {{"mode", "coliseum"}, {"vehicle", 7}};
    EXPECT_EQ(driver_profile::clean(Record{{"vehicle", 7}}, other_mode)["vehicle"],
              velkstra::game::vehicle_catalog::clean_for_king(velkstra::game::vehicle_catalog::clean_local(7)));
    // Vehicle 10 falls back to 0 even when a King preset names it, so the preset can't override
    // this one rule.
    const Record titan = {{"mode", "king"}, {"vehicle", 10}};
    EXPECT_EQ(driver_profile::clean(Record{{"vehicle", 10}}, titan)["vehicle"], 0);
}
