// A finished Fugitif round is handed to the single ledger writer for each local pilot, once.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/progression/progression_fixture.hpp"
#include "game/scene/fugitif_match_scene.hpp"

namespace velkstra::game {
namespace {

class FugitifProgressionTest : public test_support::ProgressionTest {};

// A round whose pursuers are taken out, so the truck escapes at the time limit.
Record play(const std::vector<std::string>& pilots, bool duel, bool network = false,
            const std::string& session = "0123456789abcdef01234567", int round = 1, bool last = true) {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    auto made = std::make_unique<FugitifMatch>();
    made->duel = duel;
    made->render_enabled = false;
    made->session_id = session;
    made->series_id = "series-1";
    made->round_number = round;
    made->last_round = last;
    made->pilot_ids = pilots;
    made->network = network;
    FugitifMatch* m = made.get();
    made->input_provider = [m](int slot, double) {
        return FugitifMatchScene::autopilot(*m->rigs[std::size_t(slot)], *m->circuit, m->duel ? (slot ? 5.0 : -5.0) : 0.0);
    };
    root->add(std::move(made));
    m->bots.clear();
    m->pursuer_bodies.clear();
    m->drives.clear();
    m->targets.clear();
    m->locks.clear();
    m->recoveries.clear();
    for (auto& c : m->contexts) c->deck_holds.clear();
    for (int i = 0; i < 126 * 60 && m->phase != MatchPhase::Finished; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    Record out = Record::object();
    for (const auto& [slot, report] : m->progression_previews) out[std::to_string(slot)] = report;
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

}  // namespace
}  // namespace velkstra::game
