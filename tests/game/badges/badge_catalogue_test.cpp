// The badge visuals: the merge of an achievement with its visuals row, the legacy artwork keys,
// the self-described challenge badges, and the generated visuals file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/translation.hpp"
#include "game/badges/badge_catalogue.hpp"
#include "game/progression/achievements.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Marks each message it translates, so a title that went through the translation layer can be told
// from the French name copied as it is.
struct Shouting : Translation {
    Shouting() : Translation("en") {}
    std::string message(const std::string& source) const override { return "EN:" + source; }
};

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

}  // namespace

TEST(BadgeCatalogue, MergeTakesTheAchievementsGradeNameAndArt) {
    // With an empty row everything is derived from the achievement: tier 2 gives 2 * 50 = 100 XP,
    // and icon 3 gives the artwork key.
    const Record plain{{"id", "a"}, {"tier", 2}, {"icon", 3}, {"name", "Pilote sûr"}};
    const Record v = badge_catalogue::merge(plain, Record::object());
    EXPECT_EQ(v["reward_xp"], 100);
    EXPECT_EQ(v["art"], "racing_victory");
    EXPECT_EQ(v["name_fr"], "Pilote sûr");
    EXPECT_EQ(v["name_en"], "Pilote sûr") << "French is the language: the name itself";

    // The row keeps its own art and English title; its French title and reward give way.
    const Record row{{"id", "a"}, {"art", "world_tracks"}, {"name_fr", "Autre"}, {"reward_xp", 999}, {"family", "combat"}};
    // Both sides supply art and reward here, so the result shows which wins. Icon 9 alone would
    // give "speed_limit" but the row's art stays, while tier 3 gives 150 and replaces the row's
    // 999.
    const Record merged = badge_catalogue::merge(Record{{"id", "a"}, {"tier", 3}, {"icon", 9}, {"name", "Pilote sûr"}}, row);
    EXPECT_EQ(merged["art"], "world_tracks");
    EXPECT_EQ(merged["reward_xp"], 150);
    EXPECT_EQ(merged["name_fr"], "Pilote sûr");
    EXPECT_EQ(merged["family"], "combat");
}

TEST(BadgeCatalogue, TheEnglishTitleComesFromTheTranslationLayer) {
    // Translations and locale are shared by the whole process. Both are put back before the check,
    // so a failure cannot leave later tests in English, and the shared pointer is held here
    // because removal needs the raw address.
    auto english = std::make_shared<Shouting>();
    translation::add(english);
    translation::set_locale("en");
    const Record v = badge_catalogue::merge(Record{{"id", "a"}, {"name", "Pilote sûr"}}, Record::object());
    translation::set_locale("fr");
    translation::remove(english.get());
    EXPECT_EQ(v["name_en"], "EN:Pilote sûr");
}

TEST(BadgeCatalogue, IconsAndTiersAreRangeCheckedBeforeConversion) {
    struct Case {
        Record icon;
        const char* art;
    };
    // A whole number outside the list is clamped, so -3 gives the first key. NaN, infinity and
    // 1e300 have no integer value to clamp, and a string is not read as a number; these fall back
    // to the first key, as a missing icon does.
    const Case icons[] = {{Record(15), "comeback"},  {Record(-3), "helmet_career"}, {Record(), "helmet_career"},
                          {Record(9), "speed_limit"}, {Record(NaN), "helmet_career"}, {Record(INF), "helmet_career"},
                          {Record(1e300), "helmet_career"}, {Record("7"), "helmet_career"}};
    for (const Case& c : icons) {
        Record a{{"id", "x"}};
        if (!c.icon.is_null()) a["icon"] = c.icon;
        EXPECT_EQ(badge_catalogue::merge(a, Record::object())["art"], c.art) << c.icon.dump();
    }
    struct Tier {
        Record tier;
        std::int64_t reward;
    };
    // Tiers are cut toward zero, so 2.7 pays 2 * 50 = 100. 9.3e18 lies just above the largest
    // 64-bit integer, about 9.22e18, so the range has to be checked while the number is still a
    // double: converting it first is undefined in C++. Anything unusable pays the 50 XP of tier 1.
    const Tier tiers[] = {{Record(), 50}, {Record(1), 50}, {Record(3), 150}, {Record(2.7), 100},
                          {Record(NaN), 50}, {Record(-INF), 50}, {Record(1e300), 50}, {Record(9.3e18), 50}};
    for (const Tier& t : tiers) {
        Record a{{"id", "x"}};
        if (!t.tier.is_null()) a["tier"] = t.tier;
        EXPECT_EQ(badge_catalogue::merge(a, Record::object())["reward_xp"], t.reward) << t.tier.dump();
    }
}

TEST(BadgeCatalogue, ChallengeBadgesComeBackAsTheyAre) {
    // Tier 3 would pay 150 if this went through the merge. The reward of 50 and the absence of
    // name_fr and name_en in the result show that it did not.
    const Record weekly{{"id", "v2.weekly.podiums.2"}, {"reward_xp", 50}, {"art", "racing_victory"}, {"family", "defis"},
                        {"tier", 3}, {"name", "Podiums"}};
    EXPECT_EQ(badge_catalogue::visual(weekly), weekly);
}

TEST(BadgeCatalogue, EveryCallReturnsItsOwnCopy) {
    const Record a{{"id", "v2_ramp_rounds_1"}, {"tier", 1}, {"name", "Habitué I"}};
    Record first = badge_catalogue::visual(a);
    // Changes the first result, then asks again: had the call handed out a shared row, the second
    // answer would carry the change.
    first["art"] = "changed";
    first["modes"] = Record::array();
    EXPECT_NE(badge_catalogue::visual(a)["art"], "changed");
}

TEST(BadgeCatalogue, TheGeneratedVisualsCoverEveryCareerBadgeWithItsFilters) {
    const Record catalog = achievements::catalog();
    // An empty catalogue would let the loop below pass without checking anything.
    ASSERT_FALSE(catalog.empty());
    for (const Record& badge : catalog) {
        // The weekly badges (mode "weekly", after the career ones) carry their own art and modes.
        if (badge.value("mode", std::string()) == "weekly") continue;
        const Record v = badge_catalogue::visual(badge);
        const std::string id = v["id"].get<std::string>();
        // "modes" can only have come from the visuals row, so its absence means that the badge has
        // none. The test stops here because the lines below read the list's first entry.
        ASSERT_TRUE(v.contains("modes")) << id << ": no row in the visuals file";
        EXPECT_EQ(v["modes"].size(), 1u) << id;
        const std::string mode = v["modes"][0].get<std::string>();
        EXPECT_TRUE(mode == "king" || mode == "coliseum" || mode == "fugitive") << id << " " << mode;
        for (const Record& s : v["sessions"]) EXPECT_TRUE(s == "solo" || s == "lan" || s == "online") << id;
        EXPECT_TRUE(badge_catalogue::art_texture(v["art"].get<std::string>())) << id << ": no artwork " << v["art"];
        EXPECT_TRUE(badge_catalogue::icon_texture(v["icon"].get<std::string>())) << id << ": no icon " << v["icon"];
    }
}

TEST(BadgeCatalogue, LegacyTexturesClampTheirIndex) {
    EXPECT_EQ(badge_catalogue::legacy_art(Record(9)), "speed_limit");
    EXPECT_EQ(badge_catalogue::legacy_art(Record(42)), "comeback");
    const TextureRef speed = badge_catalogue::legacy_texture(9);
    ASSERT_TRUE(speed);
    // An index past the end ends on the last key, and the index and the key lead to the same
    // texture.
    EXPECT_EQ(badge_catalogue::legacy_texture(42), badge_catalogue::art_texture("comeback"));
    EXPECT_FALSE(badge_catalogue::art_texture("../ui/controls")) << "an art key never leaves the art folder";
}
