// King matches as data: scripted inputs on every slot with nothing presented, a seeded round
// hashed, and snapshots taken, refused and restored.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/record.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/match/slot_input.hpp"
#include "game/round/king_snapshot.hpp"
#include "game/scene/game_shell.hpp"
#include "support/physics_ways.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The hashes written out below belong to this seed. Another value gives another match and makes
// both of them fail.
constexpr std::uint64_t SEED = 20261231;

// A King match in a headless tree: nothing is presented unless `presented`.
struct Match {
    // Members are destroyed in reverse order, so the directory outlives the tree and the scene in
    // it.
    test_support::TempDir data;
    SceneTree tree;
    // Points into the tree, which owns the scene from the constructor on. It is valid as long as
    // the tree keeps this scene.
    GameShell* scene = nullptr;

    // The order matters: display mode and seed are set while the scene is still outside the tree,
    // and the game starts after the scene has entered it.
    explicit Match(std::uint64_t seed, bool presented = false) {
        auto made = std::make_unique<GameShell>();
        made->run_profile.display = presented ? RunProfile::Display::Window : RunProfile::Display::Headless;
        made->round().set_match_seed(seed);
        scene = static_cast<GameShell*>(tree.set_current_scene_now(std::move(made)));
        const Record profile{{"name", "Testeur"}, {"vehicle", 1}, {"track", 0}, {"participants", 6}};
        // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and
        // can't be used in a constructor. A failed start is reported and the test goes on.
        EXPECT_TRUE(scene->round().start_game(profile, true, false));
    }
    // One iteration with exactly one physics delta per step, so counts are in simulation ticks: 60
    // are one second.
    void step(int count) {
        for (int i = 0; i < count; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    }
    // Covers the whole record, so a difference in any field of the match shows, including those
    // that motion_hash() leaves out.
    std::string hash() const { return records::canonical_sha256(scene->round().to_record()); }
    // The hash of the fields the record had before it carried what a guest shows of the cars and
    // the truck: the simulation's own pin, which nothing of that moves.
    std::string motion_hash() const {
        // Works on a copy, so the erasing below doesn't touch the match. A field added to the
        // record later has to be erased here too, or the pinned motion hash changes without any
        // change in the motion.
        Record r = scene->round().to_record();
        for (const char* key : {"stage", "maneuver", "warning", "cue"}) r["truck"].erase(key);
        // Taken by reference; a copied car would lose its fields while the record kept them.
        for (Record& car : r["cars"])
            for (const char* key : {"reverse_hold", "reverse_engaged", "road_contact", "on_trailer", "recovery_idle", "outside_time",
                                    "draft_boost", "boost_used", "boost_left", "impact", "grid"})
                car.erase(key);
        r.erase("events");
        return records::canonical_sha256(r);
    }
};

// Fills in the drive part alone and leaves the other requests of the input at their defaults.
SlotInput pedal(bool gas, bool brake = false, double steer = 0.0) {
    SlotInput input;
    input.drive.gas = gas;
    input.drive.brake = brake;
    input.drive.steer = steer;
    return input;
}

}  // namespace

TEST(KingMatch, ScriptedInputsDriveEverySlotWithNothingPresented) {
    Match m(SEED);
    ASSERT_EQ(m.scene->presentation, nullptr);
    // Two seconds on idle pedals, then the gas: bots would have driven off the grid at once.
    for (int slot = 0; slot < 6; ++slot)
        m.scene->round().set_input_source(slot, std::make_unique<ScriptedInput>([](std::uint64_t step) { return pedal(step > 120); }));
    const auto cars = m.scene->round().competitors();
    ASSERT_EQ(cars.size(), 6u);
    std::vector<Vector3> grid;
    // Positions are stored by value, since the car pointers show the moved cars once the match has
    // been stepped.
    for (RigidBody3D* car : cars) grid.push_back(car->global_position());
    // The source gets a step number and gives gas above 120, so the cars should still be near
    // their places after this. The half unit of tolerance leaves room for settling on the ground.
    m.step(120);
    for (std::size_t slot = 0; slot < cars.size(); ++slot)
        EXPECT_LT((cars[slot]->global_position() - grid[slot]).length(), 0.5f) << "slot " << slot;
    // Two more seconds, now with the gas down in all six slots.
    m.step(120);
    for (std::size_t slot = 0; slot < cars.size(); ++slot)
        EXPECT_GT(cars[slot]->linear_velocity().length(), 3.0f) << "slot " << slot;
}

// from_record() returns nothing for a record it refuses. Pedals must be true booleans, so 1 is not
// gas, and steering has to be finite, with -1.0 accepted and 1.5 refused. The request counts may
// be missing, but if present they are whole and not negative.
TEST(KingMatch, InputRecordsFromPeersAreCheckedBeforeUse) {
    struct Case {
        Record record;
        bool accepted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {Record{{"gas", true}, {"brake", false}, {"steering", 0.5}, {"boost", 3}}, true},
        {Record{{"gas", true}, {"brake", false}, {"steering", -1.0}}, true},  // no boost: none asked
        {Record{{"gas", 1}, {"brake", false}, {"steering", 0.0}}, false},
        {Record{{"gas", true}, {"brake", false}, {"steering", nan}}, false},
        {Record{{"gas", true}, {"brake", false}, {"steering", 1.5}}, false},
        {Record{{"gas", true}, {"brake", false}, {"steering", 0.0}, {"boost", -1}}, false},
        {Record{{"gas", true}, {"brake", false}, {"steering", 0.0}, {"boost", 2.5}}, false},
        // The other modes' request counts: whole and not negative, like the boost's.
        {Record{{"gas", true}, {"brake", false}, {"steering", 0.0}, {"shield", 1}, {"brake_defense", 2}, {"boost_defense", 3}}, true},
        {Record{{"gas", true}, {"brake", false}, {"steering", 0.0}, {"shield", -1}}, false},
        {Record{{"gas", true}, {"brake", false}, {"steering", 0.0}, {"brake_defense", 0.5}}, false},
        {Record{{"gas", true}, {"brake", false}, {"steering", 0.0}, {"boost_defense", "1"}}, false},
        {Record{{"brake", false}, {"steering", 0.0}}, false},
        {Record::array(), false},
    };
    for (const Case& c : cases) {
        const auto input = SlotInput::from_record(c.record);
        EXPECT_EQ(input.has_value(), c.accepted) << c.record.dump();
        if (input) {
            // Writing an accepted input and reading it back must give an equal input, including
            // the defaults for counts that the record left out.
            EXPECT_EQ(SlotInput::from_record(input->to_record()), input);
        }
    }
}

// Guards replication and refactors: a seeded round must play the same, step for step, whether
// or not anything presents it. A change to the simulation changes this hash on purpose only.
TEST(KingMatch, SeededRoundIsTheSameEveryTimeAndUnderAPresentation) {
    // The third match has the same seed but runs with a window display. The assertion after it
    // makes sure that a presentation really exists, since comparing two headless matches would
    // prove nothing about it.
    Match first(SEED), second(SEED), presented(SEED, true);
    ASSERT_NE(presented.scene->presentation, nullptr);
    first.step(600);
    second.step(600);
    presented.step(600);
    // The comparisons between matches catch chance and any influence of the display. The two
    // written hashes catch a change that alters all three matches alike.
    EXPECT_EQ(first.hash(), second.hash());
    EXPECT_EQ(first.hash(), presented.hash());
    // Compared separately from the full hash to narrow down a failure: if this one holds and the
    // full hash differs, the motion is unchanged and the difference lies in the fields that
    // motion_hash() removes.
    EXPECT_EQ(first.motion_hash(), "c095256670b392874c7afa083515764c6b3cfe80d509c49a27605a4a896b5440");
    EXPECT_EQ(first.hash(), "87e6910e7dec8307ace75567c72d01575afc34d95690a2680b4a57a3c5abb9b6");
}

// The seeded round on either way of stepping the physics (the pin above holds only the fast
// path's bits): at every half second each car sound, in the world, near the road (bots run onto
// its verge) and neither under the ground nor thrown above the deck; the round to its end.
TEST(KingMatch, SeededRoundPlaysSoundlyToItsEndOnEitherPhysics) {
    for (const bool fast_path : {true, false}) {
        // Adds the name of the physics path to failure messages, which would otherwise look the
        // same for both passes of the loop.
        SCOPED_TRACE(test_support::PhysicsWay::name(fast_path));
        // Made before the match, so the choice is in place when the match builds its physics
        // world. The assertion below confirms that the world took it over.
        test_support::PhysicsWay way(fast_path);
        Match m(SEED);
        ASSERT_EQ(m.tree.find_service<PhysicsWorld>()->fast_path(), fast_path);
        const Circuit& road = *m.scene->round().circuit();
        // Seventy seconds of ticks as an upper bound. A round that never finishes ends the loop
        // here and fails the phase check after it instead of running forever.
        const int limit = 70 * SceneTree::PHYSICS_TICKS_PER_SECOND;
        for (int step = 0; step < limit && m.scene->round().match_info().phase != MatchPhase::Finished; ++step) {
            m.step(1);
            // The match advances on all steps, but the cars are measured on every 30th, which is
            // twice a second.
            if (step % 30 != 0) continue;
            for (RigidBody3D* car : m.scene->round().competitors()) {
                // Fatal, because position and height mean nothing for a body whose state is no
                // longer sound.
                ASSERT_TRUE(test_support::physically_sound(*car)) << car->name() << " at step " << step;
                const Vector3 at = car->global_position();
                EXPECT_FALSE(m.scene->round().outside_world(at)) << car->name() << " at step " << step;
                EXPECT_LT(road.nearest(at).gap, road.half_width + 10.0) << car->name() << " at step " << step;
                // Measured from the terrain under the car and not from zero, so the bounds of -0.5
                // and 8 hold on slopes as well.
                const double above = at.y - road.terrain_height(at);
                EXPECT_GT(above, -0.5) << car->name() << " at step " << step;
                EXPECT_LT(above, 8.0) << car->name() << " at step " << step;
            }
        }
        EXPECT_EQ(m.scene->round().match_info().phase, MatchPhase::Finished);
        EXPECT_FALSE(m.scene->round().round_score().finish_reason.empty());
    }
}

TEST(KingMatch, RestoredSnapshotContinuesIdenticallyAndCloseToItsSource) {
    Match source(SEED);
    source.step(300);
    const Record snapshot = source.scene->round().to_record();

    // Two fresh matches take the same snapshot. One is compared with the source at close range,
    // and both with each other over a longer stretch.
    Match a(SEED), b(SEED);
    ASSERT_TRUE(a.scene->round().restore(snapshot).ok);
    ASSERT_TRUE(b.scene->round().restore(snapshot).ok);
    // Restoring and writing out again must give back exactly what went in, before any step is
    // taken.
    EXPECT_EQ(a.scene->round().to_record(), snapshot);
    // Close to the match it came from: the bots' plans and the solver's contacts start afresh,
    // so the two drift apart over seconds, not within a few steps.
    a.step(20);
    source.step(20);
    EXPECT_EQ(a.scene->round().frames(), source.scene->round().frames());
    // The clock has to agree with the source to rounding precision, while the distance and the car
    // positions get a tolerance.
    EXPECT_DOUBLE_EQ(a.scene->round().elapsed(), source.scene->round().elapsed());
    EXPECT_NEAR(a.scene->round().path_distance(), source.scene->round().path_distance(), 0.5);
    const auto restored = a.scene->round().competitors();
    const auto original = source.scene->round().competitors();
    for (std::size_t slot = 0; slot < restored.size(); ++slot)
        EXPECT_LT((restored[slot]->global_position() - original[slot]->global_position()).length(), 1.0f) << slot;
    // Identical to any other match restored from it.
    a.step(100);
    // The first match has already taken 20 steps, so 100 more for it and 120 for this one bring
    // both to the same tick. Without equal counts the hashes could not agree.
    b.step(120);
    EXPECT_EQ(a.hash(), b.hash());
}

// A refused snapshot must name the part that was wrong and leave the running match as it was.
TEST(KingMatch, DamagedSnapshotsAreRefusedAndChangeNothing) {
    Match source(SEED);
    // One second of play makes the snapshot differ from the fresh target in its clock, so a
    // refused snapshot that was partly applied would show up in the comparison with the earlier
    // record.
    source.step(60);
    const Record good = source.scene->round().to_record();
    Match target(SEED);
    const Record before = target.scene->round().to_record();

    // Copies the good snapshot, damages the copy and returns it, so a case starts from a record
    // without the damage of the others.
    const auto with = [&](auto change) {
        Record r = good;
        change(r);
        return r;
    };
    struct Case {
        Record record;
        const char* reason;
    };
    const Case cases[] = {
        {Record::array(), "not_an_object"},
        {with([](Record& r) { r["version"] = 2; }), "version"},
        {with([](Record& r) { r["match"] = "racing"; }), "match"},
        {with([](Record& r) { r["clock"]["steps"] = -4; }), "clock"},
        {with([](Record& r) { r["clock"]["elapsed"] = std::numeric_limits<double>::infinity(); }), "clock"},
        {with([](Record& r) { r["clock"]["countdown"] = -0.5; }), "clock"},
        {with([](Record& r) { r["clock"]["overtime"] = 0; }), "clock"},
        {with([](Record& r) { r["truck"].erase("selene"); }), "truck"},
        {with([](Record& r) { r["truck"]["tractor"][9] = 1e30; }), "truck"},
        {with([](Record& r) { r["cars"][2]["velocity"] = Record::array({0, 0}); }), "cars"},
        {with([](Record& r) { r["cars"][0]["pose"][0] = 7.0; }), "cars"},
        {with([](Record& r) { r["cars"][1]["steering"] = 1.5; }), "cars"},
        {with([](Record& r) { r["rows"][0]["defenses"] = 1.5; }), "rows"},
        {with([](Record& r) { r["rows"][1]["attempts"] = -1; }), "rows"},
        {with([](Record& r) { r["rows"].erase(r["rows"].size() - 1); }), "rows"},
        {with([](Record& r) {
             // Car and row go together, so the two lists still agree with each other and the
             // refusal is about five cars where the match has six.
             r["cars"].erase(r["cars"].size() - 1);
             r["rows"].erase(r["rows"].size() - 1);
             // With one car gone, the remaining grid places could be refused as incomplete under
             // "cars" before the count is looked at. Grid places missing from all cars are
             // accepted that far, whereas the case below that removes a single one is refused.
             for (Record& car : r["cars"]) car.erase("grid");
         }),
         "car_count"},
        // What a guest shows beyond the motion: each field in its bounds, the lists whole.
        {with([](Record& r) { r["cars"][0]["reverse_hold"] = 0.7; }), "cars"},
        {with([](Record& r) { r["cars"][0]["recovery_idle"] = -0.1; }), "cars"},
        {with([](Record& r) { r["cars"][1]["outside_time"] = std::numeric_limits<double>::quiet_NaN(); }), "cars"},
        {with([](Record& r) { r["cars"][1]["draft_boost"] = 1.6; }), "cars"},
        {with([](Record& r) { r["cars"][2]["boost_left"] = 1.2; }), "cars"},
        {with([](Record& r) { r["cars"][2]["on_trailer"] = 1; }), "cars"},
        {with([](Record& r) { r["cars"][0]["impact"] = Record::array({1, 0, 0, 0, 9.0, 0.1}); }), "cars"},
        {with([](Record& r) { r["cars"][0]["impact"] = Record::array({1, 2}); }), "cars"},
        {with([](Record& r) { r["cars"][0]["grid"] = r["cars"][1]["grid"]; }), "cars"},
        {with([](Record& r) { r["cars"][0]["grid"] = 6; }), "cars"},
        {with([](Record& r) { r["cars"][3].erase("grid"); }), "cars"},
        {with([](Record& r) { r["truck"]["stage"] = "panic"; }), "truck"},
        {with([](Record& r) { r["truck"]["maneuver"] = "loop"; }), "truck"},
        {with([](Record& r) { r["truck"]["cue"] = std::string(65, 'A'); }), "truck"},
        {with([](Record& r) { r["truck"]["cue"] = "A\nB"; }), "truck"},
        {with([](Record& r) { r["events"] = Record::object(); }), "events"},
        {with([](Record& r) {
             // Six drivers are numbered 0 to 5, so 6 is the first index past the end.
             r["events"] = Record::array({Record{{"driver", 6}, {"kind", "Roi du plateau"}, {"points", 4.0}, {"time", 1.0}, {"metric", ""}, {"shared", false}}});
         }),
         "events"},
        {with([](Record& r) {
             // The driver is in range here. What differs from the neighbouring cases is the kind,
             // "Roi" in place of "Roi du plateau".
             r["events"] = Record::array({Record{{"driver", 0}, {"kind", "Roi"}, {"points", 4.0}, {"time", 1.0}, {"metric", ""}, {"shared", false}}});
         }),
         "events"},
        {with([](Record& r) {
             Record many = Record::array();
             // The entries are all alike, with driver 0 and the longer kind, so it is their
             // number, 65, that is put to the test.
             for (int i = 0; i < 65; ++i)
                 many.push_back(Record{{"driver", 0}, {"kind", "Roi du plateau"}, {"points", 4.0}, {"time", 1.0}, {"metric", ""}, {"shared", false}});
             r["events"] = many;
         }),
         "events"},
    };
    for (const Case& c : cases) {
        const auto result = target.scene->round().restore(c.record);
        EXPECT_FALSE(result.ok) << c.reason;
        EXPECT_EQ(result.reason, c.reason);
        // The same target serves all cases. Checking after each refusal ties a change to the case
        // that caused it, where one check at the end could not tell them apart.
        EXPECT_EQ(target.scene->round().to_record(), before) << c.reason;
    }
}
