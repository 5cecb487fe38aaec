// Whole Coliseum rounds on the real scene, headless, with bots in every seat.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/coliseum/arena_match.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/coliseum/coliseum_snapshot.hpp"
#include "support/physics_ways.hpp"

namespace velkstra::game {
namespace {

// One match running in its own tree. The tree owns the scene and the raw pointer only borrows it,
// so it is valid as long as the Arena lives and the scene stays current.
struct Arena {
    SceneTree tree;
    ArenaMatch* scene = nullptr;
    std::vector<int> winners;

    // Order matters: set_up hands over the plain settings, prepare then lays a launch record over
    // them, and the scene enters the tree last, where the round starts. A record can thus replace
    // the surface given here: the series test passes earth and ends up on promontoire.
    explicit Arena(int cars, std::string surface = "earth", std::uint64_t seed = 7, int model = 1,
                   const Record& preparation = Record()) {
        auto made = std::make_unique<ArenaMatch>();
        ArenaSetup setup;
        // Slot 0 belongs to the player; this has it driven as well, so a round plays without
        // input.
        setup.auto_player = true;
        setup.count = cars;
        setup.surface = std::move(surface);
        setup.selected_model = model;
        setup.match_seed = seed;
        made->set_up(std::move(setup));
        if (!preparation.is_null()) {
            EXPECT_TRUE(made->prepare(preparation)) << preparation.dump();
        }
        scene = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
        scene->finished.connect([this](int w) { winners.push_back(w); });
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    }
    // Steps until the round is finished or `seconds` of simulated time passed.
    bool run(double seconds) {
        // Sixty steps make one simulated second, so run(130) allows 7800. Ending on the last
        // allowed step still counts as finished.
        const int limit = static_cast<int>(seconds * 60);
        for (int i = 0; i < limit && scene->phase() != MatchPhase::Finished; ++i) step();
        return scene->phase() == MatchPhase::Finished;
    }
};

// A seeded round's state after ten seconds of fighting, pinned: a change that moves the simulation
// changes it, on purpose only.
TEST(ArenaMatch, ASeededRoundIsTheSameEveryTime) {
    // Two separate trees with one seed are compared with each other as well as with the pinned
    // hash, which tells a loss of determinism from a changed simulation. The 600 steps include the
    // three-second countdown, leaving about seven seconds of racing.
    Arena first(12, "earth", 11), second(12, "earth", 11);
    first.step(600);
    second.step(600);
    const std::string hash = records::canonical_sha256(first.scene->to_record());
    EXPECT_EQ(hash, records::canonical_sha256(second.scene->to_record()));
    EXPECT_EQ(hash, "3a1aa64f3280669c4e991ba3c38277774f8e7d5fc25d9092df8cb9eab836b57d");
}

// A seeded round on either way of stepping the physics (the pin above holds only the fast path's
// bits): at every half second each car sound, within the arena's walls and over its floor; the
// round to its end, with a winner or a draw.
TEST(ArenaMatch, ASeededRoundPlaysSoundlyToItsEndOnEitherPhysics) {
    for (const bool fast_path : {true, false}) {
        SCOPED_TRACE(test_support::PhysicsWay::name(fast_path));
        // The way of stepping has to be chosen before the Arena creates its physics world; the
        // assertion after it confirms that the world took it up.
        test_support::PhysicsWay way(fast_path);
        Arena arena(6, "earth", 11);
        ASSERT_EQ(arena.tree.find_service<PhysicsWorld>()->fast_path(), fast_path);
        // Three seconds of countdown, 120 of racing and one to spare: 124 seconds, or 7440 steps.
        const int limit = (3 + 120 + 1) * SceneTree::PHYSICS_TICKS_PER_SECOND;
        for (int step = 0; step < limit && arena.scene->phase() != MatchPhase::Finished; ++step) {
            arena.step();
            if (step % 30 != 0) continue;
            for (VehicleBody* car : arena.scene->cars()) {
                ASSERT_TRUE(test_support::physically_sound(*car)) << car->name() << " at step " << step;
                const Vector3 at = car->global_position();
                // Dividing by the two radii turns the ellipse of the arena into a unit circle: a
                // car on its edge has a distance of 1. The limit of 1.02 allows two percent
                // beyond.
                const double x = at.x / coliseum_config::RADIUS_X, z = at.z / coliseum_config::RADIUS_Z;
                EXPECT_LT(std::sqrt(x * x + z * z), 1.02) << car->name() << " at step " << step;
                EXPECT_GT(at.y, 0.0f) << car->name() << " at step " << step;
            }
        }
        ASSERT_EQ(arena.scene->phase(), MatchPhase::Finished);
        EXPECT_EQ(arena.winners.size(), 1u);
        EXPECT_NE(arena.scene->combat().winner, Combat::RUNNING);
        EXPECT_FALSE(arena.scene->combat().finish_reason.empty());
    }
}

TEST(ArenaMatch, SixCarRoundPlaysToAWinner) {
    Arena arena(6);
    ASSERT_EQ(arena.scene->cars().size(), 6u);
    EXPECT_EQ(arena.scene->phase(), MatchPhase::Countdown);
    arena.step(200);
    EXPECT_EQ(arena.scene->phase(), MatchPhase::Racing);
    ASSERT_TRUE(arena.run(130));
    EXPECT_EQ(arena.winners.size(), 1u);
    const Combat& combat = arena.scene->combat();
    EXPECT_NE(combat.winner, Combat::RUNNING);
    EXPECT_FALSE(combat.finish_reason.empty());
    // elapsed counts racing time without the countdown, so it is held against 120 and not 123; the
    // 1e-9 absorbs rounding from summed steps.
    EXPECT_LE(arena.scene->elapsed(), 120.0 + 1e-9);
    EXPECT_EQ(arena.scene->series().results.size(), 1u);
    double dealt = 0.0;
    for (double d : combat.dealt) dealt += d;
    EXPECT_GT(dealt, 0.0);  // the bots fought
}

// Bots alone settle an 8-car round on the flat floor by fighting: cars are eliminated, and the
// round ends on its last survivor (or a double knock-out) before the clock does.
TEST(ArenaMatch, BotsAloneEliminateEachOtherBeforeTheTimeLimit) {
    Arena arena(8, "earth", 5);
    ASSERT_TRUE(arena.run(3 + 120 + 1));
    const Combat& combat = arena.scene->combat();
    EXPECT_GE(combat.eliminated.size(), 6u);
    EXPECT_NE(combat.finish_reason, "time_limit");
    EXPECT_LT(arena.scene->elapsed(), 120.0);
    int kills = 0;
    for (int k : combat.kills) kills += k;
    EXPECT_GT(kills, 0) << "eliminations by cars, not only by the walls";
}

TEST(ArenaMatch, TwentyFiveCarRoundEndsWithinTheTimeLimit) {
    Arena arena(25, "dune", 11);
    ASSERT_EQ(arena.scene->cars().size(), 25u);
    ASSERT_TRUE(arena.run(3 + 120 + 1));
    EXPECT_LE(arena.scene->elapsed(), 120.0 + 1e-9);
    EXPECT_NE(arena.scene->combat().winner, Combat::RUNNING);
}

// Every car idles at its spawn point: nothing touches, so a test decides who falls.
void idle_everyone(ArenaMatch& scene) {
    scene.set_auto_player(false);  // slot 0 too
    // Thirty-two slots cover more seats than the largest round here, 25, so no seat is left with a
    // bot; an empty SlotInput presses nothing.
    for (int slot = 0; slot < 32; ++slot)
        scene.set_input_source(slot, std::make_unique<ScriptedInput>([](std::uint64_t) { return SlotInput{}; }));
}

// Feeds one lethal environmental impact per slot straight into the combat state, with no collision
// behind it. The scene acts on the result in its own step, so callers step at least once before
// looking at visibility or phase.
void knock_out(ArenaMatch& scene, std::vector<int> slots) {
    std::vector<ImpactEvent> events;
    for (int slot : slots) events.push_back(ImpactEvent::environmental(slot, 1000.0, 10.0, "boundary_hit"));
    scene.mirror_combat().apply_events(events);
}

TEST(ArenaMatch, OvertimeStartsAtNinetySecondsAndTheTimeLimitTieIsADraw) {
    Arena arena(6, "earth", 3);
    idle_everyone(*arena.scene);
    // 180 steps use up the three-second countdown and one more reaches racing.
    arena.step(181);  // countdown over
    ASSERT_EQ(arena.scene->phase(), MatchPhase::Racing);
    // Slots 0 and 1 stay alive and untouched, which keeps the round from ending before the clock.
    knock_out(*arena.scene, {2, 3, 4, 5});
    arena.step(1);
    for (int slot : {2, 3, 4, 5}) EXPECT_FALSE(arena.scene->cars()[slot]->is_visible());  // off the field
    // The small margin under 90 matters: a sum of small steps can fall short by rounding, and
    // another step would pass the moment being checked.
    while (arena.scene->elapsed() < 90.0 - 1e-9) {
        EXPECT_FALSE(arena.scene->combat().overtime);
        arena.step();
    }
    EXPECT_DOUBLE_EQ(arena.scene->elapsed(), 90.0);
    EXPECT_TRUE(arena.scene->combat().overtime);  // on the very step that reached 90 s
    EXPECT_EQ(arena.scene->remaining_seconds(), 30);
    ASSERT_TRUE(arena.run(31));
    EXPECT_DOUBLE_EQ(arena.scene->elapsed(), 120.0);
    EXPECT_EQ(arena.scene->combat().finish_reason, "time_limit");
    EXPECT_EQ(arena.scene->combat().winner, Combat::DRAW);
    EXPECT_TRUE(arena.scene->combat().is_draw(0));
    EXPECT_TRUE(arena.scene->combat().is_draw(1));
    // Two untouched cars are level at 120 seconds, so the tie is a draw, and the signal fires once
    // with DRAW: the list holds exactly that.
    EXPECT_EQ(arena.winners, std::vector<int>{Combat::DRAW});
}

TEST(ArenaMatch, DoubleKnockOutEndsTheRoundAsADraw) {
    Arena arena(6, "glacier", 5);
    idle_everyone(*arena.scene);
    arena.step(181);
    // Four fall first and get a step of their own, so slots 4 and 5 are the last two when the
    // shared event comes.
    knock_out(*arena.scene, {0, 1, 2, 3});
    arena.step(1);
    // One event hurts both cars at once. Sent as two calls with a step between, the first would
    // leave a sole survivor and a winner.
    ImpactEvent both;
    both.a = 4;
    both.b = 5;
    both.damage_a = both.damage_b = 500.0;
    std::vector<ImpactEvent> events = {both};
    arena.scene->mirror_combat().apply_events(events);
    arena.step(1);
    EXPECT_EQ(arena.scene->phase(), MatchPhase::Finished);
    EXPECT_EQ(arena.scene->combat().finish_reason, "double_ko");
    EXPECT_EQ(arena.winners, std::vector<int>{Combat::DRAW});
    EXPECT_TRUE(arena.scene->combat().is_draw(4));
    // DRAW as the winner is not shared by the whole field: a car knocked out earlier has no part
    // in it.
    EXPECT_FALSE(arena.scene->combat().is_draw(0));
    // A finished round does not move on by itself.
    const double elapsed = arena.scene->elapsed();
    arena.step(30);
    EXPECT_DOUBLE_EQ(arena.scene->elapsed(), elapsed);
}

// Two cars across the arena drive head-on into each other while the others idle. The referee
// must judge the crash with the speeds the cars had before it: the first hit between them reads
// most of the closing speed they had before the physics step of the contact, and hurts both.
TEST(ArenaMatch, AHeadOnCrashIsJudgedAtTheSpeedTheCarsHadBeforeIt) {
    Arena arena(6, "earth", 4);
    idle_everyone(*arena.scene);
    // Slots 0 and 3 of six spawn opposite each other, so gas without steering brings them
    // together.
    for (int slot : {0, 3})
        arena.scene->set_input_source(slot, std::make_unique<ScriptedInput>([](std::uint64_t) {
            SlotInput input;
            input.drive.gas = true;
            return input;
        }));
    std::vector<ImpactEvent> crashes;
    arena.scene->impact.connect(arena.scene, [&crashes](const std::vector<ImpactEvent>& events) {
        for (const ImpactEvent& e : events)
            if (!e.environment && e.a == 0 && e.b == 3) crashes.push_back(e);
    });
    arena.step(181);
    ASSERT_EQ(arena.scene->phase(), MatchPhase::Racing);
    // Closing speed of the two cars before each step; the hit is counted one step after the
    // physics step that made the contact, so the speed before that physics step is two readings
    // back.
    std::vector<double> approach;
    for (int step = 0; step < 10 * 60 && crashes.empty(); ++step) {
        const VehicleBody& a = *arena.scene->cars()[0];
        const VehicleBody& b = *arena.scene->cars()[3];
        const Vector3 axis = (b.global_position() - a.global_position()).normalized();
        // Relative speed along the line from a to b, positive while they close in: 10 m/s each,
        // head-on, gives 10 - (-10) = 20.
        approach.push_back((a.linear_velocity() - b.linear_velocity()).dot(axis));
        arena.step();
    }
    ASSERT_FALSE(crashes.empty()) << "no hit between the two cars was counted";
    ASSERT_GE(approach.size(), 2u);
    const double before = approach[approach.size() - 2];
    ASSERT_GT(before, 10.0) << "the cars were not driving at each other";
    const ImpactEvent& first = crashes.front();
    // A speed read after the impact would be far below the approach. With 20 m/s before, the hit
    // has to read more than 12.
    EXPECT_GT(first.speed, 0.6 * before) << "closing at " << before << " m/s before the crash";
    EXPECT_GT(first.damage_a, 0.0);
    EXPECT_GT(first.damage_b, 0.0);
}

TEST(ArenaMatch, CarsLeavingTheArenaComeBackAtTheirSpawn) {
    Arena arena(6, "earth", 9);
    idle_everyone(*arena.scene);
    arena.step(181);
    VehicleBody* car = arena.scene->cars()[3];
    // A car five metres under the centre counts as out of the arena. A boost is requested as well,
    // so that its reset can be seen.
    car->set_global_transform(Transform3D(Basis(), Vector3(0, -5, 0)));
    arena.scene->drives[3]->round_boost.request(1, true);
    arena.step(1);
    EXPECT_LT(car->global_transform().origin.distance_to(coliseum_config::spawn_pose(3, 6).origin), 0.5f);
    EXPECT_FALSE(arena.scene->drives[3]->round_boost.active());
}

TEST(ArenaMatch, ANonAuthoritativeSceneNeverSteps) {
    Arena arena(6);
    arena.scene->set_authoritative(false);
    // 400 steps are more than twice the countdown, yet the clock stays at its full value: such a
    // scene waits for state from outside.
    arena.step(400);
    EXPECT_EQ(arena.scene->phase(), MatchPhase::Countdown);
    EXPECT_DOUBLE_EQ(arena.scene->countdown(), ArenaMatch::COUNTDOWN_SECONDS);
}

// A launch record whose vehicle, rounds and car count vary. The surface is fixed to promontoire,
// unlike the earth passed to Arena, so a test can see the record win.
Record preparation(int vehicle, int rounds, int count) {
    return {{"schema", 1},       {"mode", "coliseum"},
            {"count", count},    {"surface", "promontoire"},
            {"rounds", rounds},  {"difficulty", 2},
            {"profile", {{"profile_id", "pilot-7"}, {"name", "Nadia"}, {"vehicle", vehicle}}},
            {"ledger", Record::object()}};
}

TEST(ArenaMatch, ASeriesKeepsItsBotsAndItsLaunchRecord) {
    Arena arena(8, "earth", 21, 4, preparation(4, 3, 8));
    ArenaMatch& scene = *arena.scene;
    ASSERT_TRUE(scene.launched_from_menus());
    EXPECT_EQ(scene.preparation()->profile["profile_id"], "pilot-7");
    EXPECT_TRUE(scene.preparation()->weekly_ticket.is_null());
    EXPECT_EQ(scene.difficulty(), 2);
    EXPECT_EQ(scene.surface(), "promontoire");
    EXPECT_EQ(scene.series().total, 3);
    EXPECT_DOUBLE_EQ(scene.player_maximum(), 175.0);  // the BISON actually driven
    EXPECT_EQ(scene.roster()[0], "Nadia");
    EXPECT_EQ(scene.match_id().rfind("coliseum:pilot-7:", 0), 0u);

    const auto roster = scene.roster();
    const auto models = scene.models_used();
    const Record pilots = scene.pilot_roster();
    const std::string series_id = scene.series().id;
    for (int round = 1; round <= 3; ++round) {
        // Three rounds, won in turn by slots 1, 2 and 3, since the slot numbered like the round is
        // spared.
        for (int slot = 0; slot < 8; ++slot) {
            if (slot != round) knock_out(scene, {slot});
        }
        // The knock-outs fall during the countdown; 200 steps run past it and let the scene close
        // the round.
        arena.step(200);
        ASSERT_EQ(scene.phase(), MatchPhase::Finished) << round;
        EXPECT_EQ(scene.series().results.size(), static_cast<std::size_t>(round));
        EXPECT_EQ(scene.roster(), roster);
        EXPECT_EQ(scene.models_used(), models);
        EXPECT_EQ(scene.pilot_roster(), pilots);
        EXPECT_EQ(scene.series().id, series_id);
        // The assertion also runs after round 3, where the same call opens a new series instead of
        // the next round.
        ASSERT_TRUE(scene.continue_series());
    }
    // After the last round a new series of the same length starts, with new bots.
    EXPECT_EQ(scene.series().number, 1);
    EXPECT_EQ(scene.series().total, 3);
    EXPECT_NE(scene.series().id, series_id);
}

TEST(ArenaMatch, WeeklyAttemptsMeetTheirPresetsBotsAndKeepRunningInThePause) {
    struct Case {
        const char* policy;  // nullptr: the preset names none
        bool varied;
    };
    // A preset without a policy and one with another name both get plain bots; arena-varied-v1 is
    // the name that turns variation on.
    for (const Case& c : {Case{nullptr, false}, Case{"arena-plain", false}, Case{"arena-varied-v1", true}}) {
        Record prepared = preparation(4, 1, 6);
        Record preset{{"mode", "coliseum"}, {"seed", 99}, {"bot_vehicles", Record::array({2, 3, 5, 6, 7})}};
        if (c.policy) preset["bot_policy"] = c.policy;
        prepared["weekly_local"] = {{"ticket", "t-1"}, {"preset", preset}};
        Arena arena(6, "earth", 21, 4, prepared);
        ArenaMatch& scene = *arena.scene;
        ASSERT_TRUE(scene.launched_from_menus()) << c.varied;
        EXPECT_EQ(scene.varied_bots(), c.varied);
        for (const ColiseumBot& bot : scene.bots()) EXPECT_EQ(bot.varied(), c.varied);
        // The pilot's own model 4 comes first, then the preset's five bot vehicles in their order,
        // filling slots 1 to 5.
        EXPECT_EQ(scene.models_used(), (std::vector<int>{4, 2, 3, 5, 6, 7}));
        arena.step(200);  // past the countdown
        scene.set_paused(true);
        const double before = scene.elapsed();
        arena.step(10);
        EXPECT_GT(scene.elapsed(), before);  // the weekly clock does not stop
    }
    // Outside a weekly attempt the pause holds the round, and a weekly-bound online match runs
    // plain bots.
    Arena lab(6);
    lab.step(200);
    lab.scene->set_paused(true);
    const double before = lab.scene->elapsed();
    lab.step(10);
    EXPECT_DOUBLE_EQ(lab.scene->elapsed(), before);
    lab.scene->set_paused(false);
    // Copied from the running setup so that the weekly option is the one difference; set_up stores
    // it and start_match then applies it.
    ArenaSetup weekly_bound = lab.scene->setup();
    weekly_bound.online_options = {{"weekly", "w-12"}};
    lab.scene->set_up(weekly_bound);
    ASSERT_TRUE(lab.scene->start_match(6, 1));
    EXPECT_FALSE(lab.scene->varied_bots());
}

// Weekly service kept in memory: it accepts any local attempt, collects the results and counts
// releases, so a test can see what the match told it and how often. release also drops the ticket.
struct WeeklyDesk : coliseum_launch::WeeklyService {
    Record ticket;
    std::vector<Record> results;
    int released = 0;
    Record active_ticket() const override { return ticket; }
    bool accepts_local(const Record&) const override { return true; }
    void hand_result(const Record& result) override { results.push_back(result); }
    void release() override {
        ++released;
        ticket = Record();
    }
};

TEST(ArenaMatch, AWeeklyRoundHandsItsResultAtItsEndOrWhenLeftOnceStarted) {
    struct Case {
        const char* what;
        int steps;     // steps played before the round ends or is left
        bool finish;   // everyone else knocked out
        int results;   // results the service receives
        bool abandoned;
    };
    // 200 steps put the round in racing, 10 leave it in the countdown. Leaving a started round
    // hands over a result marked abandoned; leaving before the start hands over nothing.
    const Case cases[] = {{"won", 200, true, 1, false}, {"left mid-round", 200, false, 1, true}, {"left in the countdown", 10, false, 0, false}};
    for (const Case& c : cases) {
        Record prepared = preparation(4, 1, 6);
        prepared["weekly_local"] = {{"ticket", "t-9"}, {"preset", {{"mode", "coliseum"}, {"seed", 3}}}};
        WeeklyDesk desk;
        desk.ticket = prepared["weekly_local"];
        // The service has to be in place before the Arena is built, since building it prepares the
        // weekly record. It is a plain pointer to a local, taken back at the end of the pass
        // before the desk goes away.
        coliseum_launch::set_weekly_service(&desk);
        Arena arena(6, "earth", 21, 4, prepared);
        arena.step(c.steps);
        if (c.finish) {
            knock_out(*arena.scene, {1, 2, 3, 4, 5});
            arena.step(2);
            ASSERT_EQ(arena.scene->phase(), MatchPhase::Finished) << c.what;
        } else {
            // Leaving through the menu path releases the ticket in both cases, with or without a
            // result.
            coliseum_launch::back(arena.tree, "modes");
            EXPECT_EQ(desk.released, 1) << c.what;
        }
        ASSERT_EQ(static_cast<int>(desk.results.size()), c.results) << c.what;
        if (c.results > 0) {
            EXPECT_EQ(desk.results[0]["abandoned"], c.abandoned) << c.what;
            EXPECT_EQ(desk.results[0]["won"], c.finish) << c.what;
            EXPECT_EQ(desk.results[0]["ticket"], "t-9") << c.what;
        }
        coliseum_launch::set_weekly_service(nullptr);
    }
}

TEST(ArenaMatch, AnOnlineRosterNamesDrivesAndSteersEverySeat) {
    SceneTree tree;
    auto made = std::make_unique<ArenaMatch>();
    ArenaSetup setup;
    setup.match_seed = 5;
    Record roster = Record::array();
    // Seat 3 asks for vehicle 40, which does not exist, and seat 5 is marked as a bot; the feel
    // runs 0, 1, 2 and repeats.
    for (int i = 0; i < 6; ++i)
        roster.push_back({{"name", "Membre" + std::to_string(i)}, {"vehicle", i == 3 ? 40 : i + 2}, {"feel", i % 3},
                          {"bot", i == 5}});
    setup.online_roster = roster;
    made->set_up(std::move(setup));
    int asked = 0;
    for (int slot = 0; slot < 6; ++slot)
        made->set_input_source(slot, std::make_unique<ScriptedInput>([&asked](std::uint64_t) {
            ++asked;
            return SlotInput{};
        }));
    auto* scene = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
    EXPECT_FALSE(scene->start_match(25, 1));  // a room holds at most 15 cars
    ASSERT_TRUE(scene->start_match(6, 2));
    EXPECT_EQ(scene->roster(), (std::vector<std::string>{"Membre0", "Membre1", "Membre2", "Membre3", "Membre4", "Membre5"}));
    EXPECT_EQ(scene->models_used(), (std::vector<int>{2, 3, 4, 0, 6, 7}));  // a model a peer cannot have is 0
    struct Case {
        int slot;
        double sensitivity;
    };
    // Seats 0 to 2 carry feel 0, 1 and 2. Seat 5 has feel 2 as well, but its bot mark raises 1.3
    // to 1.55; slot 9 has no roster entry and reads 1.3.
    for (const Case& c : {Case{0, 0.62}, Case{1, 0.9}, Case{2, 1.3}, Case{5, 1.55}, Case{9, 1.3}})
        EXPECT_DOUBLE_EQ(scene->sensitivity(c.slot), c.sensitivity) << c.slot;
    for (int i = 0; i < 200; ++i) tree.iteration(SceneTree::PHYSICS_DELTA);
    EXPECT_GT(asked, 0);  // the sources drive every seat
}

TEST(ArenaMatch, AnInvalidLaunchRecordIsRefusedAndLeavesTheLab) {
    Record bad = preparation(4, 4, 8);  // four rounds is not a series length
    SceneTree tree;
    auto made = std::make_unique<ArenaMatch>();
    ArenaSetup setup;
    EXPECT_FALSE(made->prepare(bad));
    EXPECT_EQ(setup.surface, "earth") << "nothing of a refused record is taken";
    made->set_up(std::move(setup));
    auto* scene = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
    EXPECT_FALSE(scene->launched_from_menus());
    // With neither a launch record nor an automatic player, the scene waits in Idle and places no
    // cars.
    EXPECT_EQ(scene->phase(), MatchPhase::Idle);
    EXPECT_TRUE(scene->cars().empty());
}

TEST(ArenaMatch, StartRefusesCountsAndModelsOutsideTheRules) {
    Arena arena(25);
    EXPECT_EQ(arena.scene->cars().size(), 25u);  // offline: 25 is a solo count
    const std::string id = arena.scene->match_id();
    // Seven is not an accepted car count; in the next call 8 is, but model 14 lies past the last
    // id, 13.
    EXPECT_FALSE(arena.scene->start_match(7, 1));
    EXPECT_FALSE(arena.scene->start_match(8, 14));
    ArenaSetup online = arena.scene->setup();
    online.online = true;
    arena.scene->set_up(online);
    EXPECT_FALSE(arena.scene->start_match(25, 1));
    // set_up has already replaced the settings, yet the refused start leaves the running match as
    // it was, id and 25 cars included.
    EXPECT_EQ(arena.scene->match_id(), id);
    EXPECT_EQ(arena.scene->cars().size(), 25u);
}

}  // namespace
}  // namespace velkstra::game


namespace velkstra::game {
namespace {

TEST(ColiseumSnapshot, AGuestBurstsACarOnceWhenASnapshotFirstShowsItAtZero) {
    Arena host(6, "earth", 43);
    host.step(200);
    knock_out(*host.scene, {2});
    host.step(2);
    // Two steps after the knock-out the capture shows slot 2 at zero health, the state the guest
    // sees first.
    const Record record = ColiseumSnapshot::capture(*host.scene).to_record();
    ASSERT_EQ(record["cars"][2]["health"], 0.0);

    SceneTree tree;
    auto made = std::make_unique<ArenaMatch>();
    ArenaSetup setup;
    // The guest does not step its own rules; it starts a round of six to have cars for the
    // snapshot to write into.
    setup.authoritative = false;
    setup.match_seed = 43;
    made->set_up(std::move(setup));
    auto* guest = static_cast<ArenaMatch*>(tree.set_current_scene_now(std::move(made)));
    ASSERT_TRUE(guest->start_match(6, 1));
    // The views burst what the round tells them is out.
    std::vector<int> told;
    guest->car_out.connect([&](int slot) { told.push_back(slot); });
    const auto snapshot = ColiseumSnapshot::from_record(record);
    ASSERT_TRUE(snapshot.ok());
    ASSERT_TRUE(snapshot.value().apply(*guest).ok());
    ASSERT_TRUE(snapshot.value().apply(*guest).ok());  // the same state again: no second burst
    EXPECT_EQ(told, std::vector<int>{2});
    EXPECT_FALSE(guest->cars()[2]->is_visible());
    EXPECT_TRUE(guest->cars()[1]->is_visible());
}

TEST(ColiseumSnapshot, ThePhaseTravelsUnderTheColiseumsOwnNames) {
    struct Case {
        MatchPhase phase;
        const char* name;
    };
    for (const Case& c : {Case{MatchPhase::Idle, "menu"}, Case{MatchPhase::Countdown, "countdown"},
                          Case{MatchPhase::Racing, "racing"}, Case{MatchPhase::Finished, "finished"}}) {
        // A default snapshot with the phase changed is valid on its own, so a failure here points
        // to the phase name.
        ColiseumSnapshot s;
        s.phase = c.phase;
        const Record record = s.to_record();
        EXPECT_EQ(record["phase"], c.name);
        const auto back = ColiseumSnapshot::from_record(record);
        ASSERT_TRUE(back.ok()) << c.name << ": " << back.reason();
        EXPECT_EQ(back.value().phase, c.phase) << c.name;
    }
    // The match's own name of the idle phase is not the Coliseum's, and a phase is a text.
    for (const Record& wrong : {Record("idle"), Record(2), Record()}) {
        Record record = ColiseumSnapshot().to_record();
        record["phase"] = wrong;
        const auto result = ColiseumSnapshot::from_record(record);
        ASSERT_FALSE(result.ok()) << wrong.dump();
        EXPECT_EQ(result.reason(), "clock");
    }
}

TEST(ColiseumSnapshot, ARoundRestoresIntoAFreshOneAndFaultsChangeNothing) {
    Arena host(6, "earth", 41);
    host.step(181 + 240);  // four seconds of racing
    const Record record = host.scene->to_record();

    Arena guest(6, "earth", 41);
    auto parsed = ColiseumSnapshot::from_record(record);
    ASSERT_TRUE(parsed.ok()) << parsed.reason();
    const Result<bool> restored = guest.scene->restore(record);
    ASSERT_TRUE(restored.ok()) << restored.reason();
    // Record equality is exact: the guest must write back the very figures it was given, with no
    // tolerance for a lossy conversion.
    EXPECT_EQ(guest.scene->to_record(), record);
    EXPECT_EQ(guest.scene->phase(), MatchPhase::Racing);

    struct Fault {
        const char* what;
        std::function<void(Record&)> change;
        const char* reason;
    };
    // Each entry spoils one part of a valid record, and the expected reason names the part that
    // refuses it. Some values are well formed but contradict the rest: winner 9 with six cars, or
    // a double_ko while no winner is set.
    const Fault faults[] = {
        {"version", [](Record& r) { r["version"] = 2; }, "version"},
        {"phase", [](Record& r) { r["phase"] = "party"; }, "clock"},
        {"elapsed", [](Record& r) { r["elapsed"] = -1.0; }, "clock"},
        {"winner", [](Record& r) { r["combat"]["winner"] = 9; }, "combat"},
        {"reason without winner", [](Record& r) { r["combat"]["finish_reason"] = "double_ko"; }, "combat"},
        {"twice eliminated", [](Record& r) { r["combat"]["eliminated"] = Record::array({1, 1}); }, "combat"},
        {"scaled pose", [](Record& r) { r["cars"][0]["pose"][0] = 3.0; }, "cars"},
        {"text speed", [](Record& r) { r["cars"][1]["velocity"][0] = "fast"; }, "cars"},
        {"shield", [](Record& r) { r["cars"][2]["shield"] = Record::array({0, 1.0}); }, "cars"},
        {"health", [](Record& r) { r["cars"][2]["health"] = -5.0; }, "cars"},
        {"kills past the cars", [](Record& r) { r["cars"][0]["kills"] = 7; }, "cars"},
        {"fraction of an assist", [](Record& r) { r["cars"][0]["assists"] = 0.5; }, "cars"},
        {"no boost", [](Record& r) { r["cars"][3].erase("boost"); }, "cars"},
        {"unknown finish reason", [](Record& r) { r["combat"]["winner"] = 1; r["combat"]["finish_reason"] = "rain"; }, "combat"},
        {"overtime as text", [](Record& r) { r["combat"]["overtime"] = "no"; }, "combat"},
        {"no combat", [](Record& r) { r.erase("combat"); }, "combat"},
    };
    for (const Fault& f : faults) {
        Record bad = record;
        f.change(bad);
        const auto result = ColiseumSnapshot::from_record(bad);
        ASSERT_FALSE(result.ok()) << f.what;
        EXPECT_EQ(result.reason(), f.reason) << f.what;
    }

    // Valid records that do not fit the round are refused whole.
    Arena small(8, "earth", 41);
    const Record before = ColiseumSnapshot::capture(*small.scene).to_record();
    // Parsing cannot know the round it will meet, so the fit is checked in apply: a record of six
    // cars against a round of eight. The excessive health below passes parsing and is refused in
    // apply for the same reason.
    EXPECT_EQ(parsed.value().apply(*small.scene).reason(), "car_count");
    Record strong = record;
    strong["cars"][0]["health"] = 999.0;  // above the car's maximum
    EXPECT_EQ(ColiseumSnapshot::from_record(strong).value().apply(*guest.scene).reason(), "health");
    EXPECT_EQ(ColiseumSnapshot::capture(*small.scene).to_record(), before);
    // The guest still equals the earlier record, so the refused apply left nothing half written.
    EXPECT_EQ(ColiseumSnapshot::capture(*guest.scene).to_record(), record);
}

}  // namespace
}  // namespace velkstra::game
