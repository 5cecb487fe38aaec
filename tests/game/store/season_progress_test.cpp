// The season pass's progress record and reward state texts over the build's catalogue track
// (40 rewards, thresholds 125 to 5000): the switched-off season, a season forced active at
// several XP totals, and the first-match order of the state texts.
#include "game/store/season_progress.hpp"

#include <gtest/gtest.h>

#include "game/cosmetics/store_access.hpp"
#include "game/store/season_transaction.hpp"

namespace velkstra::game {
namespace {

// Writes the total alone, without local or online parts, and passes any number through, so a test
// can also build a malformed season record.
Record ledger_xp(std::int64_t xp) { return Record{{"seasons", {{"season1", {{"xp", xp}}}}}}; }

TEST(SeasonPassProgress, SwitchedOffSeasonShowsNothingReached) {
    const Record ledger = ledger_xp(3000);  // season XP from elsewhere does not count while off
    const SeasonPassProgress p = season_progress::view(ledger);
    // With the season off the 3000 XP read as 0, and the rest follows from that: level 0, the
    // first threshold 125 as the next one, and all 125 still to go.
    EXPECT_EQ(p.to_record(), (Record{{"active", false}, {"running", false}, {"xp", 0}, {"total", 5000}, {"next", 125},
                                     {"level", 0}, {"levels", 40}, {"remaining", 125}, {"current", 0}, {"needed", 125}}));
    for (const Record& reward : season_transaction::track()) {
        SCOPED_TRACE(reward["id"].get<std::string>());
        // Some rewards may be owned without the season, and that text comes before "À venir".
        // Asking store_access keeps the loop right whichever rewards those are.
        const bool owned = store_access::owned(ledger, reward["kind"].get<std::string>(), reward["id"].get<std::string>());
        EXPECT_EQ(season_progress::state(ledger, reward, p), owned ? "Déjà acquis" : "À venir");
    }
}

TEST(SeasonPassProgress, TierAndMeterAtEachXp) {
    struct Case {
        std::int64_t xp;
        std::int64_t level, next, remaining, current, needed;
    };
    // The meter runs from the last threshold reached to the next one. At 130 XP the first
    // threshold, 125, is passed: level 1, next 250, 120 remaining, and the meter stands at 5 of
    // 125. Once 5000 is reached there is no next threshold, so next, remaining, current and needed
    // all drop to 0.
    const std::vector<Case> cases = {
        {0, 0, 125, 125, 0, 125},
        {124, 0, 125, 1, 124, 125},
        {125, 1, 250, 125, 0, 125},
        {130, 1, 250, 120, 5, 125},
        {4999, 39, 5000, 1, 124, 125},
        {5000, 40, 0, 0, 0, 0},
        {90000, 40, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xp);
        const SeasonPassProgress p = season_progress::view(ledger_xp(c.xp), true);
        EXPECT_TRUE(p.active);
        EXPECT_FALSE(p.running);  // forcing the pass open does not make the season run
        // The XP is reported whole even past the track's end: 90000 stays 90000 while the total
        // remains 5000.
        EXPECT_EQ(p.xp, c.xp);
        EXPECT_EQ(p.total, 5000);
        EXPECT_EQ(p.levels, 40);
        EXPECT_EQ(p.level, c.level);
        EXPECT_EQ(p.next, c.next);
        EXPECT_EQ(p.remaining, c.remaining);
        EXPECT_EQ(p.current, c.current);
        EXPECT_EQ(p.needed, c.needed);
    }
    // A malformed season record reads as 0 season XP; an unknown season has an empty track.
    EXPECT_EQ(season_progress::view(ledger_xp(-5), true).xp, 0);
    const SeasonPassProgress none = season_progress::view(ledger_xp(130), true, "season9");
    EXPECT_EQ(none.levels, 0);
    // An empty track has a total of 1, not 0, so a share of the total can still be worked out by
    // division.
    EXPECT_EQ(none.total, 1);
    EXPECT_EQ(none.next, 0);
}

TEST(SeasonPassProgress, StateTextsFirstMatchWins) {
    // 300 XP lies past the first threshold, 125, and short of the last, 5000, so one ledger serves
    // both the reached and the locked reward.
    const Record ledger = ledger_xp(300);
    const SeasonPassProgress open = season_progress::view(ledger, true);
    const SeasonPassProgress closed = season_progress::view(ledger, false);
    const Record reached = season_transaction::track().front();  // 125
    const Record ahead = season_transaction::track().back();     // 5000
    // A copy of the reached reward with only its readiness changed: if the XP were looked at
    // first, it would read "Débloqué".
    Record unavailable = reached;
    unavailable["ready"] = false;
    struct Case {
        const char* what;
        Record reward;
        const SeasonPassProgress* progress;
        const char* text;
    };
    // Order shown by the rows: readiness comes first, whatever the season does. With the season
    // off, an owned item reads "Déjà acquis" before "À venir" is considered. With it open, the
    // base avatar reads "Débloqué" although its 9000 XP are far above the ledger's 300, so owning
    // counts as much as reaching.
    const std::vector<Case> cases = {
        {"not ready", unavailable, &open, "Indisponible"},
        {"not ready, season off", unavailable, &closed, "Indisponible"},
        {"no record", Record(), &open, "Indisponible"},
        {"reached", reached, &open, "Débloqué"},
        {"ahead", ahead, &open, "Verrouillée"},
        {"season off", reached, &closed, "À venir"},
        {"a base avatar, season off", Record{{"id", "fox"}, {"kind", "avatar"}, {"ready", true}, {"season_xp", 9000}},
         &closed, "Déjà acquis"},
        {"a base avatar, season open", Record{{"id", "fox"}, {"kind", "avatar"}, {"ready", true}, {"season_xp", 9000}},
         &open, "Débloqué"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(season_progress::state(ledger, c.reward, *c.progress), c.text);
    }
}

}  // namespace
}  // namespace velkstra::game
