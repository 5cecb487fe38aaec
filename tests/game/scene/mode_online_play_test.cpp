// Phones' online Coliseum and Fugitif sessions, each in a tree of its own with its main scene and
// the modes' views, against the instance's mode host in another tree (mode_online_rig.hpp).
#include <gtest/gtest.h>

#include "game/scene/mode_online_play.hpp"
#include "mode_online_rig.hpp"

namespace velkstra::game {
namespace {

using namespace mode_online_rig;

TEST(ModeOnlinePlay, TwoPhonesPlayAColiseumMatchWithBotsRoundByRoundToTheirResults) {
    Match match(job("coliseum", 6, 2, Record{{"count", 6}, {"track", "earth"}, {"seed", 1000}, {"settings_version", 1}, {"rounds", 2}}), 2);
    match.run(0.2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ModeOnlinePlay& play = match.play(i);
        ASSERT_NE(play.arena(), nullptr) << "the begin built the arena";
        EXPECT_EQ(play.arena()->cars.size(), 6u);
        EXPECT_EQ(play.client()->mapping.front(), i) << "the own seat is the first car";
        EXPECT_NE(play.views(), nullptr) << "the arena has the room guest's views";
        EXPECT_EQ(match.phones[static_cast<std::size_t>(i)]->main->tree(), nullptr) << "the main scene stepped aside";
    }
    // Past the countdown both phones race and follow the host's cars.
    match.run(5.0);
    for (int i = 0; i < 2; ++i) {
        ModeOnlinePlay& play = match.play(i);
        EXPECT_TRUE(play.client()->racing);
        for (std::size_t car = 0; car < 6; ++car) {
            const VehicleBody& theirs = *match.host->arena()->cars[static_cast<std::size_t>(play.client()->mapping[car])];
            const double gap = (play.arena()->cars[car]->global_position() - theirs.global_position()).length();
            EXPECT_LT(gap - theirs.linear_velocity().length() * 0.12, 0.5) << "phone " << i << " car " << car;
        }
    }
    match.host->arena()->finished.emit(0);
    match.run(3.0);  // the result, then its copies every second
    EXPECT_GE(match.relay.results_to["p0"], 2) << "the server repeats the result";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ModeOnlinePlay& play = match.play(i);
        EXPECT_TRUE(play.results_shown);
        EXPECT_EQ(match.syncs["local-p" + std::to_string(i)], 1) << "one sync for all the copies of the receipt";
        EXPECT_TRUE(play.sync_complete);
        EXPECT_EQ(play.reward.value("gain", 0), 140);
        EXPECT_EQ(play.reward.value("persisted", false), true);
        Button* next = next_button(play);
        ASSERT_NE(next, nullptr) << "a further round: the next button shows";
        EXPECT_TRUE(next->is_visible()) << "shown once the round's end gives way";
        EXPECT_FALSE(next->disabled());
    }
    // Both ask for the next round: the first waits for the other, then the begin rebuilds the
    // arena at once.
    next_button(match.play(0))->pressed.emit();
    match.run(0.2);
    ASSERT_NE(next_button(match.play(0)), nullptr);
    EXPECT_TRUE(next_button(match.play(0))->disabled()) << "the button waits for the server";
    EXPECT_EQ(next_button(match.play(0))->text(), "MANCHE SUIVANTE…");
    EXPECT_EQ(match.play(0).client()->round_epoch, 1);
    next_button(match.play(1))->pressed.emit();
    match.run(0.3);
    for (int i = 0; i < 2; ++i) {
        ModeOnlinePlay& play = match.play(i);
        EXPECT_EQ(play.client()->round_epoch, 2);
        EXPECT_EQ(play.games_built, 2);
        EXPECT_FALSE(play.results_shown);
        ASSERT_NE(play.arena(), nullptr);
    }
    match.run(4.0);
    match.host->arena()->finished.emit(1);
    match.run(1.5);
    for (int i = 0; i < 2; ++i) {
        ModeOnlinePlay& play = match.play(i);
        EXPECT_TRUE(play.results_shown);
        EXPECT_EQ(play.arena()->series.results.size(), 2u) << "the standings hold both rounds";
        EXPECT_EQ(match.syncs["local-p" + std::to_string(i)], 2) << "one sync per round";
        Button* next = next_button(play);
        EXPECT_TRUE(!next || !next->is_visible()) << "the last round has no next";
    }
    match.run(5.0);
    EXPECT_EQ(match.reports.size(), 1u);
    // The player leaves from the results: the main scene comes back, the session goes.
    match.play(0).leave();
    match.run(0.1);
    EXPECT_EQ(match.phones[0]->handle.get(), nullptr);
    EXPECT_NE(match.phones[0]->main->tree(), nullptr);
    EXPECT_EQ(match.phones[0]->left, std::vector<std::string>{""});
}

TEST(ModeOnlinePlay, AFailedSyncIsTriedAgainWithTheNextCopyOfTheResult) {
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1);
    match.sync_ok = false;
    match.run(4.5);
    match.host->arena()->finished.emit(0);
    match.run(0.2);
    ModeOnlinePlay& play = match.play(0);
    ASSERT_TRUE(play.results_shown);
    EXPECT_EQ(match.syncs["local-p0"], 1);
    EXPECT_EQ(play.reward.value("persisted", true), false);
    match.sync_ok = true;
    match.run(2.5);
    EXPECT_EQ(match.syncs["local-p0"], 2) << "retried once with the next copy, then no more";
    EXPECT_EQ(play.reward.value("persisted", false), true);
}

// A lost link pauses the driver's view for the reconnect window; the rejoin's begin finds the
// game standing (no second build) and its go gives the driver's own choice back.
TEST(ModeOnlinePlay, ALostLinkPausesTheViewUntilTheRejoinWithoutRebuildingTheGame) {
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1);
    match.run(4.0);
    ModeOnlinePlay& play = match.play(0);
    ASSERT_TRUE(play.client()->racing);
    auto* link = static_cast<PhoneLink*>(play.link());
    link->open = false;
    link->on_failed("socket");
    match.run(0.1);
    EXPECT_TRUE(play.client()->recovering);
    EXPECT_TRUE(play.arena()->paused);
    ASSERT_TRUE(match.run_until([&] { return !play.client()->recovering; }, 5.0));
    match.frame();
    EXPECT_FALSE(play.arena()->paused) << "a driver who had not paused races on";
    EXPECT_EQ(play.games_built, 1);
    EXPECT_TRUE(play.client()->racing);
}

// The relay drops what reaches a match before its server instance joined it: the phone says
// hello again until its begin comes.
TEST(ModeOnlinePlay, AHelloLostBeforeTheServerJoinedIsSaidAgain) {
    Match match(job("coliseum", 6, 1, Record{{"count", 6}, {"track", "earth"}, {"seed", 3}}), 1);
    match.relay.worker_joined = false;
    match.run(1.5);
    EXPECT_EQ(match.play(0).games_built, 0);
    match.relay.worker_joined = true;
    ASSERT_TRUE(match.run_until([&] { return match.play(0).games_built == 1; }, ModeClient::HELLO_RETRY + 0.5));
    match.run(ModeClient::HELLO_RETRY * 2);
    EXPECT_EQ(match.play(0).games_built, 1) << "no more hellos once the game stands";
}

TEST(ModeOnlinePlay, AFugitifDuelPlaysToItsResultAndADropoutClosesItForTheOther) {
    {
        Match match(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"bots", 4}, {"settings_version", 1}}), 2);
        match.run(0.2);
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(match.play(i).fugitif(), nullptr);
            EXPECT_EQ(match.play(i).fugitif()->local_slot, i);
        }
        match.run(5.0);
        EXPECT_FALSE(match.play(0).fugitif()->waiting) << "the go started the duel";
        Record result = match.host->fugitif()->result.is_object() ? match.host->fugitif()->result : Record::object();
        result["status"] = "finished";
        result["winner_slot"] = 1;
        result["players"] = Record::array({Record{{"slot", 0}, {"survival_seconds", 40.5}, {"distance_m", 300.0}},
                                           Record{{"slot", 1}, {"survival_seconds", 61.0}, {"distance_m", 410.25}}});
        match.host->fugitif()->finish(result);
        match.run(1.5);
        for (int i = 0; i < 2; ++i) {
            ModeOnlinePlay& play = match.play(i);
            EXPECT_TRUE(play.results_shown);
            EXPECT_EQ(play.fugitif()->result.value("winner_slot", -1), 1);
            EXPECT_EQ(match.syncs["local-p" + std::to_string(i)], 1);
        }
    }
    Match match(job("fugitif", 2, 2, Record{{"seed", 4}, {"track", 0}, {"settings_version", 1}}), 2);
    match.run(0.5);
    match.host->fugitif()->set_physics_process(false);  // the duel stands still, the host's clocks run
    match.phones[1]->play->link()->close();             // phone 1 falls silent for good
    match.phones[1]->play->client()->active = false;
    ASSERT_TRUE(match.run_until([&] { return match.phones[0]->handle.get() == nullptr; },
                                ModeHost::SILENT_RUNNING + ModeHost::REJOIN_SECONDS + 2.0));
    EXPECT_NE(match.phones[0]->main->tree(), nullptr) << "back to the main scene";
    EXPECT_EQ(match.phones[0]->left, std::vector<std::string>{"Un conducteur a quitté la partie. Aucun XP attribué."});
    ASSERT_EQ(match.reports.size(), 1u);
    EXPECT_EQ(match.reports[0], Record({{"abandoned", true}}));
}

}  // namespace
}  // namespace velkstra::game
