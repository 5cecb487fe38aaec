// A finished Fugitif round is handed to the single ledger writer for each local pilot, once.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "tests/game/fugitif/fugitif_match_probe.hpp"
#include "game/economy/fugitive_receipt.hpp"
#include "game/economy/progression_gateway.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/career_result.hpp"
#include "game/progression/progression_fixture.hpp"
#include "game/scene/fugitif_match_scene.hpp"
#include "game/fugitif/truck_autopilot_support.hpp"

namespace velkstra::game {
namespace {

class FugitifProgressionTest : public test_support::ProgressionTest {};

// A round whose pursuers are taken out, so the truck escapes at the time limit; `steps` cuts it
// short. The match stays alive with the round.
struct PlayedRound {
    SceneTree tree;
    FugitifMatch* m = nullptr;

    PlayedRound(const std::vector<std::string>& pilots, bool duel, bool network = false,
                const std::string& session = "0123456789abcdef01234567", int round = 1, bool last = true,
                int steps = 126 * 60) {
        Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.duel = duel;
        setup.session_id = session;
        setup.series_id = "series-1";
        setup.round_number = round;
        setup.last_round = last;
        setup.pilot_ids = pilots;
        setup.network = network;
        made->configure(std::move(setup));
        m = made.get();
        FugitifMatch* match = m;
        // With a network only the local truck drives here; the other is its peer's.
        autopilot_trucks(*match, network ? 1 : 2);
        root->add(std::move(made));
        FugitifMatchProbe::keep_pursuers(*m, 0);
        for (auto& c : m->contexts()) c->deck_holds.clear();
        for (int i = 0; i < steps && m->phase() != MatchPhase::Finished; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    }
};

Record play(const std::vector<std::string>& pilots, bool duel, bool network = false,
            const std::string& session = "0123456789abcdef01234567", int round = 1, bool last = true) {
    PlayedRound r(pilots, duel, network, session, round, last);
    Record out = Record::object();
    for (const auto& [slot, report] : r.m->progression_previews()) out[std::to_string(slot)] = report;
    return out;
}

TEST_F(FugitifProgressionTest, AnEscapeIsCreditedOnce) {
    const std::string pilot = fresh_pilot();
    const Record first = play({pilot}, false);
    ASSERT_TRUE(first.contains("0")) << first.dump();
    EXPECT_EQ(first["0"]["status"], "committed") << first.dump();
    EXPECT_GT(first["0"]["gain"].get<std::int64_t>(), 0);
    EXPECT_EQ(first["0"]["event_id"], std::string("fugitive:0123456789abcdef01234567:") + pilot);
    // The same match again is the same event: never credited twice (its roster now shows the
    // pilot's new level, so the writer refuses it as a conflicting repeat).
    const Record again = play({pilot}, false);
    EXPECT_NE(again["0"].value("status", ""), "committed") << again.dump();
    EXPECT_EQ(again["0"]["gain"], 0);
}

TEST_F(FugitifProgressionTest, OnlyLocalPilotsOfALocalRoundAreCredited) {
    const std::string pilot = fresh_pilot();
    const Record duel = play({"", pilot}, true);
    EXPECT_FALSE(duel.contains("0"));
    EXPECT_EQ(duel["1"]["status"], "committed") << duel.dump();
    EXPECT_TRUE(play({pilot}, false, true).empty());
}

TEST_F(FugitifProgressionTest, AThreeRoundSeriesCreditsEachRoundOnce) {
    const std::string pilot = fresh_pilot();
    for (int round = 1; round <= 3; ++round) {
        const Record r = play({pilot}, false, false, "series-1:" + std::to_string(round), round, round == 3);
        EXPECT_EQ(r["0"]["status"], "committed") << round << " " << r.dump();
    }
    const Record replay = play({pilot}, false, false, "series-1:2", 2, false);
    EXPECT_NE(replay["0"].value("status", ""), "committed") << replay.dump();
    EXPECT_EQ(replay["0"]["gain"], 0);
}

// The sandbox's entry points: receipts only of a finished round that this device ran for its own
// pilots, and a live commit that never credits a round the match already credited.
TEST_F(FugitifProgressionTest, TheGatewayGivesReceiptsOnlyOfAFinishedLocalRound) {
    const std::string pilot = fresh_pilot();
    PlayedRound done({"", pilot}, true);
    ASSERT_EQ(done.m->phase(), MatchPhase::Finished);
    const Record made = progression_gateway::prepare(*done.m, 1);
    ASSERT_EQ(made["ok"], true) << made.dump();
    EXPECT_EQ(fugitive_receipt::validate(made["receipt"]), "");
    EXPECT_EQ(made["receipt"]["envelope"]["event_id"], std::string("fugitive:0123456789abcdef01234567:") + pilot);
    EXPECT_EQ(progression_gateway::prepare(*done.m, 0)["reason"], "guest");
    const Record again = progression_gateway::commit(done.m, 1);
    EXPECT_NE(again.value("status", ""), "committed") << again.dump();
    EXPECT_EQ(again["gain"], 0);
    EXPECT_EQ(progression_gateway::confirmation(again)["celebrate"], false);

    PlayedRound remote({pilot}, false, true, "fedcba9876543210fedcba98");
    EXPECT_EQ(progression_gateway::prepare(*remote.m, 0)["reason"], "remote_authority_not_connected");
    PlayedRound running({pilot}, false, false, "00112233445566778899aabb", 1, true, 400);
    EXPECT_EQ(progression_gateway::prepare(*running.m, 0)["reason"], "unfinished_match");
    const Record none = progression_gateway::commit();
    EXPECT_EQ(none["status"], "rejected");
    EXPECT_EQ(none["reason"], "invalid_match");
    EXPECT_EQ(none["persisted"], false);

    ASSERT_TRUE(ok(profiles::remove_local(pilot)));
    EXPECT_EQ(progression_gateway::prepare(*done.m, 1)["reason"], "profile_removed");
}

// Driving defences are observed only offline for a pilot whose ledger is of the career
// generation.
TEST_F(FugitifProgressionTest, DrivingDefencesNeedAnOfflineRoundAndACareerLedger) {
    const std::string plain = fresh_pilot("Léa"), career = fresh_pilot("Noé");
    Record ledger = achievements::data(career);
    ledger["generation"] = std::string(career_result::GENERATION);
    ASSERT_TRUE(ok(achievements::save(career, ledger)));
    struct Case {
        std::vector<std::string> pilots;
        bool duel, network, driving;
    };
    const Case cases[] = {
        {{plain}, false, false, false},
        {{career}, false, false, true},
        {{plain, career}, true, false, true},
        {{career}, false, true, false},
    };
    for (const Case& k : cases) {
        PlayedRound r(k.pilots, k.duel, k.network, "0123456789abcdef01234567", 1, true, 1);
        EXPECT_EQ(r.m->defense_ledger().driving_enabled, k.driving) << k.pilots.size() << " " << k.network;
        EXPECT_EQ(r.m->defense_ledger().version(), k.driving ? DefenseLedger::DRIVING_VERSION : DefenseLedger::VERSION);
    }
}

}  // namespace
}  // namespace velkstra::game
