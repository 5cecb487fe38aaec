/*
 * Checks the driver of the truck that tows the trailer: how it picks maneuvers, warns of them,
 * steers, and sets its speed. FakeTruckScene supplies what the director reads, and each step()
 * advances its timers and returns a command with speed, lane, roll and pitch. Stages run from Calm
 * through Warning to Active, and a jam or a long hold can cut Calm short. Random draws come from a
 * seeded generator, so some tests replay them with a second generator and depend on their exact
 * order. The last tests drive whole rounds on real routes and feed in non-finite numbers.
 */
#include "game/trailer/truck_director.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/math/mathf.hpp"
#include "game/trailer/deck_geometry.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"
#include "game/tracks/selene_route.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = 1.0 / 60.0;

// A round scene reduced to what the truck's driver reads. The road is straight along -z, or a
// left-hand circle of `radius`, or a real route; the trailer stands turned and away from the
// origin so that frame mistakes show.
class FakeTruckScene : public TruckDirectorScene {
public:
    bool is_moving = true;
    bool is_launching = false;
    double clock = 10.0;
    int track = Circuit::DOCKS;
    int level = 1;
    // truck_pose() measures the rise from this station, so the step in the road keeps its 3 m lead
    // when a test moves the station.
    double station = 0.0;
    double radius = 0.0;  // 0: straight
    double rise = 0.0;    // height of the road from 3 m ahead of the truck on
    // When set, the route replaces radius and rise; branch then selects the way that
    // drive_sample() follows.
    const Circuit* route = nullptr;
    bool branch = false;
    // Reported to the director on its own, apart from branch, because the moon's branch is driven
    // with this flag false.
    bool forest = false;
    Transform3D trailer{Basis::from_yaw(0.6), Vector3(30.0f, 0.0f, -12.0f)};
    Vector3 trailer_speed;
    double trailer_yaw = 0.0;
    double tractor_yaw = 0.0;
    std::vector<TruckSceneCar> cars;

    bool moving() const override { return is_moving; }
    bool launching() const override { return is_launching; }
    double elapsed() const override { return clock; }
    int track_id() const override { return track; }
    int difficulty() const override { return level; }
    double path_distance() const override { return station; }
    Transform3D truck_pose(double distance, double lane) const override {
        if (route) return route->drive_sample(distance, lane, branch);
        // The rise is a sudden step and not a slope, so a look-ahead point is either level with
        // the truck or at the full height.
        const float y = distance - station > 3.0 ? static_cast<float>(rise) : 0.0f;
        if (radius <= 0.0) return Transform3D(Basis(), Vector3(static_cast<float>(lane), y, static_cast<float>(-distance)));
        const double a = distance / radius;
        // The circle starts at the origin heading along -z with its centre at (-radius, 0). With a
        // radius of 20, a quarter turn ends at (-20, -20), which makes it a left-hand bend.
        const Vector3 centre_line(static_cast<float>(radius * (std::cos(a) - 1.0)), y, static_cast<float>(-radius * std::sin(a)));
        const Basis basis = Basis::from_yaw(a);
        // Column 0 is the road's right-hand direction, so a positive lane lies to the right in a
        // bend as it does on the straight.
        return Transform3D(basis, centre_line + basis.column(0) * static_cast<float>(lane));
    }
    Transform3D trailer_transform() const override { return trailer; }
    Vector3 trailer_velocity() const override { return trailer_speed; }
    double trailer_heading() const override { return trailer_yaw; }
    double tractor_heading() const override { return tractor_yaw; }
    bool forest_branch() const override { return forest; }
    const Circuit* circuit() const override { return route; }
    const std::vector<TruckSceneCar>& director_cars() const override { return cars; }
    double best_deck_hold() const override {
        // Starting from zero makes an empty scene report no hold. on_deck is not consulted, so a
        // test that sets hold seconds has to set that flag to match.
        double best = 0.0;
        for (const TruckSceneCar& car : cars) best = std::max(best, car.hold_seconds);
        return best;
    }

    // A car at trailer-local (x, z) on the road, moving with the trailer.
    TruckSceneCar car_at(float x, float z, bool on_deck = false, double hold = 0.0) const {
        TruckSceneCar car;
        car.position = trailer.xform(Vector3(x, on_deck ? 1.3f : 0.5f, z));
        // The velocity is copied at this moment, so trailer_speed has to be set before the car is
        // made if the two are to move together.
        car.velocity = trailer_speed;
        car.on_deck = on_deck;
        car.hold_seconds = hold;
        return car;
    }
};

TruckDirector seeded(std::uint64_t seed) {
    TruckDirector director;
    // The seed goes in before reset(), because reset() already draws the first pause, tempo and
    // bias from the generator.
    director.set_seed(seed);
    director.reset();
    return director;
}

TEST(TruckDirectorDraws, ResetDrawsPauseTempoAndBiasInThatOrder) {
    for (std::uint64_t seed : {1ULL, 77ULL, 123456789ULL}) {
        RandomGenerator mirror(seed);
        // The initialisers of one declaration run from left to right, so this line fixes the order
        // of the three draws.
        const double pause = mirror.u(1.4, 2.8), tempo = mirror.u(0.85, 1.18), bias = mirror.u(-0.3, 0.45);
        TruckDirector director = seeded(seed);
        EXPECT_DOUBLE_EQ(director.timer, pause);
        EXPECT_DOUBLE_EQ(director.tempo, tempo);
        EXPECT_DOUBLE_EQ(director.cruise_bias, bias);
        EXPECT_EQ(director.stage, TruckStage::Calm);
        EXPECT_EQ(director.energy, 3.0);
        EXPECT_EQ(director.cruise_timer, 1.5);
        EXPECT_EQ(director.cue, "CAMION : EN ROUTE");
        // The same seed again gives the same round, whatever the previous round did.
        director.maneuver = "swerve";
        director.history = {"swerve"};
        director.set_seed(seed);
        director.reset();
        EXPECT_DOUBLE_EQ(director.timer, pause);
        EXPECT_TRUE(director.maneuver.empty());
        EXPECT_TRUE(director.history.empty());
    }
}

// With nobody near the trailer the first maneuver is a patrol announced when the first calm pause
// runs out; its side, reversal, pick, variant and warning time come from the next draws in order.
TEST(TruckDirectorDraws, FirstPatrolManeuverFollowsTheDrawOrder) {
    // The order of the names matters, because the pick walks through this list subtracting
    // weights.
    const std::vector<std::string> patrol = {"acceleration", "swerve", "sweep", "feint", "braking", "double_feint"};
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        FakeTruckScene scene;
        scene.level = 0;
        scene.clock = 0.0;
        TruckDirector director = seeded(seed);
        const double pause = director.timer;
        int steps = 0;
        // The longest pause is 2.8 s or 168 steps, so 400 steps merely stop the loop if the stage
        // never changes.
        while (director.stage == TruckStage::Calm && steps < 400) {
            scene.clock = steps * STEP;
            director.step(scene, STEP);
            ++steps;
        }
        ASSERT_EQ(director.stage, TruckStage::Warning) << seed;
        EXPECT_NEAR(steps * STEP, pause, STEP + 1e-9) << seed;
        EXPECT_EQ(director.reason, "patrol");
        EXPECT_EQ(director.cue, "ATTENTION : " + TruckDirector::cue_name(director.maneuver));

        RandomGenerator mirror(seed);
        // The pause and the cruise bias are drawn here just to bring the mirror to the point where
        // the maneuver is chosen; the tempo is kept because it scales the duration.
        mirror.u(1.4, 2.8);
        const double tempo = mirror.u(0.85, 1.18);
        mirror.u(-0.3, 0.45);
        // With no load to throw off, the side is a coin toss. The reversal draw follows whichever
        // way the coin falls.
        double side = mirror.randf() < 0.5 ? -1.0 : 1.0;
        if (mirror.randf() < 0.28) side = -side;
        // Six candidates of weight 1: a draw of 0.4 gives 2.4, which falls to 1.4, 0.4 and then
        // -0.6 at the third name, so "sweep" is chosen.
        double pick = mirror.randf() * 6.0;
        std::string chosen;
        for (const std::string& name : patrol) {
            pick -= 1.0;
            if (pick <= 0.0) {
                chosen = name;
                break;
            }
        }
        const double amplitude = mirror.u(3.4, 4.8), fraction = mirror.u(0.34, 0.64), bias = mirror.u(-0.55, 0.65);
        double duration = mirror.u(1.45, 2.65) * tempo;
        // These two maneuvers draw a second duration after the common one. The first draw must
        // still be made, since leaving it out would shift the warning time to another number.
        if (chosen == "braking") duration = mirror.u(1.0, 1.7);
        if (chosen == "double_feint") duration = mirror.u(2.15, 2.9);
        const double warning = mirror.u(0.35, 0.65) + 0.25;

        EXPECT_EQ(director.maneuver, chosen) << seed;
        EXPECT_EQ(director.direction, side);
        EXPECT_DOUBLE_EQ(director.amplitude, amplitude);
        EXPECT_DOUBLE_EQ(director.switch_fraction, fraction);
        EXPECT_DOUBLE_EQ(director.speed_bias, bias);
        EXPECT_DOUBLE_EQ(director.duration, duration);
        EXPECT_DOUBLE_EQ(director.timer, warning);
    }
}

// Which maneuvers a choice may land on: fishtail needs energy and a level above 0, the maneuver
// just played is out, and a rear load doubles "acceleration" so that one copy survives it.
TEST(TruckDirectorChoice, CandidatesFollowLoadLevelEnergyAndTheLastManeuver) {
    struct Case {
        const char* name;
        int level;
        double energy;
        std::string last;
        // Takes the scene so that car_at() can use its trailer pose; a lambda without captures
        // converts to this plain pointer.
        std::vector<TruckSceneCar> (*cars)(const FakeTruckScene&);
        std::string reason;
        // never must not appear for any seed, while each name in seen must turn up at least once.
        // Maneuvers in neither set are not checked.
        std::set<std::string> never;
        std::set<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"short hold at level 0", 0, 3.0, "", [](const FakeTruckScene& s) { return std::vector{s.car_at(0.4f, 0.0f, true, 1.0)}; },
         "load", {"fishtail", "braking", "deny", "double_feint"}, {"acceleration", "swerve", "feint", "sweep"}},
        {"long hold, low energy, after a swerve", 2, 1.5, "swerve",
         [](const FakeTruckScene& s) { return std::vector{s.car_at(-0.4f, 0.0f, true, 3.0)}; }, "load",
         {"fishtail", "swerve", "acceleration", "feint"}, {"braking", "sweep", "double_feint"}},
        {"rear load after an acceleration", 2, 3.0, "acceleration",
         [](const FakeTruckScene& s) { return std::vector{s.car_at(0.0f, 1.2f, true, 0.5)}; }, "load", {"braking", "deny"},
         {"acceleration", "swerve", "feint", "sweep", "fishtail"}},
        {"approach after a deny", 1, 3.0, "deny", [](const FakeTruckScene& s) { return std::vector{s.car_at(1.0f, 10.0f)}; },
         "approach", {"deny", "swerve", "braking", "fishtail"}, {"acceleration", "feint", "sweep", "double_feint"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> seen;
        for (std::uint64_t seed = 1; seed <= 300; ++seed) {
            FakeTruckScene scene;
            scene.level = c.level;
            scene.cars = c.cars(scene);
            TruckDirector director = seeded(seed);
            // Energy, last maneuver and timer are set after seeded(), whose reset() would
            // overwrite them. The second case's 1.5 is below the 1.7 that a fishtail costs.
            director.energy = c.energy;
            director.maneuver = c.last;
            director.timer = 0.0;
            // The timer is already at zero, so a microsecond is enough to make the choice and
            // leaves practically no time for the energy to change.
            director.step(scene, 1e-6);
            ASSERT_EQ(director.stage, TruckStage::Warning) << c.name;
            EXPECT_EQ(director.reason, c.reason) << c.name;
            EXPECT_FALSE(c.never.count(director.maneuver)) << c.name << " chose " << director.maneuver;
            seen.insert(director.maneuver);
        }
        for (const std::string& name : c.seen) EXPECT_TRUE(seen.count(name)) << c.name << " never chose " << name;
    }
}

TEST(TruckDirectorChoice, LoadSideSetsTheSwerveDirectionUnlessReversed) {
    int toward_load = 0, away = 0;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        FakeTruckScene scene;
        scene.cars = {scene.car_at(0.6f, 0.0f, true, 0.5)};  // load on the right
        TruckDirector director = seeded(seed);
        director.timer = 0.0;
        director.step(scene, 1e-6);
        (director.direction < 0.0 ? away : toward_load)++;
    }
    // Swerving left throws a right-hand load off; 28 % of choices reverse it.
    EXPECT_GT(away, 120);
    EXPECT_GT(toward_load, 25);
}

// A long hold cuts one calm pause short, then not again until every hold fell below 0.3 s.
TEST(TruckDirectorChoice, LongHoldCutsTheCalmPauseOncePerHold) {
    FakeTruckScene scene;
    scene.level = 2;
    TruckDirector director = seeded(9);
    // 50 s keeps the pause from running out by itself, so a change of stage has to come from the
    // hold.
    director.timer = 50.0;
    scene.cars = {scene.car_at(0.0f, 0.0f, true, 1.0)};
    director.step(scene, STEP);
    EXPECT_EQ(director.stage, TruckStage::Calm) << "1.0 s is below the expert threshold of 1.05 s";
    scene.cars = {scene.car_at(0.0f, 0.0f, true, 1.1)};
    director.step(scene, STEP);
    EXPECT_EQ(director.stage, TruckStage::Warning);
    EXPECT_TRUE(director.pressure_response);

    // Calm is restored by hand while pressure_response stays true. That flag is what stops the 2.5
    // s hold from cutting this pause too.
    director.stage = TruckStage::Calm;
    director.timer = 50.0;
    scene.cars = {scene.car_at(0.0f, 0.0f, true, 2.5)};
    director.step(scene, STEP);
    EXPECT_EQ(director.stage, TruckStage::Calm) << "the same hold does not cut a second pause";

    // 0.2 s is under the 0.3 s release level, so this step clears the flag and the 1.2 s hold
    // below can trigger again.
    scene.cars = {scene.car_at(0.0f, 0.0f, true, 0.2)};
    director.step(scene, STEP);
    EXPECT_FALSE(director.pressure_response);
    scene.cars = {scene.car_at(0.0f, 0.0f, true, 1.2)};
    director.step(scene, STEP);
    EXPECT_EQ(director.stage, TruckStage::Warning);
}

TEST(TruckDirectorChoice, AManeuverPaysItsEnergyWhenItTurnsActiveAndEntersTheHistory) {
    FakeTruckScene scene;
    TruckDirector director = seeded(5);
    director.timer = 0.0;
    director.step(scene, 1e-6);
    ASSERT_EQ(director.stage, TruckStage::Warning);
    const std::string name = director.maneuver;
    const double before = director.energy;
    // Ends the warning at once, so the next step starts the announced maneuver.
    director.timer = 0.0;
    director.step(scene, 1e-6);
    EXPECT_EQ(director.stage, TruckStage::Active);
    EXPECT_EQ(director.cue, "CAMION : " + TruckDirector::cue_name(name));
    // A fishtail costs 1.7 and any other maneuver 1.0; the tolerance absorbs what a microsecond
    // can add to the energy.
    EXPECT_NEAR(director.energy, before - (name == "fishtail" ? 1.7 : 1.0), 1e-5);
    EXPECT_EQ(director.history, std::vector<std::string>{name});
    EXPECT_DOUBLE_EQ(director.timer, director.duration);

    // The history keeps three names: adding one to a full list drops "a", the oldest.
    director.history = {"a", "b", "c"};
    director.stage = TruckStage::Warning;
    director.timer = 0.0;
    director.step(scene, 1e-6);
    EXPECT_EQ(director.history, (std::vector<std::string>{"b", "c", name}));
}

// Three slow cars bunched behind the ramp for 0.8 s make the truck escape, sideways toward the
// side with nobody alongside on a straight, straight ahead in a bend or when both sides are taken.
TEST(TruckDirectorEscape, JamBehindTheRampTriggersAnEscape) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> alongside;  // trailer-local (x, z)
        double radius;
        std::string maneuver;
        double direction;
    };
    const std::vector<Case> cases = {
        {"car on the right", {{3.0f, 0.0f}}, 0.0, "escape_turn", -1.0},
        {"car on the left", {{-2.5f, -6.0f}}, 0.0, "escape_turn", 1.0},
        {"both sides taken", {{3.0f, 0.0f}, {-3.0f, 2.0f}}, 0.0, "escape_accel", 0.0},
        {"in a bend", {{3.0f, 0.0f}}, 20.0, "escape_accel", 0.0},
    };
    for (const Case& c : cases) {
        FakeTruckScene scene;
        scene.radius = c.radius;
        scene.trailer_speed = -scene.trailer.basis.column(2) * 12.0f;
        // Three cars within 3 m of each other, moving at the trailer's own speed, so they count as
        // slow and bunched.
        scene.cars = {scene.car_at(-0.5f, 6.0f), scene.car_at(0.8f, 7.5f), scene.car_at(-0.2f, 9.0f)};
        for (auto [x, z] : c.alongside) scene.cars.push_back(scene.car_at(x, z));
        TruckDirector director = seeded(3);
        // The long pause leaves the jam as the one thing that can end Calm here.
        director.timer = 100.0;
        int steps = 0;
        // The cooldown is zero until an escape is chosen, so its first nonzero value marks the
        // very step of the decision.
        while (director.escape_cooldown == 0.0 && steps < 200) {
            director.step(scene, STEP);
            ++steps;
        }
        EXPECT_TRUE(director.traffic.jam) << c.name;
        // 48 steps of 1/60 s are 0.8 s exactly.
        EXPECT_EQ(steps, 48) << c.name << ": the jam must last 0.8 s";
        EXPECT_EQ(director.maneuver, c.maneuver) << c.name;
        EXPECT_EQ(director.reason, "congestion");
        EXPECT_EQ(director.stage, TruckStage::Warning);
        // Zero in the table means that the direction is not checked, since escape_accel goes
        // straight ahead.
        if (c.direction != 0.0) {
            EXPECT_EQ(director.direction, c.direction) << c.name;
        }
        EXPECT_DOUBLE_EQ(director.escape_cooldown, TruckDirector::ESCAPE_COOLDOWN);
        EXPECT_EQ(director.crowd_time, 0.0);
    }
}

TEST(TruckDirectorEscape, EscapesStaySixSecondsApart) {
    FakeTruckScene scene;
    scene.trailer_speed = -scene.trailer.basis.column(2) * 12.0f;
    scene.cars = {scene.car_at(-0.5f, 6.0f), scene.car_at(0.8f, 7.5f), scene.car_at(-0.2f, 9.0f)};
    TruckDirector director = seeded(4);
    std::vector<int> escapes;
    for (int i = 0; i < 60 * 15; ++i) {
        director.step(scene, STEP);
        // The cooldown has its full value just in the step that sets it, as later steps count it
        // down, so an escape is recorded once.
        if (director.escape_cooldown == TruckDirector::ESCAPE_COOLDOWN) escapes.push_back(i);
    }
    // With fewer than two escapes the loop below would compare nothing and pass.
    ASSERT_GE(escapes.size(), 2u);
    for (std::size_t i = 1; i < escapes.size(); ++i) EXPECT_GE((escapes[i] - escapes[i - 1]) * STEP, 6.0 - 1e-9);
}

TEST(TruckDirectorEscape, TrafficScanCountsOnlyCarsOnTheRoadBehindAndBeside) {
    FakeTruckScene scene;
    scene.trailer_speed = -scene.trailer.basis.column(2) * 12.0f;
    TruckSceneCar high = scene.car_at(0.0f, 7.0f);
    high.position = scene.trailer.xform(Vector3(0.0f, 1.5f, 7.0f));  // jumping over the ramp
    TruckSceneCar fast = scene.car_at(0.3f, 8.0f);
    fast.velocity = scene.trailer_speed * 1.4f;  // 4.8 m/s quicker than the trailer
    // The list mixes two cars close behind the ramp, one in the air above it, one alongside on the
    // right, one further back on the left and one on the deck. Later lines change the second and
    // the fifth by index, so the order matters.
    scene.cars = {scene.car_at(-0.5f, 6.0f), scene.car_at(0.8f, 7.5f), high, scene.car_at(5.0f, -3.0f),
                  scene.car_at(-4.0f, 10.0f), scene.car_at(0.0f, 0.0f, true)};
    TruckTraffic scan = TruckDirector::scan_traffic(scene);
    // The near pair is the first two cars, 1.3 m apart sideways and 1.5 m lengthwise, or about 2
    // m. The jumping car and the one on the deck do not count as waiting.
    EXPECT_FALSE(scan.jam) << "three waiting cars but only one near pair";
    EXPECT_EQ(scan.right, 1);
    EXPECT_EQ(scan.left, 0) << "a car 10 m behind waits; it is not alongside";
    scene.cars.push_back(fast);
    scan = TruckDirector::scan_traffic(scene);
    // The quick car waits and forms near pairs with both of the first two, but is not one of the
    // slow ones.
    EXPECT_TRUE(scan.jam) << "four waiting, three slow, three near pairs";
    scene.cars[1].velocity = scene.trailer_speed * 1.4f;
    scene.cars[4].velocity = scene.trailer_speed * 1.4f;
    // Positions are unchanged, so there are still four waiting cars and three near pairs; only the
    // speeds now prevent a jam.
    EXPECT_FALSE(TruckDirector::scan_traffic(scene).jam) << "only one slow car left";
}

// During the countdown the truck accelerates toward its launch speed; after it, the cruising
// speed follows the track: ice, dirt, rises and bends.
TEST(TruckDirectorSpeed, LaunchSpeedFollowsTrackLevelBendAndRise) {
    struct Case {
        const char* name;
        int track, level;
        double radius, rise, expected;
    };
    // The level adds -0.6, 0.25 or 0.65 m/s to the base of 13.6, or 11.8 on dirt, and ice and
    // rises then scale the sum. In a bend the level no longer shows: docks at level 2 settles at
    // 9.2. A rise of 0.875 m costs 6 %, half of what 2 m costs.
    const std::vector<Case> cases = {
        {"docks", Circuit::DOCKS, 1, 0.0, 0.0, 13.6 + 0.25},
        {"glacier", Circuit::GLACIER, 1, 0.0, 0.0, (13.6 + 0.25) * 0.87},
        {"glacier bend", Circuit::GLACIER, 1, 10.0, 0.0, 9.2 * 0.8},
        {"docks bend", Circuit::DOCKS, 2, 16.0, 0.0, 9.2},
        {"quarry flat", Circuit::QUARRY, 0, 0.0, 0.0, 11.8 - 0.6},
        {"quarry rise", Circuit::QUARRY, 0, 0.0, 2.0, (11.8 - 0.6) * 0.88},
        {"forest half rise", Circuit::FOREST, 2, 0.0, 0.875, (11.8 + 0.65) * 0.94},
    };
    for (const Case& c : cases) {
        FakeTruckScene scene;
        scene.is_launching = true;
        scene.track = c.track;
        scene.level = c.level;
        scene.radius = c.radius;
        scene.rise = c.rise;
        TruckDirector director = seeded(11);
        director.speed = TruckDirector::start_speed(c.track, c.level, true);
        const double pause = director.timer;
        // 20 s with the launch flag held on lets the speed settle, so the target can be compared
        // to within 1e-3.
        for (int i = 0; i < 60 * 20; ++i) director.step(scene, STEP);
        EXPECT_NEAR(director.speed, c.expected, 1e-3) << c.name;
        EXPECT_EQ(director.stage, TruckStage::Calm);
        EXPECT_EQ(director.cue, "LE CAMION S’ÉLANCE");
        EXPECT_EQ(director.timer, pause) << "the calm pause waits for the race";
        EXPECT_EQ(director.lane, 0.0);
    }
}

// Each maneuver's target speed (dirt / other tracks) and lane, in each of its phases, as the
// truck settles on them: speeds carry the level's +0.25 m/s, lanes the amplitude A = 4 m.
TEST(TruckDirectorSpeed, ManeuverTargetsByPhase) {
    struct Case {
        const char* maneuver;
        bool second_phase;
        double dirt_speed, other_speed;
        double lane;  // in units of A; NAN: the weaving lane stays
    };
    // NaN cannot be mistaken for a real lane, zero included, which the sweep needs as its own
    // value.
    const double weave = std::nan("");
    const std::vector<Case> cases = {
        {"acceleration", false, 14.0, 15.8, weave},  {"braking", false, 6.8, 7.6, weave},
        {"swerve", false, 11.2, 12.8, 1.0},          {"fishtail", false, 11.4, 13.0, 1.0},
        {"fishtail", true, 11.4, 13.0, -1.0},        {"deny", false, 11.6, 13.2, 1.0},
        {"feint", false, 7.2, 8.0, weave},           {"feint", true, 13.8, 15.8, weave},
        {"sweep", false, 11.8, 13.5, 0.0},           {"double_feint", false, 7.6, 8.3, 0.45},
        {"double_feint", true, 14.0, 15.8, -1.0},    {"escape_accel", false, 14.0, 15.8, weave},
        {"escape_turn", false, 13.4, 15.2, 1.0},
    };
    for (const Case& c : cases) {
        for (int track : {Circuit::QUARRY, Circuit::DOCKS}) {
            FakeTruckScene scene;
            scene.track = track;
            TruckDirector director = seeded(21);
            director.stage = TruckStage::Active;
            director.maneuver = c.maneuver;
            director.direction = 1.0;
            // 4 m stays inside the 4.8 m limit of a straight road, so the lane check sees the
            // maneuver's target and not the clamp. A double feint's first phase gives 0.45 * 4 =
            // 1.8 m.
            director.amplitude = 4.0;
            director.speed_bias = 0.0;
            // The 15 s driven below are a tiny part of a million, so progress stays near zero and
            // the maneuver cannot finish.
            director.duration = 1e6;  // t stays near 0
            director.timer = 1e6;
            // Progress is above -1 from the start, which selects the second phase, and does not
            // get to 1, which holds the first.
            director.switch_fraction = c.second_phase ? -1.0 : 1.0;
            director.speed = 10.0;
            for (int i = 0; i < 60 * 15; ++i) director.step(scene, STEP);
            // The 0.25 is the bonus of level 1, the scene's default, so acceleration on the quarry
            // settles at 14.25 m/s.
            const double expected = (track == Circuit::QUARRY ? c.dirt_speed : c.other_speed) + 0.25;
            EXPECT_NEAR(director.speed, expected, 1e-3) << c.maneuver << " " << c.second_phase << " on " << track;
            if (!std::isnan(c.lane)) {
                EXPECT_NEAR(director.lane, c.lane * 4.0, 1e-3) << c.maneuver << " " << c.second_phase;
            }
            EXPECT_EQ(director.cue, "CAMION : " + TruckDirector::cue_name(c.maneuver));
        }
    }
}

TEST(TruckDirectorSpeed, StartSpeedByTrackAndLevel) {
    EXPECT_DOUBLE_EQ(TruckDirector::start_speed(Circuit::QUARRY, 0, true), 10.5);
    EXPECT_DOUBLE_EQ(TruckDirector::start_speed(Circuit::FOREST, 2, true), 12.1);
    EXPECT_DOUBLE_EQ(TruckDirector::start_speed(Circuit::DOCKS, 1, true), 13.0);
    EXPECT_DOUBLE_EQ(TruckDirector::start_speed(Circuit::GLACIER, 2, true), 13.6);
    // Level 9 gives the same 13.6 as level 2 on the glacier above.
    EXPECT_DOUBLE_EQ(TruckDirector::start_speed(Circuit::MOON_BASE, 9, true), 13.6);
    // Without the last argument set, the truck starts from rest whatever the track.
    EXPECT_DOUBLE_EQ(TruckDirector::start_speed(Circuit::DOCKS, 1, false), 0.0);
}

TEST(TruckDirectorLane, SafeLaneLimitShrinksWithArticulationAndBends) {
    struct Case {
        const char* name;
        double radius, articulation, expected;
    };
    // The room is the 8 m half width less 3.15 m, less 3.6 m times the sine of the articulation. A
    // slight articulation leaves 8 - 3.15 - 1.06 = 3.79. The straight's 4.85 is cut to 4.8, and
    // the jackknifed 1.25 is raised to a floor of 2.1.
    const std::vector<Case> cases = {
        {"straight", 0.0, 0.0, 4.8},
        {"slight articulation", 0.0, 0.3, 8.0 - 3.15 - std::sin(0.3) * 3.6},
        {"jackknifed", 0.0, math::PI / 2, 2.1},
        {"bend", 20.0, 0.0, 8.0 - 3.15 - 0.6 * 1.8},
    };
    for (const Case& c : cases) {
        FakeTruckScene scene;
        scene.radius = c.radius;
        // Both headings carry the same offset of 1 rad, so the result is right only if their
        // difference is used.
        scene.trailer_yaw = 1.0 + c.articulation;
        scene.tractor_yaw = 1.0;
        TruckDirector director = seeded(2);
        director.step(scene, STEP);
        EXPECT_NEAR(director.safe_lane_limit, c.expected, 1e-4) << c.name;
    }
}

// Whatever the maneuvers and loads do, the tractor never leaves +-4.8 m, and on a narrow road
// it stays within the safe limit once settled.
TEST(TruckDirectorLane, LaneStaysWithinBounds) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        FakeTruckScene scene;
        scene.level = 2;
        TruckDirector director = seeded(seed);
        for (int i = 0; i < 60 * 40; ++i) {
            scene.clock = 3.0 + i * STEP;
            // The load changes sides every 300 steps, or 5 s, and its hold grows from zero to
            // nearly 5 s each time, so the director keeps meeting fresh loads and long holds.
            const float side = (i / 300) % 2 ? 1.0f : -1.0f;
            scene.cars = {scene.car_at(side, 0.0f, true, (i % 300) * STEP)};
            const TruckCommand command = director.step(scene, STEP);
            ASSERT_LE(std::abs(command.lane), 4.8) << seed;
            ASSERT_LE(std::abs(command.roll), 0.045);
            ASSERT_LE(std::abs(command.pitch), 0.018);
            ASSERT_GE(command.speed, 0.0);
        }
    }
    FakeTruckScene narrow;
    // The tractor's heading is zero, so the articulation is 2 rad: 8 - 3.15 - 3.6 * 0.91 is about
    // 1.6, below the floor.
    narrow.trailer_yaw = 2.0;  // jackknifed: limit 2.1 m
    TruckDirector director = seeded(8);
    director.stage = TruckStage::Active;
    director.maneuver = "swerve";
    director.direction = 1.0;
    // The swerve asks for 4.8 m, far beyond the limit, so the lane can settle at 2.1 only by being
    // clamped.
    director.amplitude = 4.8;
    director.duration = 100.0;
    director.timer = 100.0;
    for (int i = 0; i < 60 * 5; ++i) director.step(narrow, STEP);
    EXPECT_NEAR(director.lane, 2.1, 0.02);
}

TEST(TruckDirectorStep, StoppedSceneFreezesTheTruckAndZeroStepMovesNothing) {
    FakeTruckScene scene;
    TruckDirector director = seeded(6);
    // Every value is nonzero so that a step which integrated or decayed anything would show.
    director.speed = 12.0;
    director.lane = 1.5;
    director.lane_speed = 2.0;
    director.acceleration = 3.0;
    director.energy = 2.0;
    const double timer = director.timer;

    TruckCommand command = director.step(scene, 0.0);
    EXPECT_EQ(director.speed, 12.0);
    EXPECT_EQ(director.lane, 1.5);
    EXPECT_EQ(director.energy, 2.0);
    EXPECT_EQ(director.timer, timer);
    // Roll and pitch come back as zero although the truck has lane speed and acceleration at this
    // moment.
    EXPECT_EQ(command.roll, 0.0);
    EXPECT_EQ(command.pitch, 0.0);
    EXPECT_EQ(command.speed, 12.0);

    scene.is_moving = false;
    command = director.step(scene, STEP);
    EXPECT_EQ(command.speed, 0.0);
    // The command reports lane 0 for a stopped scene, but the director keeps its own lane of 1.5
    // and its timer, so the state is still there afterwards.
    EXPECT_EQ(command.lane, 0.0);
    EXPECT_EQ(director.speed, 0.0);
    EXPECT_EQ(director.cue, "CAMION : FIXE");
    EXPECT_EQ(director.lane, 1.5);
    EXPECT_EQ(director.timer, timer);
}

TEST(TruckDirectorState, CueNamesAndBrakeLamps) {
    EXPECT_EQ(TruckDirector::cue_name("double_feint"), "CONTRE-PIED");
    EXPECT_EQ(TruckDirector::cue_name("escape_turn"), "DÉGAGEMENT : DÉPORT + GAZ");
    // An unknown name falls back to a neutral text.
    EXPECT_EQ(TruckDirector::cue_name("nonsense"), "EN ROUTE");
    TruckDirector director = seeded(1);
    // The braking lamps come on during the warning, before the truck slows, and go out in Calm
    // even though the maneuver's name is still stored.
    for (const auto& [name, stage, lit] : std::vector<std::tuple<std::string, TruckStage, bool>>{
             {"braking", TruckStage::Warning, true}, {"feint", TruckStage::Active, true},
             {"double_feint", TruckStage::Active, true}, {"braking", TruckStage::Calm, false},
             {"swerve", TruckStage::Active, false}}) {
        director.maneuver = name;
        director.stage = stage;
        EXPECT_EQ(director.brake_lights(), lit) << name << " " << stage_name(stage);
    }
}

TEST(TruckDirectorRoute, BranchesByRoundNumber) {
    const auto forest = Circuit::create(Circuit::FOREST);
    const auto moon = Circuit::create(Circuit::MOON_BASE);
    const auto docks = Circuit::create(Circuit::DOCKS);
    for (int round = 1; round <= 4; ++round) {
        // The two tracks alternate in opposite phase: the forest branch is open in odd rounds and
        // the moon's in even ones.
        EXPECT_EQ(truck_branches(forest.get(), round).forest, round % 2 == 1) << round;
        EXPECT_FALSE(truck_branches(forest.get(), round).selene);
        EXPECT_EQ(truck_branches(moon.get(), round).selene, round % 2 == 0) << round;
        EXPECT_FALSE(truck_branches(moon.get(), round).forest);
        EXPECT_FALSE(truck_branches(docks.get(), round).any());
    }
    // A null circuit is accepted and means that there is no branch.
    EXPECT_FALSE(truck_branches(nullptr, 1).any());
}

// A round driven on a real route the way the round engine drives it: the truck's station moves
// by the commanded speed along the driven branch, the trailer follows the pose. Cars come and go
// on a fixed script.
struct RoundTrace {
    // Stage, maneuver, reason, commanded speed and commanded lane for each step; two rounds are
    // equal only if these match exactly.
    std::vector<std::tuple<std::string, std::string, std::string, double, double>> steps;
    std::vector<std::string> maneuvers;
    // Larger than any limit the director can set, so the first step on the branch replaces it.
    double smallest_branch_limit = 99.0;
    bool visited_branch = false;
};

RoundTrace drive_round(const Circuit& route, int round_number, std::uint64_t seed, int level) {
    const TruckBranches branches = truck_branches(&route, round_number);
    FakeTruckScene scene;
    scene.route = &route;
    scene.track = route.track_id;
    scene.level = level;
    scene.branch = branches.any();
    scene.forest = branches.forest;
    scene.station = 5.0;
    TruckDirector director;
    director.set_seed(seed);
    director.reset();
    director.speed = TruckDirector::start_speed(route.track_id, level, true);
    RoundTrace trace;
    // Negative steps are the 3 s countdown, during which the clock is held at zero.
    for (int i = -180; i < 60 * 45; ++i) {
        scene.is_launching = i < 0;
        scene.clock = std::max(0, i) * STEP;
        // The pose uses the lane left by the previous step. It has to be set before the cars are
        // made, because car_at() places them by the trailer's pose and copies its speed.
        scene.trailer = route.drive_sample(scene.station, director.lane, scene.branch);
        scene.trailer_speed = -scene.trailer.basis.column(2) * static_cast<float>(director.speed);
        const double t = i * STEP;
        scene.cars.clear();
        // The hold grows with time from 6 s on, reaching 10 s, and ends when the car disappears.
        // The later car stays 12 m behind and draws approach maneuvers instead.
        if (t > 6.0 && t < 16.0) scene.cars.push_back(scene.car_at(0.3f, -0.5f, true, t - 6.0));
        if (t > 20.0 && t < 30.0) scene.cars.push_back(scene.car_at(-1.5f, 12.0f));
        const TruckCommand command = director.step(scene, STEP);
        scene.station = route.advance_route(scene.station, command.speed * STEP, scene.branch);
        // A warning lasts many steps, so the maneuver is noted only where the previous step was
        // not a warning.
        if (director.stage == TruckStage::Warning && (trace.steps.empty() || std::get<0>(trace.steps.back()) != "warning"))
            trace.maneuvers.push_back(director.maneuver);
        trace.steps.emplace_back(stage_name(director.stage), director.maneuver, director.reason, command.speed, command.lane);
        // The test comes after the station has advanced, while the limit was computed for the
        // station before it.
        if (branches.forest && route.forest_route->contains(scene.station)) {
            trace.visited_branch = true;
            trace.smallest_branch_limit = std::min(trace.smallest_branch_limit, director.safe_lane_limit);
        }
    }
    return trace;
}

TEST(TruckDirectorRoute, SeededRoundsReplayOnEveryBranch) {
    const auto forest = Circuit::create(Circuit::FOREST);
    const auto moon = Circuit::create(Circuit::MOON_BASE);
    for (const Circuit* route : {forest.get(), moon.get()}) {
        for (int round = 1; round <= 2; ++round) {
            const RoundTrace a = drive_round(*route, round, 4242, 1);
            const RoundTrace b = drive_round(*route, round, 4242, 1);
            EXPECT_EQ(a.steps, b.steps) << route->track_id << " round " << round;
            EXPECT_GE(a.maneuvers.size(), 5u);
            const RoundTrace other = drive_round(*route, round, 4243, 1);
            EXPECT_NE(a.steps, other.steps) << "another seed drives another round";
        }
    }
    // Odd forest rounds take the shortcut, where the road narrows to 6.8 m either side.
    const RoundTrace odd = drive_round(*forest, 1, 4242, 1);
    EXPECT_TRUE(odd.visited_branch);
    // 6.8 - 3.15 leaves at most 3.65 m, against 4.8 m on a full-width straight.
    EXPECT_LE(odd.smallest_branch_limit, ForestRoute::HALF_WIDTH - 3.15 + 1e-9);
    // The seed is the same and only the round number differs, so the difference has to come from
    // the branch.
    EXPECT_NE(odd.steps, drive_round(*forest, 2, 4242, 1).steps);
}

// A scene with broken numbers (a route pose or heading gone non-finite) still gets a usable command.
class BrokenTruckScene : public FakeTruckScene {
public:
    Transform3D truck_pose(double, double) const override {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return Transform3D(Basis::from_columns(Vector3(nan, 0, 0), Vector3(0, nan, 0), Vector3(nan, 0, nan)),
                           Vector3(nan, nan, nan));
    }
    // An infinite heading makes the articulation infinite, and its sine is NaN, so the lane limit
    // needs a guard as much as the road pose does.
    double trailer_heading() const override { return std::numeric_limits<double>::infinity(); }
};

TEST(TruckDirectorStep, BrokenSceneNumbersNeverReachTheCommand) {
    for (int track : {Circuit::DOCKS, Circuit::QUARRY}) {
        BrokenTruckScene scene;
        scene.level = 0;  // fewest maneuvers

        scene.track = track;
        // A long hold on the deck makes the director choose maneuvers, so lanes and speeds are
        // computed from the broken pose in every stage.
        scene.cars = {scene.car_at(0.5f, 0.0f, true, 3.0)};
        TruckDirector director = seeded(12);
        for (int i = 0; i < 600; ++i) {
            const TruckCommand command = director.step(scene, STEP);
            ASSERT_TRUE(std::isfinite(command.speed) && std::isfinite(command.lane) && std::isfinite(command.roll) &&
                        std::isfinite(command.pitch))
                << track << " step " << i;
        }
        EXPECT_TRUE(std::isfinite(director.safe_lane_limit));
        // A finite command is not enough: a truck that had given up and stopped would also pass
        // the loop above.
        EXPECT_GT(director.speed, 9.0) << "a broken road height reads as flat road; the truck keeps driving";
    }
}

}  // namespace
}  // namespace velkstra::game
