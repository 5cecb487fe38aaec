/*
 * Checks the career rules from XP totals up to ledgers stored on disk. Most rule tests pass a
 * ledger and the facts of a round to one calculation, which returns a report holding the gain, the
 * new badges and an updated ledger. A test that needs history feeds that ledger into the next
 * call, so the order of the calls matters. The last tests cover size limits, migration on reading,
 * damaged files and the dotted keys by which counters are read.
 */
#include "game/progression/career_v2.hpp"

#include <gtest/gtest.h>

#include "game/progression/achievements.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/experience.hpp"
#include "game/progression/journal_budget.hpp"
#include "game/progression/ledger_json.hpp"
#include "progression_fixture.hpp"

namespace velkstra::game {
namespace {

// Migrating a bare object fills in the sections the rules expect, so each caller starts with a
// complete ledger at 0 XP.
Record empty_ledger() {
    Record l = Record::object();
    experience::migrate(l);
    return l;
}

TEST(ExperienceTest, LevelsFromXpTotals) {
    struct Case {
        std::int64_t total, level, current, needed;
    };
    // Levels 1 and 2 cost 100 and 150, so 250 opens level 3 with nothing in hand. From 2800, where
    // level 10 starts, each level costs 600: 3399 is 599 into level 10, and 10000 is 12 steps
    // further, level 22.
    for (const Case c : {Case{0, 1, 0, 100}, Case{-50, 1, 0, 100}, Case{99, 1, 99, 100}, Case{100, 2, 0, 150},
                         Case{250, 3, 0, 200}, Case{2800, 10, 0, 600}, Case{3399, 10, 599, 600}, Case{3400, 11, 0, 600},
                         Case{4000, 12, 0, 600}, Case{10000, 22, 0, 600}}) {
        const auto p = experience::progress(c.total);
        EXPECT_EQ(p.level, c.level) << c.total;
        EXPECT_EQ(p.current, c.current) << c.total;
        EXPECT_EQ(p.needed, c.needed) << c.total;
        // A negative total is reported as 0, in line with its level 1 result.
        EXPECT_EQ(p.total, std::max<std::int64_t>(0, c.total));
    }
}

TEST(ExperienceTest, BaseCosmetics) {
    // Cleaning checks that the id is known, not that the pilot has it: the wolf passes here and is
    // still not owned on the next line.
    EXPECT_EQ(experience::clean("avatar", "wolf"), "wolf");
    EXPECT_FALSE(experience::owned(Record::object(), "avatar", "wolf"));
    EXPECT_TRUE(experience::owned(Record::object(), "avatar", "fox"));
    // A value of the wrong type or an unknown id falls back to the slot's default, which differs
    // by slot: none for a sticker, plain for a livery.
    EXPECT_EQ(experience::clean("sticker", 7), "none");
    EXPECT_EQ(experience::clean("livery", "unknown"), "plain");
    EXPECT_EQ(experience::required("avatar", "gold"), 31);
    EXPECT_EQ(experience::required("livery", "plain"), 1);
}

// One round for the table below: the facts passed in, then the expected gain before badges, the
// part of it that comes from actions, and whether the round counts.
struct XpCase {
    const char* label;
    const char* mode;
    Record facts;
    std::int64_t gain;
    std::int64_t actions;
    bool eligible;
};

TEST(CareerRuleTest, XpPerMode) {
    // A counted round that is not won adds 20 to its actions: the capped coliseum row gives 30 +
    // 20 = 50. The two fugitive rows differ only by variant, and the solo one earns 20 more for
    // its 1300 of distance. At 14 seconds that same distance earns nothing.
    const XpCase cases[] = {
        {"king won, completed", "ramp",
         Record{{"won", true}, {"useful_boardings", 1}, {"distance", 30}, {"distinction", true}, {"completed", true}}, 90, 5,
         true},
        {"king idle", "ramp", Record{{"distance", 4}}, 0, 0, false},
        {"coliseum idle", "coliseum", Record{{"damage", 9}, {"distance", 4}}, 0, 0, false},
        {"coliseum capped", "coliseum", Record{{"damage", 700}, {"eliminations", 3}, {"assists", 2}}, 50, 30, true},
        {"fugitive solo", "fugitive",
         Record{{"variant", "solo"}, {"seconds", 20}, {"distance", 1300}, {"defenses", 1}}, 45, 25, true},
        {"fugitive duel", "fugitive", Record{{"variant", "duel"}, {"seconds", 20}, {"distance", 1300}, {"defenses", 1}}, 25,
         5, true},
        {"fugitive too short", "fugitive", Record{{"variant", "solo"}, {"seconds", 14}, {"distance", 1300}}, 0, 0, false},
        {"bad numbers read as 0", "ramp", Record{{"distance", "30"}, {"useful_boardings", -3}, {"occupied", nullptr}}, 0, 0,
         false},
        {"unknown mode", "karting", Record{{"distance", 500}, {"won", true}}, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Counters far from any badge target, so only the ordinary parts count.
        const Record report = career_v2::calculate(empty_ledger(), c.mode, "r1", c.facts);
        EXPECT_EQ(report["ordinary_gain"], c.gain) << c.label;
        EXPECT_EQ(report["detail"]["actions"], c.actions) << c.label;
        EXPECT_EQ(report["eligible"], c.eligible) << c.label;
        // The result id and a per-mode XP entry are recorded even for rounds that do not count,
        // including those of an unknown mode.
        EXPECT_TRUE(report["ledger"]["seen"].contains("r1")) << c.label;
        EXPECT_TRUE(report["ledger"]["xp"]["modes"].contains(c.mode)) << c.label;
    }
}

TEST(CareerRuleTest, BadgesUnlockPerModeWithTheirStamp) {
    const Record catalogue = career_v2::catalog();
    ASSERT_FALSE(catalogue.empty());
    for (const char* mode : {"ramp", "coliseum", "fugitive"}) {
        // The first winning badge of the mode: target 1 success.
        std::string badge;
        std::int64_t reward = 0;
        // The id and the reward are taken from the catalogue together, so the sums below follow
        // whatever price the catalogue sets.
        for (const auto& b : catalogue)
            if (b["mode"] == mode && b["stat"] == "successes" && b["target"] == 1) badge = b["id"], reward = b["reward_xp"];
        ASSERT_FALSE(badge.empty()) << mode;
        Record facts{{"won", true}, {"earned_at", "2026-12-31T10:00:00"}};
        // A win by itself is not enough to count. Each mode needs its own sign of activity: a
        // useful boarding, some damage, or time and a defense.
        if (std::string_view(mode) == "ramp") facts["useful_boardings"] = 1;
        if (std::string_view(mode) == "coliseum") facts["damage"] = 20;
        if (std::string_view(mode) == "fugitive") facts.update(Record{{"variant", "duel"}, {"seconds", 30}, {"defenses", 1}});
        const Record report = career_v2::calculate(empty_ledger(), mode, "r1", facts);
        // The unlock entry stores the time given in the facts, so the result does not depend on
        // the clock of the machine.
        EXPECT_EQ(report["ledger"]["unlocked"][badge], "2026-12-31T10:00:00") << mode;
        ASSERT_EQ(report["new"].size(), 1u) << mode;
        EXPECT_EQ(report["new"][0]["id"], badge);
        EXPECT_EQ(report["detail"]["badges"], reward);
        EXPECT_EQ(report["gain"].get<std::int64_t>(), report["ordinary_gain"].get<std::int64_t>() + reward);
        EXPECT_EQ(report["ledger"]["xp"]["total"], report["gain"]);
        EXPECT_EQ(report["ledger"]["xp"]["last"]["gain"], report["gain"]);
        // The stored last report leaves out the ledger. Otherwise each round would nest a full
        // copy of the ledger inside itself.
        EXPECT_FALSE(report["ledger"]["xp"]["last"].contains("ledger"));
        // A second win unlocks nothing new.
        const Record again = career_v2::calculate(report["ledger"], mode, "r2", facts);
        EXPECT_TRUE(again["new"].empty()) << mode;
    }
}

TEST(CareerRuleTest, StreaksTrialsAndDuplicates) {
    // The useful boarding makes this win active, so it can extend the streak.
    const Record win{{"won", true}, {"useful_boardings", 1}};
    Record l = empty_ledger();
    l = career_v2::calculate(l, "ramp", "a", win)["ledger"];
    l = career_v2::calculate(l, "ramp", "b", win)["ledger"];
    EXPECT_EQ(career_v2::metric(l, "v2.ramp.streak"), 2);
    // A won round that is not active neither extends nor ends the streak.
    l = career_v2::calculate(l, "ramp", "c", Record{{"won", true}})["ledger"];
    EXPECT_EQ(career_v2::metric(l, "v2.ramp.streak"), 2);
    // A trial round earns nothing and leaves counters and streak, but enters `seen`.
    const Record trial = career_v2::calculate(l, "ramp", "d", Record{{"useful_boardings", 3}}, true);
    EXPECT_EQ(trial["gain"], 0);
    EXPECT_EQ(career_v2::metric(trial["ledger"], "v2.ramp.streak"), 2);
    // Four results have been passed in, yet the count is 2: neither the inactive win nor the trial
    // adds a round.
    EXPECT_EQ(career_v2::metric(trial["ledger"], "v2.ramp.rounds"), 2);
    EXPECT_TRUE(trial["ledger"]["seen"].contains("d"));
    // An inactive loss still ends the streak.
    l = career_v2::calculate(l, "ramp", "e", Record{{"distance", 1}})["ledger"];
    EXPECT_EQ(career_v2::metric(l, "v2.ramp.streak"), 0);
    // Ending the streak resets the running value and keeps the best one.
    EXPECT_EQ(career_v2::metric(l, "v2.ramp.streak_best"), 2);
    // The same id again: a duplicate, nothing changes, not even xp/last.
    const Record dup = career_v2::calculate(l, "ramp", "a", win);
    EXPECT_TRUE(dup["duplicate"].get<bool>());
    EXPECT_EQ(dup["gain"], 0);
    EXPECT_TRUE(ledger_json::same(dup["ledger"], l));
    // A key that stops at a section instead of a number reads as 0.
    EXPECT_EQ(career_v2::metric(l, "v2.ramp"), 0);
}

TEST(CareerRuleTest, SeenKeepsTheLast2048Results) {
    Record l = empty_ledger();
    // Adds one result more than the cap, so exactly one id has to go, and it is the oldest.
    for (int i = 0; i < 2049; ++i) l = career_v2::calculate(l, "ramp", "id" + std::to_string(i), Record::object())["ledger"];
    EXPECT_EQ(l["seen"].size(), 2048u);
    EXPECT_FALSE(l["seen"].contains("id0"));
    EXPECT_TRUE(l["seen"].contains("id1"));
}

TEST(CareerRuleTest, StampCopiesItsContext) {
    Record context{{"track", "3"}, {"bots", 5}};
    const Record stamp = career_result::stamp("series", "2", false, context);
    // Changing the source after stamping must not reach the stamp, which still has 5 bots.
    context["bots"] = 1;
    EXPECT_EQ(stamp["generation"], "qz-career-1");
    EXPECT_EQ(stamp["session_id"], "series");
    EXPECT_EQ(stamp["round_id"], "2");
    EXPECT_EQ(stamp["complete"], false);
    EXPECT_EQ(stamp["context"]["bots"], 5);
}

TEST(LedgerBudgetTest, CanonicalComparisonAndLimits) {
    // Key order and the difference between 3 and 3.0 do not matter to the comparison, while the
    // order of an array does.
    EXPECT_TRUE(ledger_json::same(Record{{"a", 3}, {"b", 1}}, Record{{"b", 1}, {"a", 3.0}}));
    EXPECT_FALSE(ledger_json::same(Record{{"a", Record::array({1, 2})}}, Record{{"a", Record::array({2, 1})}}));

    Record full = Record{{"local_events", Record::object()}};
    // Fills the journal to exactly the limit, which is still accepted. The extra entry after it
    // goes one over.
    for (std::size_t i = 0; i < journal_budget::MAX_EVENTS; ++i) full["local_events"][std::to_string(i)] = 1;
    EXPECT_TRUE(journal_budget::accepts(full));
    full["local_events"]["extra"] = 1;
    EXPECT_FALSE(journal_budget::accepts(full));

    // Exactly MAX_BYTES of canonical text passes, one byte more does not.
    Record sized{{"p", ""}};
    // Measures the JSON around an empty string. Each x then adds exactly one byte, as it needs no
    // escaping, so the total can be set to the byte.
    const std::size_t overhead = records::canonical_json(sized).size();
    sized["p"] = std::string(journal_budget::MAX_BYTES - overhead, 'x');
    EXPECT_TRUE(journal_budget::accepts(sized));
    sized["p"] = std::string(journal_budget::MAX_BYTES - overhead + 1, 'x');
    EXPECT_FALSE(journal_budget::accepts(sized));
}

class LedgerFileTest : public test_support::ProgressionTest {};

TEST_F(LedgerFileTest, ReadingMigratesAndSavesOnlyReadableLedgers) {
    const std::string id = fresh_pilot();
    const Record ledger = achievements::data(id);
    EXPECT_EQ(ledger["xp"], (Record{{"total", 0}, {"modes", Record::object()}, {"last", Record::object()}, {"schema", 1}}));
    for (const char* key : {"stats", "unlocked", "seen", "vehicle_play", "vehicle_win", "track_play", "track_win", "pairs", "records"})
        EXPECT_EQ(ledger[key], Record::object()) << key;
    ConfigFile stored;
    // Reading the ledger has already written the migrated form, so the file exists and carries a
    // schema number.
    ASSERT_TRUE(stored.load(user(achievements::path(id))).ok);
    EXPECT_EQ(stored.get_int("progress", "schema"), 2);

    // A section of the wrong type is replaced by an empty object, without losing the valid XP
    // beside it.
    write(achievements::path(id), "[progress]\ndata={\"unlocked\":[1,2],\"xp\":{\"total\":5}}\n");
    EXPECT_EQ(achievements::data(id)["unlocked"], Record::object());
    EXPECT_EQ(achievements::data(id)["xp"]["total"], 5);

    // Neither the file nor its backup reads: an empty ledger in memory, the file untouched.
    write(achievements::path(id), "damaged");
    // The backup is damaged as well, so that reading has nothing to recover from.
    write(achievements::path(id) + ".bak", "damaged too");
    const auto read = achievements::read(id);
    EXPECT_FALSE(read.readable);
    EXPECT_EQ(read.ledger["xp"]["total"], 0);
    // The empty ledger stays in memory. Writing it back would destroy the bytes that might still
    // be recovered.
    EXPECT_EQ(bytes(achievements::path(id)), "damaged");
}

TEST_F(LedgerFileTest, MetricKeys) {
    const Record l{{"weekly", {{"podiums", 2}}},
                   {"pairs", {{"a", 1}, {"b", 1}, {"c", 1}}},
                   {"stats", {{"wins", 4}}},
                   {"career_v2", {{"stats", {{"ramp", {{"rounds", 6}}}}}}}};
    EXPECT_EQ(achievements::metric(l, "weekly.podiums"), 2);
    // This key is computed, not stored: it counts the entries under pairs, here 3.
    EXPECT_EQ(achievements::metric(l, "combinations"), 3);
    EXPECT_EQ(achievements::metric(l, "wins"), 4);
    EXPECT_EQ(achievements::metric(l, "v2.ramp.rounds"), 6);
    // A path that ends too early or runs past a number gives 0 instead of an error.
    EXPECT_EQ(achievements::metric(l, "v2.ramp"), 0);
    EXPECT_EQ(achievements::metric(l, "v2.ramp.rounds.x"), 0);
}

}  // namespace
}  // namespace velkstra::game
