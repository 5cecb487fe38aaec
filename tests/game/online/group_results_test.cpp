// A friends group's results, the same for King, Coliseum and Fugitif: the buttons per match
// state and group state in both languages, who keeps the group on leaving, and the phone's own
// next round.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/online/group_results.hpp"

namespace velkstra::game {
namespace {

using group_results::Buttons;
using group_results::Group;

TEST(GroupResults, TheButtonsFollowTheMatchAndTheGroupInBothLanguages) {
    struct Case {
        bool complete, leader, busy;
        const char* phase;
        bool disabled;
        const char *next_fr, *menu_fr, *next_en, *menu_en;
    };
    const std::vector<Case> cases = {
        // Between rounds the phone asks by itself: nobody presses next, leader or not.
        {false, true, false, "idle", true, "MANCHE SUIVANTE…", "QUITTER LE GROUPE", "NEXT ROUND…", "LEAVE GROUP"},
        {false, false, false, "idle", true, "MANCHE SUIVANTE…", "QUITTER LE GROUPE", "NEXT ROUND…", "LEAVE GROUP"},
        // A finished match: only the leader replays, and only while the group is free to search.
        {true, true, false, "idle", false, "REJOUER ENSEMBLE", "MODIFIER LA PARTIE", "PLAY TOGETHER AGAIN", "CHANGE GAME"},
        {true, true, false, "racing", false, "REJOUER ENSEMBLE", "MODIFIER LA PARTIE", "PLAY TOGETHER AGAIN", "CHANGE GAME"},
        {true, true, true, "idle", true, "REJOUER ENSEMBLE", "MODIFIER LA PARTIE", "PLAY TOGETHER AGAIN", "CHANGE GAME"},
        {true, true, false, "preparing", true, "REJOUER ENSEMBLE", "MODIFIER LA PARTIE", "PLAY TOGETHER AGAIN", "CHANGE GAME"},
        {true, true, false, "queued", true, "REJOUER ENSEMBLE", "MODIFIER LA PARTIE", "PLAY TOGETHER AGAIN", "CHANGE GAME"},
        {true, false, false, "idle", true, "EN ATTENTE DU CHEF", "QUITTER LE GROUPE", "WAITING FOR LEADER", "LEAVE GROUP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.complete ? "complete " : "between rounds ") + (c.leader ? "leader " : "member ") +
                     (c.busy ? "busy " : "") + c.phase);
        const Group group{c.leader, c.busy, c.phase};
        const Buttons fr = group_results::buttons(c.complete, group, false);
        const Buttons en = group_results::buttons(c.complete, group, true);
        EXPECT_EQ(fr.next, c.next_fr);
        EXPECT_EQ(fr.menu, c.menu_fr);
        EXPECT_EQ(en.next, c.next_en);
        EXPECT_EQ(en.menu, c.menu_en);
        EXPECT_EQ(fr.next_disabled, c.disabled);
        EXPECT_EQ(en.next_disabled, c.disabled);
    }
}

TEST(GroupResults, OnlyTheLeadersOwnLeaveFromAFinishedMatchKeepsTheGroup) {
    struct Case {
        const char* reason;
        bool held, complete, leader, keeps;
    };
    const std::vector<Case> cases = {
        {"", true, true, true, true},
        {"", true, true, false, false},                    // a member leaves with the match
        {"", true, false, true, false},                    // a round remains
        {"", false, true, true, false},                    // no result yet: the match was quit
        {"Connexion interrompue.", true, true, true, false},  // a failure is no choice of the leader's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.reason + "' held " + std::to_string(c.held) + " complete " + std::to_string(c.complete) +
                     " leader " + std::to_string(c.leader));
        EXPECT_EQ(group_results::keeps_group(c.reason, c.held, c.complete, c.leader), c.keeps);
    }
}

TEST(GroupResults, TheOwnNextComesEightSecondsAfterTheResultOnlyForThatRoundsHeldResultInALiveGroup) {
    struct Case {
        const char* what;
        std::int64_t round;
        bool held, live, fires;
    };
    const std::vector<Case> cases = {
        {"same round, result held, group live", 2, true, true, true},
        {"the next round began meanwhile", 3, true, true, false},
        {"the result no longer stands", 2, false, true, false},
        {"the group is gone", 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        group_results::NextRound next;
        EXPECT_FALSE(next.due(100.0, 2, true, true)) << "nothing armed";
        next.arm(2, 100.0);
        EXPECT_FALSE(next.due(107.9, c.round, c.held, c.live)) << "not before 8 s";
        EXPECT_TRUE(next.armed());
        EXPECT_EQ(next.due(108.0, c.round, c.held, c.live), c.fires);
        EXPECT_FALSE(next.armed()) << "the wait ends either way";
        EXPECT_FALSE(next.due(120.0, 2, true, true)) << "once only";
    }
    group_results::NextRound cancelled;
    cancelled.arm(1, 0.0);
    cancelled.cancel();
    EXPECT_FALSE(cancelled.due(10.0, 1, true, true));
}

}  // namespace
}  // namespace velkstra::game
