// Fugitif rounds played headless on the docks: the step order, the head start, the capture by a
// 5 s hold, the finish rules and the result they produce, which must pass the result check.
#include <gtest/gtest.h>


#include "engine/core/scene_tree.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "tests/game/fugitif/fugitif_match_probe.hpp"
#include "game/fugitif/fugitive_simulator.hpp"
#include "game/scene/fugitif_match_scene.hpp"
#include "game/fugitif/truck_autopilot_support.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;

struct Round {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    FugitifMatch* match = nullptr;
    int finishes = 0;

    explicit Round(bool duel = false, bool autopilot = true) {
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.duel = duel;
        setup.session_id = "test-round";
        made->configure(std::move(setup));
        FugitifMatch* m = made.get();
        if (autopilot)
            autopilot_trucks(*m);
        match = root->add(std::move(made));
        match->finished.connect([this](const Record&) { ++finishes; });
    }
    void run(int steps) {
        for (int i = 0; i < steps && match->phase() != MatchPhase::Finished; ++i) tree.iteration(STEP);
    }
};

// The round as the ledger writer would receive it for slot `slot`'s pilot.
Record envelope(const Record& result, int slot) {
    const std::string pilot = "0123456789abcdef";
    return Record{{"ok", true}, {"profile_id", pilot}, {"event_id", "fugitive:" + records::get_text(result, "id") + ":" + pilot},
                  {"slot", slot}, {"result", result}};
}

// Takes the pursuers out of the round: they stay frozen where they started.
void without_pursuers(FugitifMatch& m) {
    FugitifMatchProbe::keep_pursuers(m, 0);
    for (auto& c : m.contexts()) c->deck_holds.clear();
}

// Leaves the first pursuer alone in the round; the others stay frozen where they started.
void with_first_pursuer_only(FugitifMatch& m) {
    FugitifMatchProbe::keep_pursuers(m, 1);
    for (auto& c : m.contexts()) c->deck_holds.clear();
}

// Sets the first pursuer level in the middle of the rig's deck, moving with the trailer: where a
// boarding ends, set directly so that no chase path decides whether the pack gets there.
void set_on_deck(FugitifMatch& m, std::size_t rig) {
    const RigidBody3D& trailer = *m.rigs()[rig]->trailer;
    const Transform3D deck = trailer.global_transform().orthonormalized();
    const Vector3 at = deck.xform(Vector3(0, float(DeckContext::DECK_TOP) + 0.5f, 0));
    VehicleBody& car = *m.pursuer_bodies()[0];
    car.set_global_transform(Transform3D(deck.basis, at));
    car.set_linear_velocity(TruckRig::point_velocity(trailer, at));
    car.set_angular_velocity(trailer.angular_velocity());
}

TEST(FugitifMatchTest, CountdownHeadStartAndCapture) {
    Round r;
    FugitifMatch& m = *r.match;
    ASSERT_TRUE(m.setup_error().empty()) << m.setup_error();
    ASSERT_EQ(m.rigs().size(), 1u);
    ASSERT_EQ(m.pursuer_bodies().size(), 4u);
    const Vector3 truck_start = m.rigs()[0]->tractor->global_position();
    const Vector3 pursuer_start = m.pursuer_bodies()[0]->global_position();
    with_first_pursuer_only(m);

    // The countdown moves nothing and the step that ends it advances no race time.
    r.run(300);
    EXPECT_EQ(m.phase(), MatchPhase::Racing);
    EXPECT_DOUBLE_EQ(m.elapsed(), 0.0);
    EXPECT_LT(m.rigs()[0]->tractor->global_position().distance_to(truck_start), 0.01f);
    // The trucks race during the head start while the pursuers stay frozen.
    r.run(60);
    EXPECT_GT(m.rigs()[0]->tractor->global_position().distance_to(truck_start), 3.0f);
    EXPECT_TRUE(m.pursuer_bodies()[0]->is_freeze_enabled());
    EXPECT_LT(m.pursuer_bodies()[0]->global_position().distance_to(pursuer_start), 0.01f);
    r.run(3.0 / STEP - 60 + 30);
    EXPECT_FALSE(m.pursuer_bodies()[0]->is_freeze_enabled());

    // Well under way, the truck gets a pursuer on its deck, held there: the hold counts after its
    // entry delay and captures the truck 5 s later.
    r.run(8 * 60);
    const double boarded = m.elapsed();
    for (int i = 0; i < 10 * 60 && m.phase() != MatchPhase::Finished; ++i) {
        set_on_deck(m, 0);
        r.run(1);
    }
    ASSERT_EQ(m.phase(), MatchPhase::Finished);
    EXPECT_EQ(r.finishes, 1);
    EXPECT_EQ(m.rigs()[0]->reason, "captured");
    EXPECT_NEAR(m.elapsed() - boarded, DeckHold::ENTRY_DELAY + fugitif_config::CAPTURE_SECONDS, 0.05);
    const Record& result = m.result();
    EXPECT_EQ(result["reason"], "elimination");
    EXPECT_EQ(result["winner_slot"], -1);
    EXPECT_EQ(result["draw"], false);
    EXPECT_EQ(result["tick"], m.frame());
    EXPECT_EQ(result["players"][0]["alive"], false);
    EXPECT_EQ(result["players"][0]["reason"], "captured");
    EXPECT_GT(result["players"][0]["distance_m"].get<double>(), 50.0);
    EXPECT_NEAR(result["players"][0]["survival_seconds"].get<double>(), m.frame() * STEP, 1e-9);
    EXPECT_EQ(fugitive_simulator::result_error(envelope(result, 0)), "");

    // A second finish or an abort after the result changes nothing.
    m.abort("left", 0);
    EXPECT_EQ(m.result(), result);
    EXPECT_EQ(r.finishes, 1);
}

// A pursuer whose car fell below the course asks to be put back instead of driving: its step
// places it on the ground where it last drove, at rest, with its driving state reset.
TEST(FugitifMatchTest, APursuerThatFellIsPutBackNotDriven) {
    Round r;
    FugitifMatch& m = *r.match;
    r.run(60 * 9);  // past the head start: the pack drives
    ASSERT_EQ(m.phase(), MatchPhase::Racing);
    VehicleBody& car = *m.pursuer_bodies()[0];
    const Vector3 was = car.global_position();
    const auto resets = car.play.resets;
    car.set_global_transform(Transform3D::from_origin(was + Vector3(0, -30, 0)));
    car.set_linear_velocity(Vector3(0, -20, 0));
    r.run(1);
    EXPECT_GT(car.global_position().y, was.y - 2.0f) << "back on the course";
    EXPECT_LT(car.global_position().distance_to(was), 12.0f) << "where it last drove";
    EXPECT_LT(car.linear_velocity().length(), 1.0f);
    EXPECT_EQ(car.play.resets, resets + 1);
    EXPECT_EQ(m.drives()[0]->last_accel, Vector3()) << "nothing drove it this step";
}

TEST(FugitifMatchTest, SoloEscapeEndsExactlyAtTheLimit) {
    Round r;
    FugitifMatch& m = *r.match;
    without_pursuers(m);
    r.run(5 * 60 + 121 * 60);
    ASSERT_EQ(m.phase(), MatchPhase::Finished);
    const Record& result = m.result();
    EXPECT_EQ(result["reason"], "time_limit");
    EXPECT_EQ(result["tick"], 7200);
    EXPECT_DOUBLE_EQ(m.elapsed(), 120.0);
    EXPECT_EQ(result["players"][0]["alive"], true);
    EXPECT_EQ(result["players"][0]["reason"], "time_limit");
    EXPECT_EQ(result["metric"], "distance_m");
    EXPECT_EQ(fugitive_simulator::result_error(envelope(result, 0)), "");
    EXPECT_EQ(FugitifMatchScene::status_line(result).rfind("FUGITIF_MATCH variant=solo winner=none reason=time_limit tick=7200", 0), 0u);
}

TEST(FugitifMatchTest, DuelOutcomes) {
    struct Case {
        const char* label;
        std::vector<int> eliminated;  // rigs eliminated together at 10 s of race time
        const char* reason;
        int winner;
        bool draw;
    };
    const Case cases[] = {
        {"truck 1 falls out", {1}, "elimination", 0, false},
        {"truck 0 falls out", {0}, "elimination", 1, false},
        {"both in one step", {0, 1}, "elimination", -1, true},
        {"both reach the limit", {}, "time_limit", -1, true},
    };
    for (const Case& c : cases) {
        Round r(true);
        FugitifMatch& m = *r.match;
        ASSERT_EQ(m.rigs().size(), 2u) << c.label;
        EXPECT_EQ(m.bot_count(), 8) << c.label;
        without_pursuers(m);
        r.run(5 * 60 + 10 * 60);
        for (int slot : c.eliminated) m.rigs()[std::size_t(slot)]->eliminate("overturned");
        r.run(121 * 60);
        ASSERT_EQ(m.phase(), MatchPhase::Finished) << c.label;
        EXPECT_EQ(m.result()["reason"], c.reason) << c.label;
        EXPECT_EQ(m.result()["winner_slot"], c.winner) << c.label;
        EXPECT_EQ(m.result()["draw"], c.draw) << c.label;
        EXPECT_EQ(m.result()["metric"], "survival_seconds") << c.label;
        for (int slot : {0, 1}) EXPECT_EQ(fugitive_simulator::result_error(envelope(m.result(), slot)), "") << c.label;
    }
}

TEST(FugitifMatchTest, DefenceQueue) {
    Round r(false, false);
    FugitifMatch& m = *r.match;
    without_pursuers(m);
    TruckRig& rig = *m.rigs()[0];
    std::vector<std::string> started;
    m.defense_started.connect([&](int, const std::string& kind) { started.push_back(kind); });
    m.queue_defense(0, "brake");  // counting down: ignored
    r.run(300);
    EXPECT_TRUE(started.empty());
    // Racing: an unknown kind, a slot without truck and a second tap in the same step are ignored.
    m.queue_defense(0, "shield");
    m.queue_defense(1, "brake");
    m.queue_defense(0, "brake");
    m.queue_defense(0, "boost");
    r.run(1);
    EXPECT_EQ(started, std::vector<std::string>{"brake"});
    EXPECT_EQ(rig.resources.action, "brake");
    // Refused by the gauge (a defence runs): dropped, not retried later.
    m.queue_defense(0, "boost");
    r.run(1);
    r.run(120);
    EXPECT_EQ(started, std::vector<std::string>{"brake"});
    EXPECT_FALSE(m.take_queued_defense(0).has_value());
}

TEST(FugitifMatchTest, SamplesPlaceEachPursuerAgainstEachTruck) {
    Round r(true);
    FugitifMatch& m = *r.match;
    r.run(300 + 200);
    // Pursuer 0 put on truck 1's deck, level and facing along the trailer.
    VehicleBody& car = *m.pursuer_bodies()[0];
    const Transform3D deck = m.rigs()[1]->trailer->global_transform().orthonormalized();
    car.set_global_transform(Transform3D(deck.basis, deck.xform(Vector3(0, 1.4f, 0))));
    const auto rows = m.sample_defenses(STEP);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), m.pursuer_bodies().size());
    EXPECT_TRUE(rows[1][0].present);
    EXPECT_FALSE(rows[0][0].present);
    EXPECT_TRUE(rows[0][0].other_deck);
    EXPECT_LT(rows[1][0].position.distance_to(Vector3(0, 1.4f, 0)), 0.05f);
    // It moved far since the last sample: a teleport for both trucks' rows.
    EXPECT_TRUE(rows[0][0].teleport);
    EXPECT_TRUE(rows[1][0].teleport);
    EXPECT_FALSE(rows[0][1].teleport);
}

TEST(FugitifMatchTest, BrakingUnderAHoldThrowsPursuersOff) {
    Round r;
    FugitifMatch& m = *r.match;
    with_first_pursuer_only(m);
    // At full speed a pursuer boards and sits on the deck until the brakes come; from then on it
    // is left without a driver, and the stop and the pull-away after it alone decide where it goes.
    bool sitting = false;
    std::vector<std::string> started;
    m.defense_started.connect([&](int, const std::string& kind) {
        started.push_back(kind);
        sitting = false;
        FugitifMatchProbe::clear_drivers(m);
    });
    int ejected = 0;
    m.truck_ejected.connect([&](int) { ++ejected; });
    bool boarded = false;
    for (int i = 0; i < 125 * 60 && m.phase() != MatchPhase::Finished; ++i) {
        if (!boarded && m.phase() == MatchPhase::Racing && m.elapsed() >= 5.0) boarded = sitting = true;
        if (sitting) set_on_deck(m, 0);
        if (m.max_holds()[0] > 1.0) m.queue_defense(0, "brake");
        r.tree.iteration(STEP);
    }
    ASSERT_EQ(m.phase(), MatchPhase::Finished);
    // The brakes shake it off the deck, so the truck outlasts the round (the same hold left alone
    // captures it 5.4 s after boarding).
    EXPECT_EQ(started, std::vector<std::string>{"brake"});
    EXPECT_EQ(ejected, 1);
    EXPECT_EQ(m.rigs()[0]->ejections, ejected);
    EXPECT_EQ(m.result()["reason"], "time_limit");
    EXPECT_GT(m.elapsed(), 35.0);
    EXPECT_EQ(m.result()["players"][0]["defense"]["accepted"], std::int64_t(started.size()));
    EXPECT_EQ(fugitive_simulator::result_error(envelope(m.result(), 0)), "");
}

TEST(FugitifMatchTest, InvalidPilotBindingsEndTheRoundInterrupted) {
    const std::vector<std::vector<std::string>> cases = {
        {"0123456789abcdef", "0123456789abcdef"},  // the same pilot twice
        {"../escape"},                            // not a pilot id
        {"0123456789abcdef", "fedcba9876543210"},  // two pilots for one truck
    };
    for (const auto& pilots : cases) {
        SceneTree tree;
        Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.duel = pilots.size() == 2 && pilots[0] == pilots[1];
        setup.pilot_ids = pilots;
        made->configure(std::move(setup));
        int finishes = 0;
        made->finished.connect([&](const Record&) { ++finishes; });
        FugitifMatch* m = root->add(std::move(made));
        EXPECT_EQ(finishes, 1) << pilots[0];
        EXPECT_EQ(m->phase(), MatchPhase::Finished);
        EXPECT_EQ(m->result()["status"], "interrupted");
        EXPECT_EQ(m->result()["reason"], "invalid_pilots");
        EXPECT_TRUE(m->rigs().empty());
        EXPECT_TRUE(m->progression_previews().empty());
    }
}

}  // namespace
}  // namespace velkstra::game

