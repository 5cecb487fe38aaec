/*
 * Drives the king bot through whole rounds: its fixed traits per slot, the personality drawn from
 * a seed, the round's start and reset, rescue and backing out, the fight on the deck, and the way
 * there. A step hands the bot a scene with a new clock and gets back gas, brake and steering. Most
 * tests leave the car where it is and judge the decision alone; the closed-loop ones pass the
 * command to a toy car model and watch where it ends up. Bots keep timers and a state between
 * steps, so the clock must move on with every step and some tests clear a timer to force a fresh
 * decision.
 */
#include "game/bots/king_bot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

#include "game/bots/bot_fixture.hpp"
#include "game/bots/bot_skill.hpp"
#include "game/trailer/deck_geometry.hpp"

namespace velkstra::game {
namespace {

using test_fixture::FakeBotScene;
using test_fixture::FakeDrive;
using test_fixture::make_car;
using test_fixture::BotStep;
using test_fixture::step_bot;
using test_fixture::toy_drive;

// The bots and the toy model are stepped at 60 Hz, so a loop of 60 * n steps is n seconds.
constexpr double STEP = 1.0 / 60.0;
constexpr float RAMP_END = static_cast<float>(deck_geometry::RAMP_END);

// Bots with their cars and drives in one fake round.
struct BotRig {
    FakeBotScene scene;
    // Held by pointer because the scene and the bots keep raw addresses of cars and drives, which
    // must stay valid while these vectors grow.
    std::vector<std::unique_ptr<RigidBody3D>> bodies;
    std::vector<std::unique_ptr<FakeDrive>> drives;
    std::vector<std::unique_ptr<KingBot>> bots;

    KingBot& add_bot(int index, const Vector3& at, double yaw, std::uint64_t seed = 1) {
        bodies.push_back(make_car(at, yaw));
        drives.push_back(std::make_unique<FakeDrive>());
        bots.push_back(std::make_unique<KingBot>(index));
        KingBot& bot = *bots.back();
        // The slot goes into the seed, so bots added with the same seed still draw different
        // personalities.
        bot.set_competition_seed(KingBot::competition_seed_for(seed, index));
        bot.body = bodies.back().get();
        bot.drive = drives.back().get();
        scene.cars.push_back(bodies.back().get());
        return bot;
    }
    // Adds a car without a bot or a drive: step() never moves it, so it stays where the test puts
    // it.
    RigidBody3D* add_car(const Vector3& at, double yaw) {
        bodies.push_back(make_car(at, yaw));
        scene.cars.push_back(bodies.back().get());
        return bodies.back().get();
    }
    // A bot placed at trailer-local (x, z), heading the trailer's way.
    KingBot& bot_behind(int index, float x, float z) { return add_bot(index, scene.at_trailer(x, z), scene.trailer_yaw()); }

    // One step of the round: the truck moves on at `truck_speed` along its heading, every bot
    // decides and the toy model drives it.
    std::vector<BotStep> step(double truck_speed = 0.0) {
        // The order matters: the clock and the truck move first, so every bot decides on the
        // truck's new pose. Bots then decide and drive one after another, so a later bot sees the
        // earlier ones already moved.
        scene.clock += STEP;
        scene.deck_fixture.surface_velocity = scene.trailer_forward() * static_cast<float>(truck_speed);
        scene.trailer().origin += scene.deck_fixture.surface_velocity * static_cast<float>(STEP);
        scene.truck.speed = truck_speed;
        std::vector<BotStep> commands;
        for (std::size_t i = 0; i < bots.size(); ++i) {
            commands.push_back(step_bot(*bots[i], scene, STEP));
            toy_drive(*bots[i]->body, *drives[i], commands.back(), scene, STEP);
        }
        return commands;
    }
    // Indexes the cars, not the bots. The two agree only as long as all bots are added before any
    // plain car.
    Vector3 local(std::size_t i) const { return scene.deck_fixture.trailer.xform_inv(bodies[i]->global_position()); }
};

TEST(KingBotIndex, EachSlotHasItsOwnLineAndRhythm) {
    struct Row {
        int k;
        int pass_side;
        double decision, queue, chase_lane, depth, wobble;
        bool moon;
    };
    // The slot -1 row guards the wrap-around: the staggers repeat every three slots, and -1 must
    // act like slot 2 with 0.016 and 0.09, though -1 % 3 is -1 in C++. Depth and wobble simply
    // grow with the slot, 6 + 0.6 k and 2.1 k, and so go below the value of slot 0.
    const std::vector<Row> rows = {
        {-1, 1, 0.016, 0.09, 0.55, 5.4, -2.1, false}, {0, -1, 0.0, 0.0, -1.2, 6.0, 0.0, true},
        {1, 1, 0.008, 0.045, 1.85, 6.6, 2.1, false},  {2, -1, 0.016, 0.09, -2.5, 7.2, 4.2, true},
        {3, 1, 0.0, 0.0, 1.2, 7.8, 6.3, false},       {4, -1, 0.008, 0.045, -1.85, 8.4, 8.4, true},
    };
    for (const Row& r : rows) {
        const KingBot bot(r.k);
        EXPECT_EQ(bot.initial_pass_side(), r.pass_side) << r.k;
        EXPECT_EQ(bot.pass_side, r.pass_side) << r.k;
        EXPECT_NEAR(bot.decision_stagger(), r.decision, 1e-12) << r.k;
        EXPECT_NEAR(bot.queue_stagger(), r.queue, 1e-12) << r.k;
        EXPECT_NEAR(bot.chase_lane(), r.chase_lane, 1e-12) << r.k;
        EXPECT_NEAR(bot.queue_depth(), r.depth, 1e-12) << r.k;
        EXPECT_NEAR(bot.wobble_phase(), r.wobble, 1e-12) << r.k;
        EXPECT_EQ(bot.moon_side_preference(), r.moon) << r.k;
    }
}

TEST(KingBotPersonality, DrawnFromTheCompetitionSeedInOrder) {
    EXPECT_EQ(KingBot::competition_seed_for(1000, 2), 1000u + 2u * 7919u);
    // A negative slot subtracts: 10000 - 7919 = 2081, with no wrap in the unsigned sum.
    EXPECT_EQ(KingBot::competition_seed_for(10000, -1), 10000u - 7919u);
    std::set<int> personalities;
    for (std::uint64_t s : {1ULL, 42ULL, 9001ULL, 77777ULL}) {
        for (int k = -1; k <= 4; ++k) {
            const std::uint64_t seed = KingBot::competition_seed_for(s, k);
            // A second generator with the same seed repeats the bot's draws one by one. A draw
            // added, dropped or moved in the bot would shift every value after it and fail here.
            RandomGenerator mirror(seed);
            const int personality = mirror.randi_range(0, 3);
            // Only a VARIABLE bot spends a draw on its behaviour; for the others it equals the
            // personality, and the phase is the very next draw.
            const int behavior = personality == KingBot::VARIABLE ? mirror.randi_range(0, 2) : personality;
            const double phase = mirror.randf() * math::TAU;
            const double timer = mirror.u(4.0, 8.0);

            KingBot bot(k);
            bot.set_competition_seed(seed);
            EXPECT_EQ(bot.personality, personality);
            EXPECT_EQ(bot.behavior, behavior);
            EXPECT_DOUBLE_EQ(bot.decision_phase, phase);
            EXPECT_DOUBLE_EQ(bot.behavior_timer, timer);
            personalities.insert(bot.personality);

            KingBot again(k);
            again.set_competition_seed(seed);
            EXPECT_EQ(again.personality, bot.personality);
            EXPECT_DOUBLE_EQ(again.decision_phase, bot.decision_phase);
        }
    }
    EXPECT_EQ(personalities.size(), 4u) << "24 seeded bots show every personality";
}

std::uint64_t seed_with_personality(int personality) {
    // There is no upper bound: the search ends only because some seed gives the personality asked
    // for, so a value outside 0 to 3 would loop forever.
    for (std::uint64_t seed = 1;; ++seed) {
        KingBot probe(0);
        // The seed is used as it is, without the slot added, so callers must pass it to
        // set_competition_seed in the same way.
        probe.set_competition_seed(seed);
        if (probe.personality == personality) return seed;
    }
}

// A VARIABLE bot changes behaviour only while chasing, approaching or queueing, never to the
// same one, each time its 4-8 s timer runs out; the draws follow the personality draws.
TEST(KingBotPersonality, VariableBotSwitchesBehaviourOnItsTimer) {
    const std::uint64_t seed = seed_with_personality(KingBot::VARIABLE);
    RandomGenerator mirror(seed);
    // The personality is known to be VARIABLE, but its draw must still be taken to keep the mirror
    // in step. The same goes for the phase two lines below.
    mirror.randi_range(0, 3);
    int expected = mirror.randi_range(0, 2);
    mirror.randf();
    double timer = mirror.u(4.0, 8.0);

    BotRig rig;
    KingBot& bot = rig.add_bot(0, rig.scene.at_trailer(0.0f, 80.0f), rig.scene.trailer_yaw());
    // Replaces the seed that add_bot set, drawing the personality and the timer afresh.
    bot.set_competition_seed(seed);
    rig.drives[0]->speed_value = 5.0;  // not stuck
    ASSERT_EQ(bot.behavior, expected);
    double clock = 0.0, next_switch = timer;
    int switches = 0;
    // Timers last at most 8 s, so 30 s leave room for at least three switches.
    for (int i = 0; i < 60 * 30; ++i) {
        const int before = bot.behavior;
        rig.scene.clock += STEP;
        step_bot(bot, rig.scene, STEP);  // stays put: a far chase
        clock += STEP;
        ASSERT_EQ(bot.state, "chase");
        if (bot.behavior != before) {
            EXPECT_NE(bot.behavior, before);
            // The timer is counted in whole steps, so a switch may come up to one step off the
            // exact moment.
            EXPECT_NEAR(clock, next_switch, STEP + 1e-9);
            // Adding 1 or 2 modulo 3 can reach both other behaviours but never the same one: from
            // 2, a draw of 1 gives 0 and a draw of 2 gives 1.
            expected = (before + mirror.randi_range(1, 2)) % 3;
            EXPECT_EQ(bot.behavior, expected);
            timer = mirror.u(4.0, 8.0);
            EXPECT_DOUBLE_EQ(bot.behavior_timer, timer);
            next_switch = clock + timer;
            ++switches;
        }
    }
    EXPECT_GE(switches, 3);

    // Holding the deck, it keeps its behaviour however long it stays.
    rig.scene.on_deck = {bot.body};
    // Short enough to run out at once, so over the next 10 s only the hold state keeps the
    // behaviour from changing.
    bot.behavior_timer = 0.1;
    const int held = bot.behavior;
    for (int i = 0; i < 60 * 10; ++i) {
        rig.scene.clock += STEP;
        step_bot(bot, rig.scene, STEP);
    }
    EXPECT_EQ(bot.state, "hold");
    EXPECT_EQ(bot.behavior, held);
}

TEST(KingBotRound, CountdownHoldsTheBotAndANewRoundResetsItsStrategy) {
    BotRig rig;
    KingBot& bot = rig.bot_behind(1, 0.0f, 40.0f);
    rig.scene.countdown_left = 2.0;
    rig.scene.clock = 0.0;
    // During the countdown the step returns before any strategy runs, so the state is still the
    // initial one.
    const BotStep held = step_bot(bot, rig.scene, STEP);
    EXPECT_FALSE(held.drive);
    EXPECT_FALSE(held.gas);
    EXPECT_EQ(bot.start_elapsed, -1.0) << "nothing happens before the race";
    EXPECT_EQ(bot.state, "approach");

    rig.scene.countdown_left = 0.0;
    rig.scene.clock = 0.5;
    const BotStep racing = step_bot(bot, rig.scene, STEP);
    EXPECT_TRUE(racing.drive);
    EXPECT_TRUE(racing.gas);
    EXPECT_EQ(KingBot::STEERING_SENSITIVITY, 1.3) << "a bot steers at its own sensitivity";
    // The first racing step stores the clock as the start of the round.
    EXPECT_EQ(bot.start_elapsed, 0.5);
    EXPECT_EQ(bot.state, "chase");

    // Values a fresh round would not have, so that a reset can be seen.
    bot.pass_side = -1;
    bot.approach_offset = 0.5;
    bot.side_lock = 0.5;
    // A clock that jumps forward is still the same round; only one that falls below the stored
    // start, as 0.1 does against 0.5, begins a new one.
    rig.scene.clock = 30.0;
    step_bot(bot, rig.scene, STEP);
    EXPECT_EQ(bot.start_elapsed, 0.5) << "same round";
    rig.scene.clock = 0.1;  // the next round's clock
    step_bot(bot, rig.scene, STEP);
    EXPECT_EQ(bot.start_elapsed, 0.1);
    // Slot 1 starts on the right, so the side set by hand is gone.
    EXPECT_EQ(bot.pass_side, 1);
    EXPECT_EQ(bot.approach_offset, 0.0);
}

TEST(KingBotRound, PlacementResetClearsTimersAndStrategy) {
    BotRig rig;
    KingBot& bot = rig.bot_behind(3, 0.0f, 30.0f);
    // Every timer gets a value above 0, so the single sum checked below shows that all five were
    // cleared.
    bot.stuck_time = 0.3;
    bot.recovery_left = 0.2;
    bot.think_timer = 0.02;
    bot.blocked_entry = 0.1;
    bot.queue_left = 0.4;
    bot.pass_side = -1;
    bot.gas = true;
    bot.steer = 0.5;
    rig.scene.clock = 12.0;
    bot.reset_after_placement(rig.scene);
    EXPECT_EQ(bot.stuck_time + bot.recovery_left + bot.think_timer + bot.blocked_entry + bot.queue_left, 0.0);
    EXPECT_EQ(bot.pass_side, 1);
    EXPECT_FALSE(bot.gas);
    EXPECT_EQ(bot.steer, 0.0);
    // The start is the clock at the placement, not 0, so the next step at 12 s is not taken for a
    // new round.
    EXPECT_EQ(bot.start_elapsed, 12.0);
    const BotStep command = step_bot(bot, rig.scene, STEP);
    // With the thinking timer cleared the bot need not sit out an old interval before it acts.
    EXPECT_NE(bot.state, "recover") << "decides at once";
    EXPECT_TRUE(command.gas);
}

TEST(KingBotRound, FallenBotAsksForARescueExceptOnTheCanyon) {
    struct Case {
        const char* name;
        Vector3 at;
        int track;
        bool rescue;
    };
    // The canyon row lies far deeper than the docks row and still asks for nothing: there, height
    // alone is no sign of a lost car.
    const std::vector<Case> cases = {
        {"on the road", {0, 0.5f, 0}, Circuit::DOCKS, false},
        {"fell below", {0, -4.5f, 0}, Circuit::DOCKS, true},
        {"outside the world", {6000, 0.5f, 0}, Circuit::GLACIER, true},
        {"below the canyon road", {0, -30.0f, 0}, Circuit::CANYON, false},
    };
    for (const Case& c : cases) {
        BotRig rig;
        rig.scene.track = c.track;
        KingBot& bot = rig.add_bot(0, c.at, 0.0);
        const BotStep command = step_bot(bot, rig.scene, STEP);
        EXPECT_EQ(command.rescue, c.rescue) << c.name;
        EXPECT_EQ(command.drive, !c.rescue) << c.name;
        // A step that asks for a rescue must leave no entry among the remembered places, while a
        // normal step adds one.
        EXPECT_EQ(rig.scene.remembered.size(), c.rescue ? 0u : 1u) << c.name;
    }
}

// A bot whose gas gets it nowhere backs out, braking with the wheel turned away from its pass side.
TEST(KingBotRound, StuckBotBacksOutForItsLevelsRecoveryTime) {
    // Seconds of backing out at levels 0, 1 and 2: a better bot gets going again sooner.
    const std::array<double, 3> recovery = {0.75, 0.6, 0.48};
    for (int level = 0; level <= 2; ++level) {
        BotRig rig;
        rig.scene.level = level;
        KingBot& bot = rig.bot_behind(1, 0.0f, 60.0f);
        int first = -1, recovering = 0;
        for (int i = 0; i < 120; ++i) {
            rig.scene.clock += STEP;
            // The state name outlives the recovery until the next decision, so a step counts only
            // if the timer moved in it.
            const double before = bot.recovery_left;
            const BotStep command = step_bot(bot, rig.scene, STEP);  // the car never moves
            // The state and controls then stay until the next decision; the backing out itself
            // lasts while the recovery time runs.
            if (bot.state == "recover" && bot.recovery_left != before) {
                if (first < 0) first = i;
                ++recovering;
                EXPECT_FALSE(command.gas);
                EXPECT_TRUE(command.brake);
                EXPECT_DOUBLE_EQ(command.steer, -0.7) << "pass side +1";
            } else if (first >= 0 && bot.state != "recover") {
                // Stops after the first recovery: the car still does not move, and a second one
                // would inflate the count.
                break;
            }
        }
        const double stuck = bot_skill::STUCK_SECONDS[static_cast<std::size_t>(level)];
        // The bot must first push in vain for its level's stuck time; the slack covers the step
        // that starts the count and the one that notices.
        EXPECT_NEAR(first * STEP, stuck + STEP, 2 * STEP) << level;
        EXPECT_NEAR(recovering * STEP, recovery[static_cast<std::size_t>(level)], 1.5 * STEP) << level;
    }
}

// On the deck: contest a rival that holds too long, unless the truck warns of a maneuver or the
// bot stands off the deck's middle; otherwise hold.
TEST(KingBotDeck, ContestsALongHoldOnlyFromTheMiddleAndNotDuringAWarning) {
    struct Case {
        const char* name;
        float x, z;  // the bot, trailer-local
        float rival_x, rival_z;
        TruckStage stage;
        std::string state;
    };
    // Negative z is toward the truck. In the first row the rival is about 2 m away and a contest
    // is allowed; in the last it is about 4.1 m away. The side and rear rows keep the rival near
    // but move the bot, so there its own place decides.
    const std::vector<Case> cases = {
        {"middle of the deck", 0.0f, 0.3f, 0.8f, -1.5f, TruckStage::Calm, "contest"},
        {"truck warning", 0.0f, 0.3f, 0.8f, -1.5f, TruckStage::Warning, "hold"},
        {"truck active", 0.0f, 0.3f, 0.8f, -1.5f, TruckStage::Active, "contest"},
        {"off to the side", 1.0f, 0.3f, 0.8f, -1.5f, TruckStage::Calm, "hold"},
        {"at the rear edge", 0.0f, 1.85f, 0.3f, -1.0f, TruckStage::Calm, "hold"},
        {"rival out of reach", -0.5f, 1.7f, 1.5f, -1.9f, TruckStage::Calm, "hold"},
    };
    for (const Case& c : cases) {
        BotRig rig;
        KingBot& bot = rig.bot_behind(0, c.x, c.z);
        RigidBody3D* rival = rig.add_car(rig.scene.at_trailer(c.rival_x, c.rival_z), rig.scene.trailer_yaw());
        // Deck contact comes from this list here, not from the poses, so both cars must be named.
        rig.scene.on_deck = {bot.body, rival};
        rig.scene.holds = {{rival, 2.5}};  // above HOLD_THREAT_SECONDS at level 1
        rig.scene.truck.stage = c.stage;
        // Half a second gives the bot time for several decisions, so the state checked is a
        // settled one.
        for (int i = 0; i < 30; ++i) {
            rig.scene.clock += STEP;
            const BotStep command = step_bot(bot, rig.scene, STEP);
            if (bot.state == "contest") {
                EXPECT_FALSE(command.brake);
            }
        }
        // The rival is seen in every row, so a hold is a choice and not a failure to notice it.
        EXPECT_EQ(bot.deck_threat(), rival) << c.name;
        EXPECT_EQ(bot.state, c.state) << c.name;
    }
}

// Below the threat hold, a bot contests on its own rhythm: while sin(1.8 t + phase) stands above
// its behaviour's threshold, lowered 0.1 per level.
TEST(KingBotDeck, ContestRhythmFollowsBehaviourAndLevel) {
    // Indexed by the behaviour's value. At level 2 the lowest falls to 0.18 - 0.2 = -0.02, so such
    // a bot contests for just over half of each swing.
    const std::array<double, 3> threshold = {0.18, 0.72, 0.48};
    for (int behavior : {KingBot::AGGRESSIVE, KingBot::STRATEGIC, KingBot::BLOCKER}) {
        for (int level = 0; level <= 2; ++level) {
            BotRig rig;
            rig.scene.level = level;
            KingBot& bot = rig.bot_behind(0, 0.0f, 0.0f);
            // Both are set: a bot left VARIABLE could change its behaviour during the run and so
            // its threshold.
            bot.personality = bot.behavior = behavior;
            RigidBody3D* rival = rig.add_car(rig.scene.at_trailer(0.9f, -1.6f), rig.scene.trailer_yaw());
            rig.scene.on_deck = {bot.body, rival};
            // Well below the hold that counts as a threat, which would force a contest whatever
            // the sine says.
            rig.scene.holds = {{rival, 0.5}};
            int contests = 0, holds = 0;
            // One swing lasts 2 pi / 1.8, about 3.5 s, so 8 s cover more than two and both
            // outcomes must turn up.
            for (int i = 0; i < 60 * 8; ++i) {
                rig.scene.clock += STEP;
                step_bot(bot, rig.scene, STEP);
                // The timer holds its full interval only in the step that decided. In other steps
                // the state is older than the clock, and comparing it with the sine of now would
                // fail near the threshold.
                const bool decided = bot.think_timer == bot_skill::THINK_SECONDS[static_cast<std::size_t>(level)] + bot.decision_stagger();
                if (!decided || !bot.deck_threat()) continue;
                const bool committed =
                    std::sin(rig.scene.clock * 1.8 + bot.decision_phase) > threshold[static_cast<std::size_t>(behavior)] - level * 0.1;
                ASSERT_EQ(bot.state, committed ? "contest" : "hold") << behavior << " " << level << " at " << rig.scene.clock;
                (committed ? contests : holds)++;
            }
            EXPECT_GT(contests, 0) << behavior << " " << level;
            EXPECT_GT(holds, 0) << behavior << " " << level;
        }
    }
}

// Boarding with a rival on the deck, the bot aims beside it on its pass side: 0.5 m for an
// aggressive bot, 0.38 m otherwise, within the deck's middle 1.2 m.
TEST(KingBotDeck, BoardingAimsBesideTheRival) {
    struct Case {
        int behavior;
        float rival_x;
        double offset;
    };
    // Worked through: a rival at 0.5 passed on the left gives 0.5 - 0.38 = 0.12, or 0 with the
    // wider gap of an aggressive bot. A rival at 1.2 gives 0.7, which is cut to 0.6, half of the
    // middle 1.2 m.
    for (const Case& c : {Case{KingBot::STRATEGIC, 0.5f, 0.5 - 0.38}, Case{KingBot::AGGRESSIVE, 0.5f, 0.0},
                          Case{KingBot::BLOCKER, -0.5f, -0.5 + 0.38}, Case{KingBot::AGGRESSIVE, 1.2f, 0.6}}) {
        BotRig rig;
        KingBot& bot = rig.bot_behind(0, 0.0f, 9.0f);
        bot.personality = bot.behavior = c.behavior;
        RigidBody3D* rival = rig.add_car(rig.scene.at_trailer(c.rival_x, 0.0f), rig.scene.trailer_yaw());
        rig.scene.on_deck = {rival};
        for (int i = 0; i < 30; ++i) {
            rig.scene.clock += STEP;
            step_bot(bot, rig.scene, STEP);  // held in place behind the ramp
        }
        EXPECT_EQ(bot.state, "boarding");
        ASSERT_EQ(bot.deck_threat(), rival);
        EXPECT_EQ(bot.pass_side, c.rival_x > 0 ? -1 : 1) << "passes on the rival's free side";
        EXPECT_NEAR(bot.approach_offset, c.offset, 1e-4) << c.behavior << " " << c.rival_x;
    }
}

// Holding, the bot steers for its defence line: against the trailer's yaw, or a BLOCKER across
// the path of the car coming up behind it.
TEST(KingBotDeck, HoldSteersForTheDefenceLine) {
    struct Case {
        const char* name;
        int behavior;
        double yaw_rate;
        bool chaser;
        double steer;
    };
    // The steer values below scale with this level's gain, so tuning it does not break the rows.
    const double gain = bot_skill::STEERING_GAIN[2];
    const std::vector<Case> cases = {
        {"still trailer", KingBot::AGGRESSIVE, 0.0, false, 0.0},
        {"trailer turning left", KingBot::STRATEGIC, 0.2, false, (0.0 + 0.24) * 0.55 * gain},
        {"trailer turning hard right", KingBot::AGGRESSIVE, -0.5, false, (0.0 - 0.3) * 0.55 * gain},
        {"blocker meets a chaser", KingBot::BLOCKER, 0.2, true, (0.0 - 0.45) * 0.55 * gain},
        {"non-blocker ignores it", KingBot::AGGRESSIVE, 0.0, true, 0.0},
    };
    for (const Case& c : cases) {
        BotRig rig;
        rig.scene.level = 2;  // no steering wobble
        rig.scene.yaw_rate = c.yaw_rate;
        KingBot& bot = rig.bot_behind(0, 0.0f, 0.0f);
        bot.personality = bot.behavior = c.behavior;
        if (c.chaser) rig.add_car(rig.scene.at_trailer(1.0f, 3.0f), rig.scene.trailer_yaw());
        // The chaser is left out of the list: it is behind the deck, not on it, so there is nobody
        // to contest and the bot holds.
        rig.scene.on_deck = {bot.body};
        rig.scene.clock += STEP;
        const BotStep command = step_bot(bot, rig.scene, STEP);
        EXPECT_EQ(bot.state, "hold") << c.name;
        EXPECT_NEAR(command.steer, c.steer, 1e-4) << c.name;
    }
}

// Closed loop on flat ground: from behind the truck the bot lines up, climbs the ramp and
// stays on the deck while the truck drives on.
TEST(KingBotDrive, ClimbsOntoTheDeckAndHoldsIt) {
    for (int level = 0; level <= 2; ++level) {
        for (float start_x : {-3.0f, 0.5f, 4.0f}) {
            BotRig rig;
            rig.scene.level = level;
            // The list of cars on the deck stays empty in this test; contact has to follow from
            // where the bot really is.
            rig.scene.deck_from_pose = true;
            KingBot& bot = rig.bot_behind(2, start_x, 20.0f);
            // Starts the bot at the truck's speed, so that it need not get going from rest while
            // the truck pulls away.
            rig.drives[0]->speed_value = 6.0;
            std::set<std::string> states;
            int on_deck_steps = 0;
            for (int i = 0; i < 60 * 20; ++i) {
                rig.step(6.0);
                states.insert(bot.state);
                // Starts again from 0 whenever contact is lost, so the final count is one unbroken
                // stay up to the end of the run.
                on_deck_steps = rig.scene.vehicle_on_deck(*bot.body) ? on_deck_steps + 1 : 0;
            }
            EXPECT_TRUE(states.count("boarding")) << level << " " << start_x;
            EXPECT_EQ(bot.state, "hold") << level << " " << start_x;
            EXPECT_GT(on_deck_steps, 60 * 5) << "on the deck for the last 5 s at level " << level << " from " << start_x;
            const Vector3 local = rig.local(0);
            // Staying on is not enough: the bot must also have settled near the middle, whichever
            // side it came from.
            EXPECT_LT(std::abs(local.x), 0.8f);
        }
    }
}

// A bot stuck behind a slow car at the ramp queues aside, then comes back.
TEST(KingBotDrive, BlockedRampEntryMakesTheBotQueueAside) {
    BotRig rig;
    KingBot& bot = rig.bot_behind(1, 0.0f, 11.0f);
    // Stands 3.5 m ahead of the bot and slightly to the right, between it and the ramp.
    RigidBody3D* blocker = rig.add_car(rig.scene.at_trailer(0.3f, 7.5f), rig.scene.trailer_yaw());
    blocker->set_linear_velocity(rig.scene.trailer_forward() * 5.0f);
    rig.drives[0]->speed_value = 3.0;
    // Set directly instead of through step(), which would move the truck and open the gap. The
    // speeds claim motion, the poses stay fixed.
    rig.scene.deck_fixture.surface_velocity = rig.scene.trailer_forward() * 5.0f;
    int first_queue = -1;
    for (int i = 0; i < 60 && first_queue < 0; ++i) {
        rig.scene.clock += STEP;
        step_bot(bot, rig.scene, STEP);  // nothing moves: the entry stays blocked
        if (bot.state == "queue") first_queue = i;
    }
    ASSERT_GE(first_queue, 0);
    // Counts from the first step, with three steps of slack for the decision interval.
    EXPECT_NEAR(first_queue * STEP, 0.29, 3 * STEP) << "level 1 waits 0.29 s";
    EXPECT_GT(bot.queue_left, 0.5);
    // Puts the blocker ahead of the truck and well to the side, so the entry is free when the
    // queueing time ends.
    blocker->set_global_position(rig.scene.at_trailer(5.0f, -20.0f));
    for (int i = 0; i < 60; ++i) {
        rig.scene.clock += STEP;
        step_bot(bot, rig.scene, STEP);
    }
    EXPECT_NE(bot.state, "queue") << "QUEUE_SECONDS plus the stagger, then back to the ramp";
}

TEST(KingBotDrive, BrakesForACarJustAheadAndSteersAroundIt) {
    // Approaching from the right flank, 20 m behind the deck.
    BotRig rig;
    KingBot& bot = rig.bot_behind(0, 2.5f, 20.0f);
    bot.body->set_linear_velocity(rig.scene.trailer_forward() * 5.0f);
    rig.drives[0]->speed_value = 5.0;
    // 30 m to the side it has no influence, which gives the steering without traffic to compare
    // with.
    RigidBody3D* other = rig.add_car(rig.scene.at_trailer(30.0f, 18.0f), rig.scene.trailer_yaw());
    auto decide = [&] {
        // Clearing both timers makes this step decide anew and lets it pick a new side; otherwise
        // the previous command would simply be repeated.
        bot.think_timer = 0.0;
        bot.side_lock = 0.0;
        rig.scene.clock += STEP;
        return step_bot(bot, rig.scene, STEP);
    };
    const BotStep free_road = decide();
    EXPECT_EQ(bot.state, "approach");
    EXPECT_TRUE(free_road.gas);

    other->set_global_position(rig.scene.at_trailer(2.5f, 18.0f));  // 2 m ahead, standing
    // Closing at 5 m/s on a standing car 2 m ahead, going round is no longer enough and the bot
    // has to brake.
    BotStep command = decide();
    EXPECT_FALSE(command.gas);
    EXPECT_TRUE(command.brake);

    // With equal speeds the gap does not shrink, so the bot keeps its gas and only moves over.
    other->set_global_position(rig.scene.at_trailer(2.5f, 16.0f));  // 4 m ahead, same speed
    other->set_linear_velocity(rig.scene.trailer_forward() * 5.0f);
    command = decide();
    EXPECT_TRUE(command.gas);
    EXPECT_EQ(bot.pass_side, -1) << "a car dead ahead counts on the right: pass left";
    EXPECT_GT(command.steer - free_road.steer, 0.1) << "steers further left, round it";
}

// On a real route: the chase follows the circuit toward the truck.
struct RouteRig : BotRig {
    // Owned here, while the scene holds a raw pointer to it.
    std::unique_ptr<Circuit> route;
    explicit RouteRig(int track) : route(Circuit::create(track)) {
        // Route and track number are separate fields of the scene and must name the same circuit.
        scene.route = route.get();
        scene.track = track;
    }
    void place_truck(double station) {
        // Station and pose are set together, since a bot may read the truck's place from either.
        scene.station = station;
        scene.trailer() = route->sample(station);
    }
    KingBot& bot_on_route(int index, double station, double lane, std::uint64_t seed = 1) {
        const Transform3D pose = route->sample(station, lane);
        // The car is lifted 0.5 m above the road surface. Forward is the negative z axis of the
        // pose, so the bot starts facing along the route.
        return add_bot(index, pose.origin + Vector3(0, 0.5f, 0), yaw_of(-pose.basis.column(2)), seed);
    }
    // The truck drives on at `speed`; the bots follow.
    void drive(double speed) {
        // Unlike step(), this moves the truck by its station, so it follows the bends. The
        // velocity is set afterwards, from the heading at the new place.
        place_truck(route->advance_route(scene.station, speed * STEP));
        scene.deck_fixture.surface_velocity = scene.trailer_forward() * static_cast<float>(speed);
        scene.truck.speed = speed;
        scene.clock += STEP;
        for (std::size_t i = 0; i < bots.size(); ++i) {
            const BotStep command = step_bot(*bots[i], scene, STEP);
            toy_drive(*bots[i]->body, *drives[i], command, scene, STEP);
        }
    }
};

TEST(KingBotDrive, ChasesTheTruckAlongTheRoute) {
    for (int track : {Circuit::DOCKS, Circuit::QUARRY, Circuit::GLACIER, Circuit::FOREST, Circuit::MOON_BASE}) {
        RouteRig rig(track);
        rig.place_truck(120.0);
        // Starts 80 m behind. Closing to 20 m in 40 s asks for 1.5 m/s more than the truck's 8 on
        // average, bends included.
        KingBot& bot = rig.bot_on_route(1, 40.0, 0.0);
        double closest = 1e9;
        for (int i = 0; i < 60 * 40 && closest > 20.0; ++i) {
            rig.drive(8.0);
            closest = std::min(closest, static_cast<double>(bot.body->global_position().distance_to(rig.scene.trailer().origin)));
            const RouteProjection p = rig.route->nearest(bot.body->global_position());
            // Checked in every step and fatal, so that a bot cannot cut across the country to
            // reach the truck.
            ASSERT_LT(p.gap, rig.route->half_width + 3.0) << "stays on the road, track " << track << " step " << i;
        }
        EXPECT_LT(closest, 20.0) << "track " << track;
    }
}

// On the glacier a chasing bot's corner speed follows its model's grip on ice: a car that holds
// the ice better is braked later than one that slides.
TEST(KingBotDrive, GlacierCornerSpeedFollowsTheModelsIceGrip) {
    const std::unique_ptr<Circuit> glacier = Circuit::create(Circuit::GLACIER);
    // The lowest speed at which a bot at `station` brakes for the bend ahead (99 when it never does).
    auto braking_speed = [&](int model, double station) {
        // Each speed gets a new rig, so no timer or state carries over and the first speed that
        // brakes is the true threshold, to within 0.25 m/s.
        for (double speed = 4.0; speed <= 36.0; speed += 0.25) {
            BotRig rig;
            rig.scene.route = glacier.get();
            rig.scene.track = Circuit::GLACIER;
            // Far enough ahead that the bot is chasing, with the bend and not the truck as its
            // reason to brake.
            rig.scene.station = station + 120.0;
            rig.scene.trailer() = glacier->sample(rig.scene.station);
            const Transform3D pose = glacier->sample(station);
            KingBot& bot = rig.add_bot(1, pose.origin + Vector3(0, 0.5f, 0), yaw_of(-pose.basis.column(2)));
            bot.body->set_meta(vehicle_metas::MODEL, model);
            // Above the fastest speed tried, so the car's own limit never causes the braking.
            bot.body->set_meta(vehicle_metas::TOP_SPEED, 40.0);
            bot.body->set_linear_velocity(-pose.basis.column(2) * static_cast<float>(speed));
            rig.drives[0]->speed_value = speed;
            rig.scene.clock += STEP;
            const BotStep command = step_bot(bot, rig.scene, STEP);
            if (bot.state == "chase" && command.brake) return speed;
        }
        return 99.0;
    };
    // Models 2 and 8 hold the ice best and worst (grip 1.24 and 0.8).
    double best_ratio = 0.0;
    // The truck is set 120 m past the station; stopping 130 m before the end keeps it from running
    // over the end of the lap.
    for (double station = 0.0; station < std::min(glacier->length - 130.0, 600.0); station += 20.0) {
        const double sure = braking_speed(2, station);
        const double slippery = braking_speed(8, station);
        // Where even the model with less grip never brakes there is no bend to compare. If only
        // the other one never does, its 99 still counts as the higher speed.
        if (slippery >= 99.0) continue;
        EXPECT_GE(sure, slippery) << "station " << station;
        best_ratio = std::max(best_ratio, sure / slippery);
    }
    EXPECT_GT(best_ratio, 1.15) << "somewhere the grip on ice sets the corner speed";
}

TEST(KingBotDrive, ABotAheadOfTheTruckWaitsForIt) {
    RouteRig rig(Circuit::DOCKS);
    rig.place_truck(300.0);
    // 60 m past the truck along the route, so driving on would only widen the gap.
    KingBot& bot = rig.bot_on_route(0, 360.0, 0.0);
    rig.scene.deck_fixture.surface_velocity = rig.scene.trailer_forward() * 10.0f;
    const Vector3 forward = -bot.body->global_transform().basis.column(2);
    bot.body->set_linear_velocity(forward * 10.0f);
    rig.scene.clock += STEP;
    BotStep command = step_bot(bot, rig.scene, STEP);
    EXPECT_EQ(bot.state, "chase");
    EXPECT_TRUE(command.brake) << "it waits at 8 m/s";
    bot.body->set_linear_velocity(forward * 7.0f);
    // Otherwise the braking just decided would be held until the next thinking interval.
    bot.think_timer = 0.0;
    rig.scene.clock += STEP;
    command = step_bot(bot, rig.scene, STEP);
    EXPECT_TRUE(command.gas);
    EXPECT_FALSE(command.brake);

    // A bot behind the truck at the same speed keeps pushing.
    RouteRig behind(Circuit::DOCKS);
    behind.place_truck(300.0);
    KingBot& chaser = behind.bot_on_route(0, 240.0, 0.0);
    chaser.body->set_linear_velocity(-chaser.body->global_transform().basis.column(2) * 10.0f);
    behind.scene.clock += STEP;
    // At the same 10 m/s as the braking bot above, so it is the place relative to the truck that
    // decides, not the speed.
    EXPECT_TRUE(step_bot(chaser, behind.scene, STEP).gas);
}

TEST(KingBotDrive, KeepsItsOwnLineOffTheGrid) {
    for (int level = 0; level <= 2; ++level) {
        RouteRig rig(Circuit::DOCKS);
        rig.scene.level = level;
        // The round starts here, so the time in the loop is also the time since the start.
        rig.scene.clock = 0.0;
        rig.place_truck(400.0);
        KingBot& bot = rig.bot_on_route(0, 100.0, 3.0);  // chase lane -1.2, starting 3 m right
        bot.personality = bot.behavior = KingBot::AGGRESSIVE;
        rig.drives[0]->speed_value = 5.0;  // not stuck
        // How long a bot keeps the line it started on, in seconds: beginners hold it longest.
        const double own_line = std::array<double, 3>{2.4, 1.8, 1.0}[static_cast<std::size_t>(level)];
        std::vector<double> steer_early, steer_late;
        const Transform3D start = bot.body->global_transform();
        for (double t = STEP; t < own_line + 0.5; t += STEP) {
            // Puts the car back each time, so a change in steering comes from the aim and not from
            // the car having moved.
            bot.body->set_global_transform(start);  // the car does not move
            rig.scene.clock = t;
            const BotStep command = step_bot(bot, rig.scene, STEP);
            (t < own_line - 0.1 ? steer_early : steer_late).push_back(command.steer);
        }
        ASSERT_FALSE(steer_late.empty());
        // Positive steering is to the left. The last command from before the change is compared
        // with one about half a second after it, when the aim has gone from 3 m right toward -1.2.
        EXPECT_GT(steer_late.back() - steer_early.back(), 0.2) << "after the grid it heads left for its lane, level " << level;
    }
}

// Same seed, same scene history: the same decisions, step for step.
TEST(KingBotDrive, SeededBotsDecideTheSameWay) {
    auto run = [](std::uint64_t seed) {
        RouteRig rig(Circuit::DOCKS);
        rig.place_truck(150.0);
        // Five bots 6 m apart, on alternating sides, close enough to have to deal with each other;
        // a difference in one would soon spread to the rest.
        for (int k = 0; k < 5; ++k) rig.bot_on_route(k, 60.0 + 6.0 * k, (k % 2 ? 2.5 : -2.5), seed);
        std::vector<std::tuple<std::size_t, bool, bool, double, std::string, int>> trace;
        for (int i = 0; i < 60 * 25; ++i) {
            rig.drive(9.0);
            // Recorded after all bots have moved, with the steering unrounded: the runs are
            // compared for exact equality, so even a tiny drift fails.
            for (std::size_t k = 0; k < rig.bots.size(); ++k)
                trace.emplace_back(k, rig.bots[k]->gas, rig.bots[k]->brake, rig.bots[k]->steer, rig.bots[k]->state,
                                   rig.bots[k]->behavior);
        }
        return trace;
    };
    const auto a = run(31337);
    EXPECT_EQ(a, run(31337));
    // Shows that the seed really reaches the decisions; without it the equality above could hold
    // for bots that ignore the seed.
    EXPECT_NE(a, run(31338));
}

TEST(KingBotRound, BrokenSceneNumbersGiveNeutralSteering) {
    for (bool broken_clock : {false, true}) {
        BotRig rig;
        // Placed before the trailer is broken, so the bot's own pose is finite and only the scene
        // is at fault.
        KingBot& bot = rig.bot_behind(0, 0.0f, 12.0f);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        if (broken_clock) rig.scene.clock = std::numeric_limits<double>::quiet_NaN();
        else rig.scene.trailer().origin = Vector3(nan, 0.0f, nan);
        for (int i = 0; i < 30; ++i) {
            // A clock that is not a number stays so whatever is added, so it is broken in all 30
            // steps, through several decisions.
            rig.scene.clock += STEP;
            const BotStep command = step_bot(bot, rig.scene, STEP);
            ASSERT_TRUE(std::isfinite(command.steer)) << broken_clock << " " << i;
        }
    }
}

}  // namespace
}  // namespace velkstra::game
