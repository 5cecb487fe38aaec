// A Fugitif round written as a snapshot and restored: two fresh rounds restored from one
// mid-round snapshot go on step for step alike and close to the round it came from; a damaged
// snapshot is refused whole.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/fugitif_snapshot.hpp"
#include "game/scene/fugitif_match_scene.hpp"
#include "game/fugitif/truck_autopilot_support.hpp"
#include "support/physics_ways.hpp"

namespace velkstra::game {
namespace {

// A duel on autopilot in a headless tree.
struct Duel {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    FugitifMatch* match = nullptr;

    Duel() {
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.duel = true;
        setup.session_id = "snapshot-duel";
        made->configure(std::move(setup));
        FugitifMatch* m = made.get();
        autopilot_trucks(*m);
        match = root->add(std::move(made));
    }
    void step(int count) {
        for (int i = 0; i < count; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    }
    std::string hash() const { return records::canonical_sha256(match->to_record()); }
};

// The round's whole state after ten seconds of chase, pinned: a change that moves the simulation
// (a query answered differently, a step reordered) changes it, on purpose only.
TEST(FugitifSnapshot, AnAutopilotDuelIsTheSameEveryTime) {
    Duel first, second;
    ASSERT_TRUE(first.match->setup_error().empty()) << first.match->setup_error();
    first.step(300 + 600);
    second.step(300 + 600);
    ASSERT_EQ(first.match->phase(), MatchPhase::Racing);
    EXPECT_EQ(first.hash(), second.hash());
    EXPECT_EQ(first.hash(), "e068c85ec460beb6c99a30df81c4e9a33f55f283bf6612d860c55c86b304f95f");
}

// The seeded duel on either way of stepping the physics (the pin above holds only the fast path's
// bits): at every half second every truck, trailer and pursuer sound, on the course (the docks'
// yard, which the autopilot may cut across) and on its ground; the duel to its end.
TEST(FugitifSnapshot, AnAutopilotDuelPlaysSoundlyToItsEndOnEitherPhysics) {
    for (const bool fast_path : {true, false}) {
        SCOPED_TRACE(test_support::PhysicsWay::name(fast_path));
        test_support::PhysicsWay way(fast_path);
        Duel duel;
        ASSERT_TRUE(duel.match->setup_error().empty()) << duel.match->setup_error();
        ASSERT_EQ(duel.tree.find_service<PhysicsWorld>()->fast_path(), fast_path);
        const Circuit& course = *duel.match->circuit();
        const int limit = (5 + 3 + 125) * SceneTree::PHYSICS_TICKS_PER_SECOND;
        for (int step = 0; step < limit && duel.match->phase() != MatchPhase::Finished; ++step) {
            duel.step(1);
            if (step % 30 != 0) continue;
            for (RigidBody3D* body : duel.match->all_bodies()) {
                ASSERT_TRUE(test_support::physically_sound(*body)) << body->name() << " at step " << step;
                const Vector3 at = body->global_position();
                EXPECT_TRUE(course.inside_bounds(at)) << body->name() << " at step " << step;
                const double above = at.y - course.terrain_height(at);
                EXPECT_GT(above, -0.5) << body->name() << " at step " << step;
                EXPECT_LT(above, 4.0) << body->name() << " at step " << step;
            }
        }
        ASSERT_EQ(duel.match->phase(), MatchPhase::Finished);
        EXPECT_FALSE(duel.match->result().value("reason", std::string()).empty());
    }
}

TEST(FugitifSnapshot, ARestoredRoundGoesOnAsAnyOtherRestoredFromIt) {
    Duel source;
    ASSERT_TRUE(source.match->setup_error().empty()) << source.match->setup_error();
    source.step(300 + 240);  // the countdown, then four seconds: the pursuers are loose
    ASSERT_EQ(source.match->phase(), MatchPhase::Racing);
    const Record snapshot = source.match->to_record();

    Duel a, b;
    const Result<bool> restored = a.match->restore(snapshot);
    ASSERT_TRUE(restored.ok()) << restored.reason();
    ASSERT_TRUE(b.match->restore(snapshot).ok());
    EXPECT_EQ(a.match->to_record(), snapshot);
    EXPECT_FALSE(a.match->pursuer_bodies()[0]->is_freeze_enabled()) << "a racing snapshot thaws the pursuers";

    // Close to its source for a short while: the pursuers' plans start afresh.
    a.step(20);
    source.step(20);
    EXPECT_EQ(a.match->frame(), source.match->frame());
    EXPECT_DOUBLE_EQ(a.match->elapsed(), source.match->elapsed());
    for (std::size_t slot = 0; slot < 2; ++slot)
        EXPECT_LT(a.match->rigs()[slot]->tractor->global_position().distance_to(source.match->rigs()[slot]->tractor->global_position()),
                  0.5f)
            << "truck " << slot;
    // Step for step the same as the other restored round.
    a.step(100);
    b.step(120);
    EXPECT_EQ(a.hash(), b.hash());
}

TEST(FugitifSnapshot, ADamagedSnapshotIsRefusedAndChangesNothing) {
    Duel source;
    source.step(300 + 60);
    const Record good = source.match->to_record();
    Duel target;
    const Record before = target.match->to_record();

    struct Case {
        const char* what;
        std::function<void(Record&)> change;
        const char* reason;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"not an object", [](Record& r) { r = Record::array(); }, "not_an_object"},
        {"version", [](Record& r) { r["version"] = 2; }, "version"},
        {"idle phase", [](Record& r) { r["phase"] = "idle"; }, "clock"},
        {"elapsed past the limit", [](Record& r) { r["elapsed"] = 1.0e6; }, "clock"},
        {"scaled pose", [](Record& r) { r["rigs"][0]["tractor"]["pose"][0] = 3.0; }, "rigs"},
        {"endless speed", [inf](Record& r) { r["rigs"][1]["trailer"]["velocity"][2] = inf; }, "rigs"},
        {"alive with a reason", [](Record& r) { r["rigs"][0]["reason"] = "captured"; }, "rigs"},
        {"unknown reason", [](Record& r) { r["rigs"][0]["alive"] = false; r["rigs"][0]["reason"] = "bored"; }, "rigs"},
        {"gauge overfull", [](Record& r) { r["rigs"][0]["resources"]["energy"] = 500.0; }, "rigs"},
        {"hold per pursuer", [](Record& r) { r["rigs"][1]["holds"].erase(0); }, "rigs"},
        {"negative hold", [](Record& r) { r["rigs"][1]["holds"][0][0] = -1.0; }, "rigs"},
        {"distance", [](Record& r) { r["rigs"][0]["distance"]["total"] = -3.0; }, "rigs"},
        {"furthest behind the cursor", [](Record& r) {
             Record& d = r["rigs"][0]["distance"];
             d["furthest"] = d["cursor"].get<double>() - 1.0;
         }, "rigs"},
        {"control as a flag", [](Record& r) { r["rigs"][1]["control"] = true; }, "rigs"},
        {"hold flag as text", [](Record& r) { r["rigs"][0]["holds"][0][2] = "yes"; }, "rigs"},
        {"ejections as a fraction", [](Record& r) { r["rigs"][0]["ejections"] = 0.5; }, "rigs"},
        {"lock past its range", [](Record& r) { r["pursuers"][0]["lock"] = 1.0e5; }, "pursuers"},
        {"pursuer without a body", [](Record& r) { r["pursuers"][0].erase("body"); }, "pursuers"},
        {"frame as a fraction", [](Record& r) { r["frame"] = 10.5; }, "clock"},
        {"third truck", [](Record& r) { r["rigs"].push_back(r["rigs"][0]); }, "rigs"},
        {"target beyond the trucks", [](Record& r) { r["pursuers"][0]["target"] = 2; }, "pursuers"},
        {"one pursuer fewer", [](Record& r) {
             r["pursuers"].erase(0);
             for (Record& rig : r["rigs"]) rig["holds"].erase(0);
         }, "pursuer_count"},
        {"finished", [](Record& r) { r["phase"] = "finished"; }, "finished"},
    };
    for (const Case& c : cases) {
        Record bad = good;
        c.change(bad);
        const Result<bool> result = target.match->restore(bad);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.reason(), c.reason) << c.what;
        EXPECT_EQ(target.match->to_record(), before) << c.what;
    }
}

}  // namespace
}  // namespace velkstra::game
