// What a Fugitif round shares with the King round around its simulation: the round recorder,
// which follows the round and may hold a solo countdown while the player is asked for the
// permission to film, and the surface effects, which throw dust and lay tyre marks under the
// pursuers and the trucks while the race runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/native_recorder.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "engine/core/translation.hpp"
#include "game/diagnostics/round_recorder.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "tests/game/fugitif/fugitif_match_probe.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"
#include "game/world_view/surface_effects.hpp"
#include "support/temp_dir.hpp"
#include "game/fugitif/truck_autopilot_support.hpp"
#include "game/world_view/drawn_world.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = SceneTree::PHYSICS_DELTA;

// A recorder plugin that grants or refuses when the test says so; it keeps the calls it gets.
struct Plugin : NativeRecorder {
    std::string state = "idle";
    std::vector<std::string> calls;
    bool has_method(std::string_view) const override { return true; }
    bool isSupported() override { return true; }
    std::string getState() override { return records::to_json(Record{{"state", state}, {"seconds", 0}, {"audio", true}}); }
    void startRecording(const std::string& name) override {
        calls.push_back("start " + name);
        state = "requesting";
    }
    void stopRecording() override {
        calls.push_back("stop");
        state = state == "requesting" ? "idle" : (state == "idle" ? "idle" : "finalizing");
    }
    void setPaused(bool paused) override {
        calls.push_back(paused ? "pause" : "resume");
        state = paused ? "paused" : "recording";
    }
};

struct Round {
    test_support::TempDir dir;
    SceneTree tree;
    FugitifMatch* match = nullptr;
    FugitifPresentation* view = nullptr;
    std::shared_ptr<Plugin> plugin = std::make_shared<Plugin>();

    explicit Round(bool render, int track = 0) {
        translation::set_locale("fr");
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        if (render) setup.course_looks = std::make_shared<DrawnWorld>();
        setup.track_id = track;
        setup.session_id = "services-round";
        made->configure(std::move(setup));
        steady_trucks(*made, DriveInput{true, false, 0.0});
        match = tree.root()->add(std::move(made));
        auto v = std::make_unique<FugitifPresentation>(*match);
        v->player_drives = false;
        v->uses_pilot_file = false;
        v->recorder_backend = plugin;
        view = match->add(std::move(v));
    }
    void run(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds / STEP + 0.5); i < n; ++i) tree.iteration(STEP);
    }
    bool has_call(const std::string& call) const {
        return std::find(plugin->calls.begin(), plugin->calls.end(), call) != plugin->calls.end();
    }
};

TEST(FugitifRoundRecorder, AWaitedPermissionHoldsASoloCountdownOnlyThenItResumesFromThreeSeconds) {
    struct Case {
        bool network;
        bool held;
        const char* what;
    };
    for (const Case& c : {Case{false, true, "solo"}, Case{true, false, "over a link"}}) {
        Round r(false);
        ASSERT_NE(r.view->recorder, nullptr);
        r.match->set_network(c.network);
        r.run(1.0);
        const double before = r.match->countdown();
        ASSERT_GT(before, 3.5);
        r.view->recorder->toggle_recording();
        EXPECT_TRUE(r.has_call("start manche_01")) << c.what;
        r.run(2.0);
        if (!c.held) {
            EXPECT_LT(r.match->countdown(), before - 1.9) << c.what << ": a network match never waits";
            continue;
        }
        EXPECT_DOUBLE_EQ(r.match->countdown(), before) << c.what << ": the countdown waits for the answer";
        // Granted once the countdown would have ended: it starts again from 3 s, not from 0.
        FugitifMatchProbe::countdown(*r.match) = 0.5;
        r.plugin->state = "recording";
        r.run(STEP);
        EXPECT_FALSE(r.view->recorder->requesting);
        EXPECT_GE(r.match->countdown(), 3.0 - 2 * STEP) << c.what;
        EXPECT_EQ(r.match->phase(), MatchPhase::Countdown);
    }
}

TEST(FugitifRoundRecorder, FollowsThePauseTheFocusTheRoundsEndAndTheLeave) {
    Round r(false);
    RoundRecorder& rec = *r.view->recorder;
    rec.toggle_recording();
    r.plugin->state = "recording";
    r.run(6.0);
    ASSERT_EQ(r.match->phase(), MatchPhase::Racing);
    r.match->set_paused(true);
    EXPECT_TRUE(r.has_call("pause")) << "the video pauses with the game";
    r.match->set_paused(false);
    EXPECT_TRUE(r.has_call("resume"));

    // Losing the focus while the permission dialog is up neither pauses nor stops.
    r.plugin->calls.clear();
    r.plugin->state = "idle";
    r.run(STEP);
    rec.toggle_recording();
    r.view->focus_lost();
    EXPECT_FALSE(r.match->paused());
    EXPECT_TRUE(rec.requesting);
    // Losing it while recording pauses the round and stops the video.
    r.plugin->state = "recording";
    r.run(STEP);
    r.view->focus_lost();
    EXPECT_TRUE(r.match->paused());
    EXPECT_TRUE(r.has_call("stop"));
    r.match->set_paused(false);

    // The round's end lets a recording run on for its tail.
    r.plugin->state = "recording";
    r.run(STEP);
    r.match->abort("left", 0);
    EXPECT_TRUE(rec.tail_pending()) << "the result is filmed for 2 s more";

    // Leaving the tree stops whatever runs.
    r.plugin->calls.clear();
    r.tree.root()->remove_child(r.match);
    EXPECT_TRUE(r.has_call("stop"));
}

TEST(FugitifSurfaceEffects, DustAndMarksFollowTheRaceUnderTrucksAndPursuers) {
    // The quarry is earth everywhere: every wheel on the ground throws dust.
    Round r(true, 1);
    DrawnSurfaceEffects* fx = r.view->effects;
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(fx->built());
    const TruckRig& rig = *r.match->rigs().at(0);
    for (const RigidBody3D* body : {static_cast<const RigidBody3D*>(rig.tractor), static_cast<const RigidBody3D*>(rig.trailer),
                                    static_cast<const RigidBody3D*>(r.match->pursuer_bodies().at(0))})
        EXPECT_NE(fx->spray_of(body->instance_id()), nullptr) << body->name() << " has its dust";
    r.run(1.0);
    EXPECT_TRUE(fx->paused()) << "held through the countdown";
    EXPECT_EQ(fx->mark_count(), 0);
    r.run(6.0);
    ASSERT_EQ(r.match->phase(), MatchPhase::Racing);
    EXPECT_FALSE(fx->paused());
    EXPECT_GT(fx->mark_count(), 0) << "the truck pulling away marks the earth";
    r.match->set_paused(true);
    r.run(STEP);
    EXPECT_TRUE(fx->paused()) << "a pause holds the dust";
    const int marks = fx->mark_count();
    r.run(0.5);
    EXPECT_EQ(fx->mark_count(), marks);
    r.match->set_paused(false);
    r.match->abort("left", 0);
    r.run(STEP);
    EXPECT_FALSE(fx->spray_of(rig.tractor->instance_id())->is_emitting()) << "no dust once the round is over";
}

// The effects are the view's: a round nobody watches (a server, a headless host) has none, and
// a view brings them whatever its course was built with.
TEST(FugitifSurfaceEffects, TheViewBringsThemAndABareRoundHasNone) {
    SceneTree tree;
    auto made = std::make_unique<FugitifMatch>();
    FugitifSetup setup;
    setup.session_id = "services-bare";
    made->configure(std::move(setup));
    FugitifMatch* bare = tree.root()->add(std::move(made));
    for (int i = 0; i < static_cast<int>(7.0 / STEP); ++i) tree.iteration(STEP);
    EXPECT_EQ(bare->find_child("SurfaceEffects", true), nullptr);

    Round r(false);
    ASSERT_NE(r.view->effects, nullptr);
    r.run(7.0);
    EXPECT_EQ(r.view->find_child("SurfaceEffects", true), r.view->effects);
}

}  // namespace
}  // namespace velkstra::game
