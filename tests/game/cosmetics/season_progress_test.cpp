// The season pass's progress record: nothing shows while the season is off, and on a running
// season the tier, the next threshold and the span to it follow the track.
#include <gtest/gtest.h>

#include "season_calendar.hpp"

#include "game/cosmetics/season_progress.hpp"
#include "game/cosmetics/catalog_v2.hpp"
#include "game/cosmetics/store_access.hpp"
#include "game/cosmetics/store_catalog.hpp"

namespace velkstra::game {
namespace {

// Builds the smallest ledger the season code reads, with the XP under seasons, season1, xp.
Record ledger(long long xp) { return Record{{"seasons", {{"season1", {{"xp", xp}}}}}}; }

class SeasonProgress : public ::testing::Test {
protected:
    // The calendar is global to store_access. Setting an empty one brings the season table back,
    // so a test's dates do not leak into the next.
    void TearDown() override { store_access::set_calendar({}); }
};

// No calendar is installed, so the table's season 1 applies, which is off. The 4000 XP is ignored,
// yet the track's size is still reported: 40 tiers, a total of 40 * 125 = 5000 and a first
// threshold of 125.
TEST_F(SeasonProgress, AnInactiveSeasonShowsNoProgressWhateverTheLedgerHolds) {
    const Record v = season_progress::view(ledger(4000));
    EXPECT_EQ(v["active"], false);
    EXPECT_EQ(v["running"], false);
    EXPECT_EQ(v["xp"], 0);
    EXPECT_EQ(v["level"], 0);
    EXPECT_EQ(v["levels"], 40) << "the deferred reward is not on the track";
    EXPECT_EQ(v["total"], 5000);
    EXPECT_EQ(v["next"], 125);
}

// The calendar is the season's dates: before its start nothing shows; while it runs the XP
// counts; once over the XP and tier stay, but the season no longer runs. Season 1 of the
// table itself is switched off.
TEST_F(SeasonProgress, TheSeasonsDatesDecideWhetherItHasStartedAndStillRuns) {
    constexpr std::int64_t START = 1800000000, END = START + 30 * 86400;
    // START and END need no capture because they are constants whose values are passed on. The
    // season name is ignored, so these dates apply to every season asked for.
    store_access::set_calendar([](std::string_view) { return test_calendar::season1(START, END); });
    struct Case {
        double now;
        bool active, running;
        long long xp;
    };
    // The start is inclusive and the end exclusive: at exactly START the season runs, and at
    // exactly END it no longer does while its 300 XP still shows.
    const Case cases[] = {
        {START - 1.0, false, false, 0}, {double(START), true, true, 300}, {END - 1.0, true, true, 300}, {double(END), true, false, 300},
    };
    for (const Case& c : cases) {
        // The empty optional leaves the active flag to the calendar; passing true or false there
        // forces it, as the checks further down do. The explicit time makes the edges testable
        // without the clock.
        const Record v = season_progress::view(ledger(300), std::nullopt, "season1", c.now);
        EXPECT_EQ(v["active"], c.active) << c.now;
        EXPECT_EQ(v["running"], c.running) << c.now;
        EXPECT_EQ(v["xp"], c.xp) << c.now;
        EXPECT_EQ(store_access::season_started("season1", c.now), c.active) << c.now;
    }
    store_access::set_calendar({});
    EXPECT_FALSE(store_access::season_started("season1", double(START))) << "the table's season 1 is off";
    EXPECT_FALSE(season_progress::view(ledger(300), true)["running"]) << "a forced view of a season off does not run";
}

TEST_F(SeasonProgress, ARunningSeasonWalksTheTrack) {
    store_access::set_calendar(test_calendar::started());
    const std::vector<int> track = season_progress::thresholds();
    ASSERT_GE(track.size(), 2u);
    ASSERT_EQ(track[0], 125);
    ASSERT_EQ(track[1], 250);
    struct Case {
        Record ledger;
        long long xp, level, next, remaining, current, needed;
    };
    // With 130 XP the first threshold (125) is passed, so the tier is 1, the next is 250 with 120
    // to go, and 5 of the 125 between them are done. From 5000 on there is no next tier, so the
    // last four fields are 0, while the XP itself is not capped. A broken, negative or fractional
    // count is read as 0.
    const Case cases[] = {
        {ledger(130), 130, 1, 250, 120, 5, 125},
        {ledger(0), 0, 0, 125, 125, 0, 125},
        {ledger(125), 125, 1, 250, 125, 0, 125},
        {ledger(5000), 5000, 40, 0, 0, 0, 0},
        {ledger(99999), 99999, 40, 0, 0, 0, 0},
        {Record{{"seasons", "broken"}}, 0, 0, 125, 125, 0, 125},
        {ledger(-40), 0, 0, 125, 125, 0, 125},
        {Record{{"seasons", {{"season1", {{"xp", 1.5}}}}}}, 0, 0, 125, 125, 0, 125},
        // A ledger that went through JSON elsewhere may hold a whole count as a real.
        {Record{{"seasons", {{"season1", {{"xp", 300.0}}}}}}, 300, 2, 375, 75, 50, 125},
    };
    for (const Case& c : cases) {
        const Record v = season_progress::view(c.ledger);
        EXPECT_EQ(v["active"], true) << c.ledger.dump();
        EXPECT_EQ(v["xp"], c.xp) << c.ledger.dump();
        EXPECT_EQ(v["level"], c.level) << c.ledger.dump();
        EXPECT_EQ(v["next"], c.next) << c.ledger.dump();
        EXPECT_EQ(v["remaining"], c.remaining) << c.ledger.dump();
        EXPECT_EQ(v["current"], c.current) << c.ledger.dump();
        EXPECT_EQ(v["needed"], c.needed) << c.ledger.dump();
    }
    // The forced flag wins over the calendar, which has the season running here.
    EXPECT_EQ(season_progress::view(ledger(130), false)["xp"], 0) << "a forced inactive season";
}

TEST_F(SeasonProgress, RewardStatesFollowOwnershipAndTheSeason) {
    const std::vector<Record> track = store_catalog::track();
    ASSERT_GE(track.size(), 2u);
    const Record first = track[0], second = track[1];  // 125 and 250 XP
    Record base;
    for (const auto& item : catalog_v2::ITEMS)
        if (item.offer == "base") {
            base = item.to_record();
            break;
        }
    // Fatal if the loop found no base item, since base would then still be null and its cases
    // would test something else.
    ASSERT_TRUE(base.is_object());
    Record broken = first;
    broken["ready"] = false;
    struct Case {
        bool running;
        long long xp;
        Record reward;
        const char* state;
    };
    // Readiness comes first: a reward that is not ready, or an empty record, is "Indisponible"
    // whether or not the season runs. With the season off, 4000 XP does not unlock a 125 XP
    // reward, and a base item reads "Déjà acquis" instead of "Débloqué". With it on, 130 XP
    // reaches the first reward but not the second at 250.
    const Case cases[] = {
        {false, 4000, first, "À venir"},       {false, 0, base, "Déjà acquis"},    {false, 0, broken, "Indisponible"},
        {true, 130, first, "Débloqué"},        {true, 130, second, "Verrouillée"}, {true, 0, base, "Débloqué"},
        {true, 130, broken, "Indisponible"},   {false, 0, Record(), "Indisponible"},
    };
    for (const Case& c : cases) {
        // Has to come before the view, which reads the calendar to decide whether the ledger's XP
        // counts.
        store_access::set_calendar(test_calendar::started(c.running));
        const Record progress = season_progress::view(ledger(c.xp));
        EXPECT_EQ(season_progress::state(ledger(c.xp), c.reward, progress), c.state) << c.reward.dump() << " " << c.xp;
    }
}

}  // namespace
}  // namespace velkstra::game
