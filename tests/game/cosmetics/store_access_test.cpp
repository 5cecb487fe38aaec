// Cleaning of received ids and the single ownership rule with its lock texts.
#include "game/cosmetics/store_access.hpp"

#include <gtest/gtest.h>

#include "season_calendar.hpp"

#include "game/cosmetics/marking.hpp"
#include "game/cosmetics/visual_catalog.hpp"

namespace velkstra::game {
namespace {

// One received value with the id each of the two cleaners makes of it. They are listed side by
// side because they differ for paints.
struct CleanCase {
    const char* kind;
    Record value;
    const char* visual;  // visual_catalog::clean
    const char* access;  // store_access::clean
};

TEST(CosmeticCleaning, EveryValueBecomesAnIdOfItsKind) {
    // Valid ids pass unchanged and matching is case-sensitive, so "Stripes" falls back to plain. A
    // number, an unknown id or an id of another kind becomes the kind's default: helmet, none or
    // plain. For paints, store_access gives an empty string where visual_catalog still gives a
    // colour, orange for the number 5 and pink for "gold".
    const std::vector<CleanCase> cases = {
        {"avatar", 5, "helmet", "helmet"},
        {"avatar", 7, "helmet", "helmet"},
        {"paint", 5, "orange", ""},
        {"marking", 5, "", ""},
        {"avatar", "gold", "gold", "gold"},
        {"avatar", "titan_ms_avatar_shark", "titan_ms_avatar_shark", "titan_ms_avatar_shark"},
        {"avatar", "slot_wild_01", "slot_wild_01", "slot_wild_01"},
        {"sticker", "gold", "none", "none"},
        {"paint", "gold", "pink", ""},
        {"livery", "stripes", "stripes", "stripes"},
        {"livery", "Stripes", "plain", "plain"},
        {"livery", "titan_ms_livery_forge", "titan_ms_livery_forge", "titan_ms_livery_forge"},
        {"sticker", "no_such_sticker", "none", "none"},
        {"sticker", "hw26a_sticker_bat", "hw26a_sticker_bat", "hw26a_sticker_bat"},
        {"sticker", "../../etc/passwd", "none", "none"},
        {"avatar", "", "helmet", "helmet"},
    };
    for (const CleanCase& c : cases) {
        // Names the failing row, since the two checks below carry no message of their own.
        SCOPED_TRACE(std::string(c.kind) + " " + c.value.dump());
        EXPECT_EQ(visual_catalog::clean(c.kind, c.value), c.visual);
        EXPECT_EQ(store_access::clean(c.kind, c.value), c.access);
    }
    EXPECT_TRUE(store_access::known("sticker", "hw26a_sticker_bat"));
    // An id is known only together with its kind: gold is an avatar, not a paint.
    EXPECT_FALSE(store_access::known("paint", "gold"));
}

TEST(CosmeticCleaning, WhatACarDraws) {
    EXPECT_EQ(marking::car_livery("stripes"), "stripes");
    EXPECT_EQ(marking::car_livery("Stripes"), "plain");
    EXPECT_EQ(marking::car_livery("livery01_magma"), "livery01_magma");
    // Known to the store, but no art of the sticker catalogue: never drawn on a car.
    EXPECT_EQ(marking::car_sticker("hw26a_sticker_bat"), "none");
    EXPECT_EQ(marking::car_sticker("flame"), "flame");
    // A value that is not a string counts as no sticker.
    EXPECT_EQ(marking::car_sticker(Record(3)), "none");
}

// The second argument is the sticker, which decides when the marking is empty, null or a number:
// with a sticker the result is "sticker", without one "number". An explicit "none" is kept even
// when a sticker is set, so effective_sticker then hides the flame.
TEST(CosmeticCleaning, Marking) {
    EXPECT_EQ(marking::clean("", "none"), "number");
    EXPECT_EQ(marking::clean("", "flame"), "sticker");
    EXPECT_EQ(marking::clean(Record(), "flame"), "sticker");
    EXPECT_EQ(marking::clean("none", "flame"), "none");
    EXPECT_EQ(marking::effective_sticker("none", "flame"), "none");
    EXPECT_EQ(marking::effective_sticker("sticker", "flame"), "flame");
    EXPECT_EQ(marking::effective_sticker(Record(), "flame"), "flame") << "an old profile shows its sticker";
    EXPECT_EQ(marking::clean(3, "none"), "number");
}

class Ownership : public ::testing::Test {
protected:
    // Ownership and lock texts both depend on the installed calendar, so the table's own is put
    // back after each test.
    void TearDown() override { store_access::set_calendar({}); }
    static Record ledger(long long xp) { return Record{{"seasons", {{"season1", {{"xp", xp}}}}}}; }
};

TEST_F(Ownership, BaseAndPackItemsAreOwnedWithAnyLedger) {
    // An empty object rather than null: a ledger that exists but holds no seasons.
    const Record empty = Record::object();
    // Mixes base items such as orange and helmet with pack items such as starter_navy and
    // hw26a_livery_web. Neither sort needs XP or an entry in the ledger.
    for (const auto& [kind, id] : std::vector<std::pair<const char*, const char*>>{
             {"paint", "orange"}, {"avatar", "helmet"}, {"marking", "race_number"}, {"vehicle", "turbo"},
             {"sticker", "none"}, {"paint", "starter_navy"}, {"vehicle", "titan"}, {"livery", "hw26a_livery_web"}})
        EXPECT_TRUE(store_access::owned(empty, kind, id)) << kind << " " << id;
    EXPECT_FALSE(store_access::owned(empty, "avatar", "orange")) << "an id is owned only under its own kind";
    // Much XP does not make up for the wrong kind.
    EXPECT_FALSE(store_access::owned(ledger(9999), "paint", "helmet"));
}

TEST_F(Ownership, SeasonRewardsNeedAStartedSeasonAndTheirXp) {
    // This build: the season is off, whatever the ledger says.
    for (const char* id : {"gold", "wolf", "stripes", "checks", "lightning", "flame", "neon", "police"}) {
        // Finds the kind by asking for each in turn, with sticker as what remains. The order does
        // not matter because ids are unique across kinds. The right kind is needed here, as a
        // wrong one would also give false and hide a real failure.
        const std::string kind = store_access::known("avatar", id)    ? "avatar"
                                 : store_access::known("vehicle", id) ? "vehicle"
                                 : store_access::known("livery", id)  ? "livery"
                                                                      : "sticker";
        EXPECT_FALSE(store_access::owned(ledger(5000), kind, id)) << id;
        EXPECT_FALSE(store_access::seasonal(kind, id)) << id;
        EXPECT_EQ(store_access::requirement(kind, id), "Verrouillé") << id;
    }
    // From here on the season runs, so the same ids depend on the ledger's XP.
    store_access::set_calendar(test_calendar::started());
    EXPECT_FALSE(store_access::owned(ledger(499), "livery", "stripes"));
    // The threshold is inclusive: stripes is the fourth reward, 4 * 125 = 500, so 499 is one
    // short.
    EXPECT_TRUE(store_access::owned(ledger(500), "livery", "stripes"));
    EXPECT_TRUE(store_access::owned(ledger(125), "vehicle", "police")) << "the premium band follows the same rule";
    // 100000 XP is far above the track's top of 5000, so it is not a lack of XP that withholds
    // this reward.
    EXPECT_FALSE(store_access::owned(ledger(100000), "livery", "slot_season1_free_11")) << "deferred";
    // A ledger whose seasons entry is not an object counts as having no XP.
    EXPECT_FALSE(store_access::owned(Record{{"seasons", "broken"}}, "livery", "stripes"));
    EXPECT_FALSE(store_access::seasonal("sticker", "gold")) << "wrong kind";
    // Rewards stay owned after the season's end; a season dated later owns none yet.
    store_access::set_calendar(test_calendar::ended());
    EXPECT_TRUE(store_access::owned(ledger(500), "livery", "stripes"));
    EXPECT_TRUE(store_access::seasonal("livery", "stripes"));
    // Starts one second before 2100, so the season is switched on but has not begun, and 5000 XP
    // unlocks nothing.
    store_access::set_calendar([](std::string_view) { return test_calendar::season1(test_calendar::ENDS - 1, test_calendar::ENDS); });
    EXPECT_FALSE(store_access::owned(ledger(5000), "livery", "stripes"));
    EXPECT_FALSE(store_access::seasonal("livery", "stripes"));
}

TEST_F(Ownership, LockTexts) {
    // No calendar is set yet. These are the texts of base items, which are owned anyway:
    // requirement describes the item and takes no ledger.
    EXPECT_EQ(store_access::requirement("avatar", "helmet"), "Niv. 1");
    EXPECT_EQ(store_access::requirement("paint", "orange"), "Verrouillé");
    store_access::set_calendar(test_calendar::started());
    // The prefix marks paid rewards, every fourth place from the first. Police is place 0 at 125
    // XP and the astronaut place 16 at 17 * 125 = 2125, while gold at 1000 is place 7 and free.
    EXPECT_EQ(store_access::requirement("vehicle", "police"), "Premium · 125 XP de saison");
    EXPECT_EQ(store_access::requirement("avatar", "gold"), "1000 XP de saison");
    EXPECT_EQ(store_access::requirement("avatar", "avatar01_astronaut"), "Premium · 2125 XP de saison");
    // The translator receives the French template with %d still in it, and the number is filled in
    // afterwards. A translation therefore has to keep the placeholder; texts it does not know are
    // returned unchanged.
    const auto english = [](std::string_view fr) {
        if (fr == "%d XP de saison") return std::string("%d season XP");
        return std::string(fr);
    };
    EXPECT_EQ(store_access::requirement("avatar", "gold", english), "1000 season XP");
}

}  // namespace
}  // namespace velkstra::game
