// Bot names and looks: pure functions of the seed that every peer derives alike.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "game/dressing/bot_appearance.hpp"
#include "game/dressing/bot_names.hpp"

namespace velkstra::game {
namespace {


// The names come from the seed, so a changed name list or draw order would make peers on different
// builds disagree; these literals catch that.
TEST(BotNames, PinnedDrawsForTwoSeeds) {
    EXPECT_EQ(bot_names::roster("match-0001", 5), (std::vector<std::string>{"[BOT] Charlie", "[BOT] Sonic", "[BOT] Enzo", "[BOT] Blue", "[BOT] Roxy"}));
    EXPECT_EQ(bot_names::roster("room:7f3a", 3), (std::vector<std::string>{"[BOT] Tess", "[BOT] Flash", "[BOT] Lola"}));
}

TEST(BotNames, ALargerCountOnlyAddsAtTheEnd) {
    const auto five = bot_names::roster("seed", 5);
    const auto many = bot_names::roster("seed", 45);
    ASSERT_EQ(many.size(), 45u);
    EXPECT_TRUE(std::equal(five.begin(), five.end(), many.begin()));
    EXPECT_EQ(std::set<std::string>(many.begin(), many.end()).size(), 45u) << "all distinct";
    // With this seed the named entries run out after 40: index 40 becomes [BOT] 1 and index 44
    // becomes [BOT] 5.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(many[static_cast<std::size_t>(40 + i)], "[BOT] " + std::to_string(i + 1));
    EXPECT_TRUE(bot_names::roster("seed", 0).empty());
    EXPECT_TRUE(bot_names::roster("seed", -2).empty());
}

TEST(BotNames, OnlyAWholeDisplayNameTakesABotsName) {
    const auto plain = bot_names::roster("seed", 5);
    const std::string first = plain.front();  // "[BOT] <name>"
    // The prefix with its space is 6 characters long, so this leaves the bare name.
    const std::string bare = first.substr(6);
    EXPECT_EQ(bot_names::roster("seed", 5, {bare}), plain) << "a human named like the bot without the prefix";
    std::string shouted = first;
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The second form is in capitals with two spaces in front and one behind; it must block the
    // name just like the exact text.
    for (const std::string& taken : {first, "  " + shouted + " "}) {
        const auto without = bot_names::roster("seed", 5, {taken});
        EXPECT_EQ(std::find(without.begin(), without.end(), first), without.end()) << taken;
        // Draws move up one place: plain[1] to plain[4] become without[0] to without[3], and the
        // new fifth name is not compared.
        EXPECT_TRUE(std::equal(plain.begin() + 1, plain.end(), without.begin())) << "the next name takes its place";
    }
    std::string key = first;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto avoided = bot_names::roster("seed", 5, {}, {key});
    EXPECT_EQ(std::find(avoided.begin(), avoided.end(), first), avoided.end()) << "a registered pilot's key";
}

TEST(BotAppearance, SameSeedSameBotsAndTheDrawOrder) {
    // The list leaves out model 10 and rules over the count of 10, as the pinned model 11 below
    // shows.
    const Record a = bot_appearance::roster("match-0001", 5, {"Pilote"}, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13});
    const Record b = bot_appearance::roster("match-0001", 5, {"Pilote"}, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13});
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size(), 5u);
    const auto names = bot_names::roster("match-0001", 5, {"Pilote"});
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Record& bot = a[i];
        EXPECT_EQ(bot["name"], names[i]);
        EXPECT_EQ(bot["number"], static_cast<int>(i) + 2);
        EXPECT_EQ(bot["bot"], true);
        EXPECT_EQ(bot["level"], 0);
        EXPECT_NE(bot["vehicle"], 10) << "TITAN is not allowed";
        // A sticker is kept just when the marking is sticker; in the pinned rows, the last one has
        // crown_ramp and the others have none.
        if (bot["marking"] != "sticker") {
            EXPECT_EQ(bot["sticker"], "none");
        }
    }
    // Pinned: a change to the candidates or the draw order changes what every peer derives.
    const std::vector<std::array<std::string, 6>> pinned = {
        {"0", "starter_turquoise", "avatar01_skater", "hw26a_livery_claws", "none", "none"},
        {"1", "starter_navy", "wolf", "livery01_origami", "none", "number"},
        {"8", "pink", "avatar01_octopus", "livery01_tiger", "none", "none"},
        {"11", "green", "avatar01_pirate", "slot_imagine_01", "none", "number"},
        {"7", "slot_season1_premium_13", "avatar01_moon_cat", "slot_imagine_02", "crown_ramp", "sticker"}};
    // Columns are vehicle, paint, avatar, livery, sticker and marking; the vehicle number is
    // compared as text so the rows can hold plain strings.
    for (std::size_t i = 0; i < pinned.size(); ++i) {
        const Record& bot = a[i];
        EXPECT_EQ(std::to_string(bot["vehicle"].get<int>()), pinned[i][0]) << i;
        EXPECT_EQ(bot["paint"], pinned[i][1]) << i;
        EXPECT_EQ(bot["avatar"], pinned[i][2]) << i;
        EXPECT_EQ(bot["livery"], pinned[i][3]) << i;
        EXPECT_EQ(bot["sticker"], pinned[i][4]) << i;
        EXPECT_EQ(bot["marking"], pinned[i][5]) << i;
    }
    // Asking for 8 bots must leave the first 5 untouched, so one bot's draws may not depend on how
    // many follow.
    const Record more = bot_appearance::roster("match-0001", 8, {"Pilote"}, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13});
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(more[i], a[i]) << i;
    EXPECT_TRUE(bot_appearance::roster("x", 0).empty());
}

TEST(BotAppearance, VehiclesComeFromTheModelCountWhenNoListIsGiven) {
    // Pairs of count given and models expected: 10 is used as is, 0 is raised to 1, and 99 is cut
    // to 14.
    for (const auto& [count, bound] : std::vector<std::pair<int, int>>{{10, 10}, {0, 1}, {99, 14}}) {
        const Record bots = bot_appearance::roster("bounds", 30, {}, count);
        std::set<int> seen;
        for (const Record& bot : bots) seen.insert(bot["vehicle"].get<int>());
        // Thirty bots are enough for these draws to reach the whole range. With as many distinct
        // values as the bound, the largest below it and none negative, the models are exactly 0 to
        // bound - 1.
        EXPECT_EQ(static_cast<int>(seen.size()), bound) << count;
        EXPECT_LT(*seen.rbegin(), bound);
    }
}

}  // namespace
}  // namespace velkstra::game
