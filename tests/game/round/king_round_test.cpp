// Scenario tests of the King round on the real main scene, stepped headless with a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "game/round/king_round_probe.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/dressing/bot_names.hpp"
#include "game/progression/profiles.hpp"
#include "game/core/settings_writer.hpp"
#include "game/presentation/king_presentation.hpp"
#include "game/match/grid.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/world_view/surface_effects.hpp"
#include "shell_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;
using velkstra::test_support::ShellFixture;

namespace {

// The fixture advances in fixed physics steps, so n times this constant is n simulated seconds.
constexpr int STEPS_PER_SECOND = SceneTree::PHYSICS_TICKS_PER_SECOND;

// A directory that was never created counts as empty. Existence is tested first because is_empty
// throws on a missing path.
bool dir_empty(const std::filesystem::path& dir) {
    return !std::filesystem::exists(dir) || std::filesystem::is_empty(dir);
}

// A registered pilot whose ledger receives the round records.
std::string make_pilot(ShellFixture& r) {
    const std::string id = profiles::create("Testeur");
    // This has to be a non-fatal check: the ASSERT macros return without a value, which does not
    // compile in a function that returns a string.
    EXPECT_FALSE(id.empty());
    r.scene->progression_profile_id = id;
    return id;
}

}  // namespace

TEST(KingRound, DiagnosticRunPrintsOneLineAtStep1080AndSavesNothing) {
    ShellFixture r({"--diagnostic"});
    ASSERT_TRUE(r.scene->round().diagnostic());
    EXPECT_EQ(r.scene->round().match_info().phase, MatchPhase::Racing);  // no countdown
    EXPECT_EQ(r.scene->round().competitors().size(), 6u);
    EXPECT_EQ(r.scene->round().active_profile()["name"], "Diagnostic");
    EXPECT_EQ(r.scene->round().selected_vehicle(), 1);
    const double start = r.scene->round().path_distance();
    // One step short of the status line, so silence here and one line after the next five steps
    // pin the printing to step 1080. The frame count then stays at 1080, although 1084 steps were
    // asked for.
    r.step(1079);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_GT(r.scene->round().path_distance(), start + 100.0);  // the truck moves
    r.step(5);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_TRUE(r.tree.quit_requested());
    EXPECT_EQ(r.scene->round().frames(), game::GameShell::DIAGNOSTIC_FRAME);
    const Record line = Record::parse(r.lines[0]);
    std::vector<std::string> keys;
    for (const auto& [key, value] : line.items()) keys.push_back(key);
    // The whole key list is compared, so an added or a missing field fails the test as surely as a
    // renamed one.
    EXPECT_EQ(keys, (std::vector<std::string>{"car_position", "hold", "on_deck", "scene_runs", "speed"}));
    EXPECT_EQ(r.lines[0].find(' '), std::string::npos);
    // Nothing of the pilot's was read or written: no registry, no pilot file, no ledger.
    EXPECT_TRUE(dir_empty(r.data.path()));
    // Nobody sees this run: nothing that only shows or sounds was built for it.
    EXPECT_EQ(r.scene->effects, nullptr);
    EXPECT_EQ(r.scene->find_child("SurfaceEffects", true), nullptr);
    EXPECT_EQ(r.scene->find_child("GameAudio", true), nullptr);
    // Comparing with an optional that holds false tells a recorded false from no value at all.
    EXPECT_EQ(r.scene->observed_render_enabled(), std::optional<bool>(false));
}

// A diagnostic round that closes before its 1080th racing step has no status line to give: it
// prints none and quits with a failure instead of waiting forever.
TEST(KingRound, DiagnosticRoundThatEndsEarlyQuitsWithAFailureAndNoLine) {
    ShellFixture r({"--diagnostic"});
    r.pin_on_deck(r.scene->round().car());  // a 5 s hold wins the round long before step 1080
    r.step(1200);
    EXPECT_TRUE(r.tree.quit_requested());
    EXPECT_EQ(r.tree.exit_code(), 3);
    // A count below the limit shows that the early end of the round caused the exit, not the
    // arrival of the status step.
    EXPECT_LT(r.scene->round().frames(), game::GameShell::DIAGNOSTIC_FRAME);
    EXPECT_TRUE(r.lines.empty());
}

TEST(KingRound, CountdownLetsTheTruckLeadForItsLastThreeSeconds) {
    ShellFixture r;
    // With false as second argument the round opens with its countdown; true starts it racing at
    // once. The third argument says whether the profile is saved as the pilot's choice.
    ASSERT_TRUE(r.scene->round().start_game(ShellFixture::profile(6), false, false));
    auto& s = *r.scene;
    EXPECT_EQ(s.round().match_info().phase, MatchPhase::Countdown);
    EXPECT_TRUE(s.round().car()->is_freeze_enabled());
    const double speed = s.round().truck_director().speed;
    EXPECT_DOUBLE_EQ(speed, 13.0);
    int still = 0, moving = 0;
    for (int i = 0; i < 5 * STEPS_PER_SECOND; ++i) {
        const double before = s.round().path_distance();
        // Read before the step is taken, because the last of these steps is the one that turns the
        // phase to Racing.
        EXPECT_EQ(s.round().match_info().phase, MatchPhase::Countdown) << i;
        r.step(1);
        (s.round().path_distance() > before ? moving : still) += 1;
        // A step that moved the truck backwards would be counted as still. Asking for exactly 0
        // until the first forward move rules that out.
        if (moving == 0) {
            EXPECT_DOUBLE_EQ(s.round().path_distance(), 0.0);
        }
    }
    // Still for the first 2 s, then driving for the last 3 s of the countdown.
    EXPECT_EQ(still, 2 * STEPS_PER_SECOND);
    EXPECT_EQ(moving, 3 * STEPS_PER_SECOND);
    EXPECT_EQ(s.round().match_info().phase, MatchPhase::Racing);
    EXPECT_FALSE(s.round().car()->is_freeze_enabled());
    // Three seconds at the starting speed of 13 would cover 39 m. The bound of 30 m leaves room
    // for the truck to change its speed on the way.
    EXPECT_GT(s.round().path_distance(), 3.0 * 10.0);
    EXPECT_NEAR(s.round().countdown_lead_remaining(), 0.0, 1e-9);
    EXPECT_EQ(s.round().frames(), 0u);  // countdown steps are not racing steps
}

TEST(KingRound, SoloRoundEndsByTimeoutWithBotsParked) {
    ShellFixture r;
    ASSERT_TRUE(r.scene->round().start_game(ShellFixture::profile(1), true, false));
    auto& s = *r.scene;
    ASSERT_EQ(s.round().competitors().size(), 1u);
    // A bot that takes no part still has a body. Frozen, hidden, on no collision layer and 30 m
    // down, it can neither be seen nor get in the way of the only competitor.
    for (const game::KingBot* bot : s.round().opponents()) {
        EXPECT_TRUE(bot->body->is_freeze_enabled());
        EXPECT_FALSE(bot->body->is_visible());
        EXPECT_EQ(bot->body->collision_layer(), 0u);
        EXPECT_NEAR(bot->body->global_position().y, -30.0f, 1e-3);
    }
    // The limit is one second longer than the 60 s round, so the wait cannot give up before the
    // timeout is due.
    ASSERT_TRUE(r.step_until([&] { return s.round().match_info().phase == MatchPhase::Finished; }, 61 * STEPS_PER_SECOND));
    EXPECT_EQ(s.round().round_score().finish_reason, "timeout");
    EXPECT_NEAR(s.round().round_score().time, 60.0, 1e-6);  // the last step is shortened to end on time
    EXPECT_TRUE(s.round().match_info().round_winners.empty());
}

TEST(KingRound, FiveSecondHoldWinsAndIsRecordedOnce) {
    ShellFixture r;
    auto& s = *r.scene;
    const std::string pilot = make_pilot(r);
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(2), true, false));
    r.pin_on_deck(s.round().car());
    std::uint64_t last_presented = 0;
    int results = 0;
    // Keeps the frame of the latest driving presentation. A round that closes on frame 300, for
    // instance, must leave 299 here, since its closing step emits the result signal instead.
    s.round().driving_presented.connect([&](bool) { last_presented = s.round().frames(); });
    s.round().result_presented.connect([&] { ++results; });
    ASSERT_TRUE(r.step_until([&] { return s.round().match_info().phase == MatchPhase::Finished; }, 10 * STEPS_PER_SECOND));
    EXPECT_EQ(s.round().round_score().finish_reason, "hold");
    // The step that closes the round presents the result, not the driving.
    EXPECT_EQ(last_presented + 1, s.round().frames());
    EXPECT_EQ(results, 1);
    EXPECT_EQ(s.round().match_info().round_winners, (std::vector<int>{0}));
    // The tolerance is far smaller than one step, so the hold must stop at the winning 5 s and not
    // run over by a part of a step.
    EXPECT_NEAR(s.round().round_score().drivers[0].hold, 5.0, 1e-6);
    EXPECT_EQ(s.round().match_info().victories[0], 1);
    // The error field carries the status, with ok for success. The default makes a missing report
    // read as an empty string, which fails the comparison instead of throwing.
    EXPECT_EQ(s.last_progression_report.value("error", std::string()), "ok");
    // A finished round does not advance any more: it closes exactly once.
    const double time = s.round().round_score().time;
    r.step(30);
    EXPECT_DOUBLE_EQ(s.round().round_score().time, time);
}

TEST(KingRound, CarOnTheDeckAtTimeoutSendsTheRoundToOvertime) {
    ShellFixture r;
    auto& s = *r.scene;
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(1), true, false));
    // The pin is set up switched off, so it gives the car no deck time for the first 57 s.
    // Switched on then, it yields about 3 s of hold when the regular 60 s run out and about 4 s at
    // 61 s, so the round can end neither by a hold nor by the timeout.
    r.pinned = false;
    r.pin_on_deck(s.round().car());
    r.step(57 * STEPS_PER_SECOND);
    r.pinned = true;
    r.step(4 * STEPS_PER_SECOND);  // 61 s: past the regular time, hold still below 5 s
    EXPECT_TRUE(s.round().round_score().overtime);
    EXPECT_EQ(s.round().match_info().phase, MatchPhase::Racing);
    r.pinned = false;
    // The offset is in the trailer's own frame, so the car lands 8 m to its side wherever the
    // truck has got to. The pin must be off by now, or it would bring the car back to the deck.
    s.round().car()->set_global_position(s.round().trailer_transform().xform(Vector3(8.0f, 1.0f, 0.0f)));
    ASSERT_TRUE(r.step_until([&] { return s.round().match_info().phase == MatchPhase::Finished; }, 5 * STEPS_PER_SECOND));
    EXPECT_EQ(s.round().round_score().finish_reason, "overtime_fall");
}

TEST(KingRound, ThreeRoundMatchCrownsItsChampionThenNextRoundStartsANewMatch) {
    ShellFixture r;
    auto& s = *r.scene;
    const std::string pilot = make_pilot(r);
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(1), true, false));
    r.pin_on_deck(s.round().car());
    // The id belongs to the match and not to the round: it must stay the same through all three
    // rounds and change only when a new match begins.
    const std::string first_id = s.round().progression_match_id();
    for (int round = 1; round <= 3; ++round) {
        // Round 2 is played with no pilot to credit: its results must not show round 1's report.
        s.progression_profile_id = round == 2 ? std::string() : pilot;
        // Rounds 2 and 3 open with a 5 s countdown before the 5 s hold can build up, hence a limit
        // well above 10 s.
        ASSERT_TRUE(r.step_until([&] { return s.round().match_info().phase == MatchPhase::Finished; }, 20 * STEPS_PER_SECOND)) << round;
        EXPECT_EQ(s.round().match_info().round_number, round);
        EXPECT_EQ(s.round().match_info().is_complete(), round == 3);
        EXPECT_EQ(s.last_progression_report.value("error", std::string()), round == 2 ? "" : "ok") << round;
        if (round < 3) {
            s.round().next_round();
            EXPECT_EQ(s.round().match_info().phase, MatchPhase::Countdown);
            EXPECT_DOUBLE_EQ(s.round().countdown(), game::KingRound::COUNTDOWN_SECONDS);
            EXPECT_EQ(s.round().progression_match_id(), first_id);
        }
    }
    EXPECT_EQ(s.round().match_info().champions, (std::vector<int>{0}));
    // The same call that led to rounds 2 and 3 starts over here, because the match is complete:
    // the round number returns to 1 and a fresh id is drawn.
    s.round().next_round();
    EXPECT_EQ(s.round().match_info().round_number, 1);
    EXPECT_EQ(s.round().match_info().phase, MatchPhase::Countdown);
    EXPECT_FALSE(s.round().match_info().is_complete());
    EXPECT_NE(s.round().progression_match_id(), first_id);
    EXPECT_EQ(s.round().progression_match_id().size(), 24u);
}

TEST(KingRound, AbandonRecordsOnlyWhileRacing) {
    {
        ShellFixture r;
        auto& s = *r.scene;
        make_pilot(r);
        ASSERT_TRUE(s.round().start_game(ShellFixture::profile(2), false, false));
        r.step(2 * STEPS_PER_SECOND);  // still in the countdown
        s.round().quit_match();
        EXPECT_TRUE(s.last_progression_report.empty());
        EXPECT_EQ(s.round().match_info().phase, MatchPhase::Idle);
    }
    ShellFixture r;
    auto& s = *r.scene;
    make_pilot(r);
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(2), true, false));
    // Well inside the 60 s limit and started without a countdown, so the match is quit in the
    // Racing phase, the one in which leaving produces a record.
    r.step(20 * STEPS_PER_SECOND);
    s.round().quit_match();
    EXPECT_FALSE(s.last_progression_report.empty());
    EXPECT_EQ(s.round().match_info().phase, MatchPhase::Idle);
    EXPECT_TRUE(s.round().menu_open());
    EXPECT_FALSE(s.round().session_started());
    EXPECT_DOUBLE_EQ(s.round().hold_time(), 0.0);
    // The abandoned match no longer advances.
    const double t = s.round().round_score().time;
    r.step(30);
    EXPECT_DOUBLE_EQ(s.round().round_score().time, t);
}

TEST(KingRound, ShortcutsAlternateByRound) {
    struct Case {
        int track;
        int round;
        bool forest;
        bool selene;
    };
    // Track 5 opens its forest branch in odd rounds: true, false, true for rounds 1, 2 and 3.
    // Track 3 opens the selene branch in even rounds: false, true, true for rounds 1, 2 and 4.
    // Track 0 has neither.
    const Case cases[] = {{5, 1, true, false}, {5, 2, false, false}, {5, 3, true, false},
                          {3, 1, false, false}, {3, 2, false, true}, {3, 4, false, true},
                          {0, 1, false, false}};
    for (const Case& c : cases) {
        ShellFixture r;
        auto& s = *r.scene;
        ASSERT_TRUE(s.round().start_game(ShellFixture::profile(2, c.track), true, false));
        // Written through the probe to avoid playing the earlier rounds. The branches are settled
        // at the start of a round, so reset_round has to follow before they are read.
        KingRoundProbe::match(s.round()).round_number = c.round;
        s.round().reset_round();
        EXPECT_EQ(s.round().forest_branch(), c.forest) << "track " << c.track << " round " << c.round;
        EXPECT_EQ(s.round().selene_branch(), c.selene) << "track " << c.track << " round " << c.round;
    }
}

TEST(KingRound, FromRoundTwoTheLeaderStartsFurthestBack) {
    ShellFixture r;
    auto& s = *r.scene;
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(3), true, false));
    KingRoundProbe::match(s.round()).round_number = 2;
    // Indexed by slot: slot 0 leads with 20 points and one victory, slot 2 follows with 4.5 and
    // slot 1 has none.
    KingRoundProbe::match(s.round()).scores = {20.0, 0.0, 4.5};
    KingRoundProbe::match(s.round()).victories = {1, 0, 0};
    // Far from the grid, as cars are at the end of a round, so no position needs moving back.
    for (RigidBody3D* body : s.round().competitors()) body->set_global_position(body->global_position() + Vector3(0, 0, 40));
    s.round().reset_round();
    // Each entry is the grid position of that slot, not the slot at that position. Slot 0 leads
    // and gets position 2 at the back, slot 1 with no points gets position 0, and slot 2 gets
    // position 1.
    EXPECT_EQ(s.round().grid_order(), (std::vector<int>{2, 0, 1}));
    // Each car stands on its own grid position, the truck's station being 0.
    const auto cars = s.round().competitors();
    for (std::size_t slot = 0; slot < cars.size(); ++slot) {
        const Transform3D pose = s.round().grid_pose(s.round().grid_order()[slot], s.round().path_distance());
        EXPECT_LT(cars[slot]->global_position().distance_to(pose.origin), 0.05f) << slot;
    }
}

TEST(KingRound, CarThatLeftTheWorldIsPutBackOnTheRoad) {
    ShellFixture r;
    auto& s = *r.scene;
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(1), true, false));
    r.step(STEPS_PER_SECOND);
    // Taken while the car is still on the road, as the reference for where it should come back.
    // value() throws if the car has no station, which ends the test here.
    const double station = s.round().road_station(*s.round().car()).value();
    // Two ways to be lost: sunk under the world near its centre, and at a normal height but far
    // outside its bounds.
    for (const Vector3& lost : {Vector3(0, -12, 0), Vector3(5000, 3, 5000)}) {
        s.round().car()->set_global_position(lost);
        r.step(1);
        const Vector3 back = s.round().car()->global_position();
        EXPECT_GT(back.y, -5.0f);
        EXPECT_FALSE(s.round().outside_world(back));
        const auto p = s.round().circuit()->nearest(back);
        EXPECT_LE(p.gap, s.round().circuit()->half_width + 0.1);
        // Behind the last station it drove on, within the 30 candidates' reach.
        const double behind = std::fmod(station - p.distance + s.round().circuit()->length, s.round().circuit()->length);
        EXPECT_GT(behind, 1.0);
        EXPECT_LT(behind, 45.0);
    }
}

TEST(KingRound, CompetitionSeedReproducesEveryDecision) {
    // The bot list includes 10, the model that TitanStartsNothing sees refused for a player, so
    // the check on the bots' models at the end has something to catch.
    const Record challenge = {{"preset", {{"seed", 424242}, {"mode", "king"}, {"vehicle", 7},
                                          {"bot_vehicles", {3, 10, 4, 5, 6}}}}};
    auto run = [&](ShellFixture& r) {
        // The ticket has to be in place before start_game, which takes the seed and the vehicles
        // from its preset.
        r.scene->round().set_weekly_ticket(challenge);
        Record profile = ShellFixture::profile(6);
        profile["vehicle"] = 7;
        EXPECT_TRUE(r.scene->round().start_game(profile, true, false));
        r.step(15 * STEPS_PER_SECOND);
    };
    ShellFixture a, b;
    run(a);
    run(b);
    EXPECT_EQ(a.scene->round().competition_seed(), 424242u);
    // On the first round nobody leads yet, so each of the six seats keeps the grid position of its
    // own number.
    EXPECT_EQ(a.scene->round().grid_order(), game::grid::identity(6));
    const auto& da = a.scene->round().truck_director();
    const auto& db = b.scene->round().truck_director();
    // The two runs share nothing but the seed and the profile. A decision drawn from any other
    // source during the 15 s would show as a difference in the truck's choices, its distance or
    // the bots' places.
    EXPECT_EQ(da.history, db.history);
    EXPECT_EQ(da.maneuver, db.maneuver);
    EXPECT_DOUBLE_EQ(da.lane, db.lane);
    EXPECT_DOUBLE_EQ(da.speed, db.speed);
    EXPECT_DOUBLE_EQ(da.tempo, db.tempo);
    EXPECT_DOUBLE_EQ(a.scene->round().path_distance(), b.scene->round().path_distance());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a.scene->round().opponents()[i]->personality, b.scene->round().opponents()[i]->personality) << i;
        EXPECT_EQ(a.scene->round().opponents()[i]->body->global_position(), b.scene->round().opponents()[i]->body->global_position()) << i;
        const int model = game::vehicle_metas::integer(a.scene->round().opponents()[i]->body->meta(), game::vehicle_metas::MODEL, -1);
        EXPECT_NE(model, game::vehicle_catalog::TITAN) << i;  // never on a King grid
    }
    EXPECT_EQ(a.scene->round().selected_vehicle(), 7);  // the preset's vehicle stands
}

TEST(KingRound, OnlySoundSeedsCount) {
    struct Case {
        Record seed;
        std::uint64_t expected;
    };
    // A seed must be a finite positive number and is cut to a whole one, so 7.9 counts as 7. Zero,
    // negative, oversized, infinite or NaN values, text and booleans all give 0, which means no
    // seed. The last case is 2 to the power 53, the end of the range in which a double holds every
    // whole number exactly.
    const Case cases[] = {{Record(7), 7u},
                          {Record(7.9), 7u},
                          {Record(0), 0u},
                          {Record(-5), 0u},
                          {Record(1e300), 0u},
                          {Record(std::numeric_limits<double>::infinity()), 0u},
                          {Record(std::nan("")), 0u},
                          {Record("12"), 0u},
                          {Record(true), 0u},
                          {Record(9007199254740992.0), 9007199254740992u}};
    ShellFixture r;
    // Each ticket replaces the one before, so the order of the cases matters: the largest seed
    // comes last and is still in force for the match started after the loop.
    for (const Case& c : cases) {
        r.scene->round().set_weekly_ticket(Record{{"preset", {{"seed", c.seed}, {"mode", "king"}}}});
        EXPECT_EQ(r.scene->round().competition_seed(), c.expected) << c.seed.dump();
    }
    // The largest accepted seed still gives every bot a seed without wrapping.
    ASSERT_TRUE(r.scene->round().start_game(ShellFixture::profile(6), true, false));
    EXPECT_EQ(r.scene->round().opponents().size(), 5u);
}

TEST(KingRound, TitanStartsNothing) {
    ShellFixture r;
    auto& s = *r.scene;
    // A match already in its countdown is the state to protect. A refused start must leave its
    // phase, id, car and opponents alone, so the refusal has to come before anything is changed.
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(3), false, false));
    const std::string match = s.round().progression_match_id();
    RigidBody3D* car = s.round().car();
    // An integer, a whole double and 10.7 all read as model 10, so the vehicle has to be converted
    // to an integer before it is judged.
    for (const Record& vehicle : {Record(10), Record(10.0), Record(10.7)}) {
        Record profile = ShellFixture::profile(6);
        profile["vehicle"] = vehicle;
        EXPECT_FALSE(s.round().start_game(profile, true, false)) << vehicle.dump();
        EXPECT_EQ(s.round().match_info().phase, MatchPhase::Countdown);
        EXPECT_EQ(s.round().progression_match_id(), match);
        EXPECT_EQ(s.round().car(), car);
        // Two bots belong to the running match of three. The refused profile asked for six
        // participants and would have brought five.
        EXPECT_EQ(s.round().opponent_count(), 2);
    }
}

TEST(KingRound, ReplacedCarsAreFreedOnlyAfterTheStep) {
    ShellFixture r;
    auto& s = *r.scene;
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(6), true, false));
    r.step(10);
    // Handles can be asked whether their body still exists, where plain pointers would dangle once
    // the old cars are freed.
    Handle<RigidBody3D> old_car(s.round().car());
    Handle<RigidBody3D> old_bot(s.round().opponents()[0]->body);
    bool restarted = false;
    bool alive_after_restart = false;
    // A new match started from inside a fixed step, as a menu signal could do.
    r.tree.root()->add(std::make_unique<test_support::StepScript>([&] {
        // The script runs on each step, so without this guard later steps would start yet another
        // match and replace the new cars as well.
        if (restarted) return;
        restarted = true;
        ASSERT_TRUE(s.round().start_game(ShellFixture::profile(6), true, false));
        // Read while the step is still running: bodies freed at this point could still be in use
        // by the rest of the step. They must be gone only once step(1) has returned.
        alive_after_restart = old_car.get() != nullptr && old_bot.get() != nullptr;
    }));
    r.step(1);
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(alive_after_restart);
    EXPECT_FALSE(old_car.get());
    EXPECT_FALSE(old_bot.get());
    EXPECT_NE(s.round().car(), nullptr);
    // The new car carries the plain name even though the old one was still alive when it was made.
    EXPECT_EQ(s.round().car()->name(), "PlayerCar");
    r.step(60);
    EXPECT_EQ(s.round().competitors().size(), 6u);
}

TEST(KingRound, WeeklyRoundRunsOnUnderAMenuWithoutDriverInput) {
    ShellFixture r;
    auto& s = *r.scene;
    s.round().set_weekly_ticket(Record{{"preset", {{"seed", 5}, {"mode", "king"}, {"vehicle", 1}}}});
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(1), true, false));
    r.step(STEPS_PER_SECOND);
    // The menu opens with the race under way. Time must go on by one second for each second
    // stepped, while the player's steering stays at 0.
    s.round().set_menu_open(true);
    const double time = s.round().round_score().time;
    r.step(STEPS_PER_SECOND);
    EXPECT_NEAR(s.round().round_score().time, time + 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(s.round().player_drive().steering, 0.0);
    // Outside a weekly challenge an open menu holds the round.
    s.round().set_weekly_ticket(Record::object());
    const double held = s.round().round_score().time;
    r.step(STEPS_PER_SECOND);
    EXPECT_DOUBLE_EQ(s.round().round_score().time, held);
}

TEST(KingRound, PilotRosterNamesEveryTakingPartCar) {
    ShellFixture r;
    auto& s = *r.scene;
    Record profile = ShellFixture::profile(4);
    profile["name"] = "  Capitaine Très Longue Signature  ";
    ASSERT_TRUE(s.round().start_game(profile, true, false));
    ASSERT_EQ(s.pilot_roster.size(), 4u);
    // The outer spaces are trimmed first, then the name is cut to 18 characters. The cut counts
    // characters and not bytes: the accented letter takes two bytes in UTF-8, so the kept text is
    // 19 bytes long.
    EXPECT_EQ(s.pilot_roster[0]["name"], "Capitaine Très Lon");
    // The default lets the player's entry leave the bot key out, whereas the bots' entries below
    // must have it set.
    EXPECT_FALSE(s.pilot_roster[0].value("bot", false));
    const auto names = s.round().driver_names();
    ASSERT_EQ(names.size(), 4u);
    for (int slot = 1; slot < 4; ++slot) {
        EXPECT_TRUE(s.pilot_roster[slot].value("bot", false)) << slot;
        EXPECT_EQ(s.pilot_roster[slot]["name"], names[slot]) << slot;
        EXPECT_NE(names[slot], names[0]) << slot;
        EXPECT_TRUE(s.pilot_roster[slot].contains("paint_color")) << slot;
    }
    // One name tag per car, replaced, not added to, at the next round start.
    r.step(1);
    s.round().reset_round();
    s.refresh_pilot_identity();
    r.step(1);
    for (RigidBody3D* body : s.round().competitors()) {
        int tags = 0;
        for (const auto& child : body->children()) tags += child->name() == "PilotName";
        EXPECT_EQ(tags, 1) << body->name();
    }
}

TEST(KingRound, SurfaceEffectsFollowTheRound) {
    ShellFixture r;
    auto& s = *r.scene;
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(2, game::Circuit::QUARRY), true, false));
    ASSERT_NE(s.effects, nullptr);
    EXPECT_TRUE(s.effects->built());
    for (RigidBody3D* body : s.round().competitors()) EXPECT_NE(s.effects->spray_of(body->instance_id()), nullptr);
    // Slot 0 driven along the quarry's earth road at 10 m/s: the round's step lays its marks.
    bool driving = true;
    double station = 30.0;
    // Place and speed are forced together on each step. The station grows by 10 / STEPS_PER_SECOND
    // metres, which matches the 10 m/s given as velocity along the road's forward direction, minus
    // z. Clearing the spin keeps the car from turning away between steps.
    r.tree.root()->add(std::make_unique<test_support::StepScript>([&] {
        if (!driving) return;
        station += 10.0 / STEPS_PER_SECOND;
        const Transform3D pose = s.round().circuit()->sample(station, 3.0);
        s.round().car()->set_global_transform(Transform3D(pose.basis, pose.origin + pose.basis.y() * 0.45f));
        s.round().car()->set_linear_velocity(-pose.basis.z() * 10.0f);
        s.round().car()->set_angular_velocity(Vector3());
    }));
    r.step(STEPS_PER_SECOND);
    EXPECT_GT(s.effects->mark_count(), 0);
    EXPECT_FALSE(s.effects->paused());
    // Frozen participants freeze the effects; a new round wipes the marks.
    s.round().freeze_participants(true);
    EXPECT_TRUE(s.effects->paused());
    s.round().freeze_participants(false);
    driving = false;
    s.round().reset_round();
    EXPECT_EQ(s.effects->mark_count(), 0);
}

TEST(KingRound, DocksLiftACarSunkIntoTheRoadOnlyWhenItSankDeep) {
    ShellFixture r;
    auto& s = *r.scene;
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(1), true, false));
    auto* car = dynamic_cast<game::VehicleBody*>(s.round().car());
    ASSERT_NE(car, nullptr);
    const double station = 30.0;
    const Transform3D road = s.round().circuit()->sample(station);
    const Vector3 n = road.basis.y().normalized();
    const double roof = game::vehicle_metas::real(car->meta(), game::vehicle_metas::ROOF_HEIGHT, 1.0);
    struct Case {
        double depth;
        bool lifted;
    };
    // The limit lies between the two depths: a car 0.1 m under the surface is left to the ordinary
    // physics, one 0.2 m under is lifted.
    for (const Case c : {Case{-0.1, false}, Case{-0.2, true}}) {
        car->set_global_transform(Transform3D(road.basis, road.origin + n * float(c.depth)));
        // A downward speed and one contact sample are planted so that the lift has something to
        // undo. Afterwards the car must no longer be falling, and contacts from its old place must
        // be gone; without a lift the sample stays.
        car->set_linear_velocity(Vector3(0, -2, 0));
        car->contact_samples.assign(1, game::ContactSample{});
        // Read again for each case, because the recovery counter belongs to the car and keeps its
        // value from one case to the next.
        const int count = s.round().match_car(car)->recovery.count;
        EXPECT_EQ(s.round().repair_road_penetration(*car), c.lifted) << c.depth;
        EXPECT_EQ(s.round().match_car(car)->recovery.count, count + (c.lifted ? 1 : 0)) << c.depth;
        if (!c.lifted) {
            EXPECT_EQ(car->contact_samples.size(), 1u);
            continue;
        }
        // Standing on its wheels: its lowest point is the box bottom, 0.035 m clear of the road.
        const double height = (car->global_position() - road.origin).dot(n);
        // The box centre is (roof - 0.52) / 2 above the body's origin and half its height is (roof
        // + 0.52) / 2, so its bottom is 0.52 m below the origin whatever the roof. With 0.035 m of
        // clearance the origin should stand about 0.555 m above the road.
        EXPECT_NEAR(height + (roof - 0.52) / 2.0 - (roof + 0.52) / 2.0, 0.035, 0.01);
        EXPECT_GE(car->linear_velocity().y, 0.0f);
        EXPECT_TRUE(car->contact_samples.empty());
    }
}

TEST(KingRound, AFingerHeldAtTheEndOfARoundDoesNotDriveTheNextOne) {
    ShellFixture r;
    auto& s = *r.scene;
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(1), true, false));
    ASSERT_NE(s.presentation, nullptr);
    game::PlayerInput& input = s.presentation->input();
    r.pin_on_deck(s.round().car());
    r.step(STEPS_PER_SECOND);
    // The press goes straight to the input object and no release ever follows, so the touch list
    // can be emptied only by the end of the round itself.
    InputEvent press = InputEvent::touch(0, Vector2(100, 100), true);
    input.handle_input(press);
    ASSERT_EQ(input.touches().size(), 1u);
    // Its release would come over the results, where the race no longer listens to touches.
    ASSERT_TRUE(r.step_until([&] { return s.round().match_info().phase == MatchPhase::Finished; }, 10 * STEPS_PER_SECOND));
    EXPECT_TRUE(input.touches().empty());
    s.round().next_round();
    EXPECT_TRUE(input.touches().empty());
    EXPECT_FALSE(input.mouse_down());
}

TEST(KingRound, AMatchStartedFromTheGarageKeepsItsChoicesForTheNextLaunch) {
    ShellFixture r;
    const std::string id = make_pilot(r);
    // The pilot is selected so that the second shell, built at the end of the test, loads the same
    // profile file.
    ASSERT_EQ(profiles::select(id), Status::Ok);
    const std::string path = profiles::profile_path(id);
    // Listed before any match is started, to show later that saving the driver's choices leaves
    // the other sections of the file in place.
    const std::vector<std::string> sections_before = profiles::load_config(path).config.sections();

    Record chosen = ShellFixture::profile(3, 1);
    chosen["name"] = "  Sauvé  ";
    chosen["duration"] = 90;
    Record passing = ShellFixture::profile();
    passing["name"] = "De passage";
    ASSERT_TRUE(r.scene->round().start_game(passing, false, false));  // not persisted
    EXPECT_NE(profiles::load_config(path).config.get_text("driver", "name"), "De passage");
    ASSERT_TRUE(r.scene->round().start_game(chosen, false, true));
    const auto saved = profiles::load_config(path);
    ASSERT_TRUE(saved.loaded());
    EXPECT_EQ(saved.config.get_text("driver", "name"), "Sauvé");  // the cleaned profile is what is kept
    EXPECT_EQ(saved.config.get_int("driver", "track"), 1);
    for (const std::string& section : sections_before) EXPECT_TRUE(saved.config.has_section(section)) << section;

    // A second shell stands in for the next launch. It shares no profile object with the first, so
    // the name, participants, duration and track read from it must have come from the saved file.
    auto* again = static_cast<game::GameShell*>(r.tree.set_current_scene_now(std::make_unique<game::GameShell>()));
    EXPECT_EQ(again->round().active_profile().value("name", std::string()), "Sauvé");
    EXPECT_EQ(again->round().active_profile().value("participants", 0), 3);
    EXPECT_EQ(again->round().active_profile().value("duration", 0), 90);
    EXPECT_EQ(again->round().track_id(), 1);
}

TEST(KingRound, TheBotOnSeatZeroStartsEachRoundWithFreshTimers) {
    ShellFixture r({"--diagnostic"});
    auto& s = *r.scene;
    // In a diagnostic run a bot drives the car on seat 0, and the round keeps it apart under
    // seat_driver().
    ASSERT_TRUE(s.round().seat_driver());
    r.step(60);
    // The reference is read again after reset_round, so the round must reset this same bot and not
    // build another in its place.
    game::KingBot& own = *s.round().seat_driver();
    // Values other than zero are planted so that the zeros checked below can only come from the
    // reset.
    own.stuck_time = own.recovery_left = own.think_timer = 0.6;
    own.blocked_entry = own.queue_left = 0.6;
    s.round().reset_round();
    EXPECT_EQ(own.stuck_time, 0.0);
    EXPECT_EQ(own.recovery_left, 0.0);
    EXPECT_EQ(own.think_timer, 0.0);
    EXPECT_EQ(own.blocked_entry, 0.0);
    EXPECT_EQ(own.queue_left, 0.0);
}

// The world's physics is left out of the steps in which the menu holds the round and nobody sees
// the world: the scene stays as it was left. A round that runs (closed menu, a weekly attempt
// under the menu) or a view that shows the world steps it, and a headless scene, whose menu
// covers nothing drawn, steps it as before.
TEST(KingRound, TheWorldBehindAHoldingMenuStepsOnlyWhereItMatters) {
    ShellFixture r;
    auto& s = *r.scene;
    PhysicsWorld& world = r.tree.service<PhysicsWorld>();
    ASSERT_TRUE(s.round().menu_open());
    // Returns how many of the asked steps the physics world really took: all 10 where it runs, 0
    // where it is left out.
    const auto stepped = [&](int steps) {
        const std::uint64_t before = world.steps();
        r.step(steps);
        return static_cast<int>(world.steps() - before);
    };
    EXPECT_EQ(stepped(10), 10) << "headless: nothing drawn covers the world";

    bool unseen = true;
    // The callback captures the flag by reference, so changing the local variable changes the
    // answer without installing the callback again.
    s.round().set_world_unseen([&unseen] { return unseen; });
    RigidBody3D* car = s.round().car();
    ASSERT_NE(car, nullptr);
    const Transform3D pose = car->global_transform();
    EXPECT_EQ(stepped(10), 0) << "an opaque menu over the held round";
    // Exact equality is right here: with no physics step taken, not even a resting car may settle
    // by a fraction.
    EXPECT_EQ(car->global_transform(), pose);
    unseen = false;
    EXPECT_EQ(stepped(10), 10) << "the world shows again";

    unseen = true;
    // The world still counts as unseen, so it is the running round alone that makes the physics
    // step.
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(2), true, false));
    EXPECT_EQ(stepped(10), 10) << "a round under way";
    s.round().set_weekly_ticket(Record{{"preset", {{"seed", 5}, {"mode", "king"}, {"vehicle", 1}}}});
    s.round().set_menu_open(true);
    EXPECT_EQ(stepped(10), 10) << "a weekly attempt runs on under the menu";
    // The menu and the unseen world stay as they were. Taking the ticket away turns 10 steps into
    // 0.
    s.round().set_weekly_ticket(Record::object());
    EXPECT_EQ(stepped(10), 0) << "the same menu holding a plain round";
}

// The drivers' names are asked every frame and kept between asks: each new match, its seats
// and its player's name give the names a fresh draw gives.
TEST(KingRound, DriverNamesFollowEachMatchAsAFreshDrawDoes) {
    ShellFixture r;
    auto& s = *r.scene;
    // Builds the expected list without the kept one: the player's name first, then a roster drawn
    // from the match id, the number of bots, the player's name and the local pilots.
    const auto fresh = [&s](int bots) {
        std::vector<std::string> names{s.round().active_profile()["name"].get<std::string>()};
        for (const std::string& name : bot_names::roster(s.round().progression_match_id(), bots, {names.front()}, bot_names::local_pilots()))
            names.push_back(name);
        return names;
    };
    ASSERT_TRUE(s.round().start_game(ShellFixture::profile(4), true, false));
    // A copy, not a reference, because the round's own list changes with the next match and the
    // two are compared at the end.
    const std::vector<std::string> first = s.round().driver_names();
    EXPECT_EQ(first, fresh(3));
    EXPECT_EQ(s.round().driver_names(), first);
    s.round().quit_match();
    // The second match differs in its id, seats and player name, so a list kept over from the
    // first would fail against both the fresh draw and the last check.
    Record profile = ShellFixture::profile(3);
    profile["name"] = "Autre";
    ASSERT_TRUE(s.round().start_game(profile, true, false));
    const std::vector<std::string> second = s.round().driver_names();
    EXPECT_EQ(second, fresh(2));
    EXPECT_NE(second, first);
}
