// The Coliseum bot's choices: targets, reversing, boost and seeding.
#include <gtest/gtest.h>

#include "arena_car_support.hpp"
#include "game/coliseum/coliseum_bot.hpp"

namespace velkstra::game {
namespace {

constexpr double DT = 1.0 / 60.0;

struct Field {
    std::vector<ArenaCar> cars;
    std::vector<double> health;
    std::vector<double> limits;
    std::vector<Shield> shields;
    std::string surface = "earth";
    BotView view() {
        limits.assign(cars.size(), 20.0);
        shields.resize(cars.size());
        return BotView{&cars, &health, surface, 1, &limits, &shields, DT};
    }
    // One step of `bot` driving on this field, read as its slot's input source.
    SlotInput drive(ColiseumBot& bot) {
        const BotView seen = view();
        bot.watch(&seen);
        const std::optional<SlotInput> input = bot.read(0);
        bot.watch(nullptr);
        EXPECT_TRUE(input.has_value());
        return input.value_or(SlotInput{});
    }
};

TEST(ColiseumBot, TargetsTheOnlyRivalAndIdlesWithoutOne) {
    Field f;
    f.cars = {test::car_at(0, 0, {0, 0.6f, 0}), test::car_at(1, 0, {30, 0.6f, 0})};
    f.health = {85, 85};
    ColiseumBot bot(0);
    const DriveInput c = f.drive(bot).drive;
    EXPECT_EQ(bot.target, 1);
    EXPECT_TRUE(c.gas);
    EXPECT_LT(c.steer, 0.0);  // the rival is to the right (+x) of a car facing -z
    f.health[1] = 0.0;
    const DriveInput idle = f.drive(bot).drive;
    EXPECT_EQ(bot.target, -1);
    EXPECT_FALSE(idle.gas);
    EXPECT_FALSE(idle.brake);
    EXPECT_FALSE(bot.read(0).has_value()) << "pointed at no round, it gives nothing";
}

TEST(ColiseumBot, PlainBotsSplitEqualRivalsBySlot) {
    // Slot 4 with rivals 1 and 2 at the same distance and health: (1 + 4) mod 3 = 2, (2 + 4) mod 3 = 0.
    Field f;
    f.cars = {test::car_at(0, 0, {0, 0.6f, 40}), test::car_at(1, 0, {10, 0.6f, 0}), test::car_at(2, 0, {-10, 0.6f, 0}),
              test::car_at(3, 0, {0, 0.6f, -40}), test::car_at(4, 0, {0, 0.6f, 0})};
    f.health = {0, 85, 85, 0, 85};
    ColiseumBot bot(4);
    f.drive(bot);
    EXPECT_EQ(bot.target, 2);
}

TEST(ColiseumBot, StuckBotsReverseForASlotDependentTime) {
    for (int slot : {3, 4, 5}) {
        Field f;
        f.cars.clear();
        for (int i = 0; i <= 5; ++i) f.cars.push_back(test::car_at(i, 0, {float(i * 8 - 20), 0.6f, 0}));
        f.health.assign(6, 0.0);
        f.health[slot] = 85;
        f.health[(slot + 1) % 6] = 85;
        ColiseumBot bot(slot);
        int first = -1;
        for (int step = 0; step < 240 && first < 0; ++step) {
            if (f.drive(bot).drive.brake) first = step;
        }
        // Still for 0.9 s, then the manoeuvre starts (its first step already spent).
        EXPECT_NEAR(first * DT, 0.9, 2 * DT) << slot;
        const double reversing = bot.recovery + DT;
        EXPECT_NEAR(reversing, 0.85 + (slot % 3) * 0.12, 1e-9) << slot;
    }
}

TEST(ColiseumBot, BoostWaitsForTheReactionTimeAndNeverOnThePromontoire) {
    for (const char* surface : {"earth", "promontoire"}) {
        Field f;
        f.surface = surface;
        f.cars = {test::car_at(0, 0, {0, 0.6f, 20}), test::car_at(1, 0, {0, 0.6f, 0})};
        f.cars[0].velocity = {0, 0, -12};
        f.health = {85, 85};
        ColiseumBot bot(0);
        int first = -1;
        for (int step = 0; step < 60 && first < 0; ++step) {
            if (f.drive(bot).boost_serial == 1) first = step;
        }
        // Asked once, the count stays: a repeated read asks nothing twice.
        if (first >= 0) {
            for (int step = 0; step < 30; ++step) EXPECT_EQ(f.drive(bot).boost_serial, 1);
        }
        if (std::string(surface) == "promontoire") {
            EXPECT_EQ(first, -1);
        } else {
            EXPECT_NEAR(first * DT, 0.3, 2 * DT);  // level 1
        }
    }
}

// The risk rule of computer-driven seats raises the shield through the bot's own shield count,
// and only while its shield is unspent.
TEST(ColiseumBot, RaisesItsShieldWhenARivalClosesInAndOnlyOnce) {
    struct Case {
        const char* what;
        float rival_speed;  // towards the bot, m/s
        bool spent;
        std::int64_t count;
    };
    for (const Case& c : {Case{"a rival closing fast", 8.0f, false, 1}, Case{"a slow rival", 3.0f, false, 0},
                          Case{"a spent shield", 8.0f, true, 0}}) {
        Field f;
        f.cars = {test::car_at(0, 0, {0, 0.6f, 0}), test::car_at(1, 0, {5, 0.6f, 0}, {-1, 0, 0})};
        f.cars[1].velocity = {-c.rival_speed, 0, 0};
        f.health = {85, 85};
        f.view();
        f.shields[0].used = c.spent;
        ColiseumBot bot(0);
        const BotView seen{&f.cars, &f.health, f.surface, 1, &f.limits, &f.shields, DT};
        bot.watch(&seen);
        EXPECT_EQ(bot.read(0)->shield_serial, c.count) << c.what;
        EXPECT_EQ(bot.read(1)->shield_serial, c.count) << c.what << ": the count stays";
    }
}

TEST(ColiseumBot, TheSameSeedDrawsTheSameBot) {
    ColiseumBot a(2), b(2), c(2);
    a.configure(99, {10, 0.6f, 30}, "promontoire");
    b.configure(99, {10, 0.6f, 30}, "promontoire");
    c.configure(100, {10, 0.6f, 30}, "promontoire");
    EXPECT_EQ(a.tactic, b.tactic);
    EXPECT_EQ(a.waypoint, b.waypoint);
    EXPECT_DOUBLE_EQ(a.waypoint_seconds, b.waypoint_seconds);
    EXPECT_TRUE(a.varied());
    EXPECT_FALSE(ColiseumBot(2).varied());
    EXPECT_FALSE(a.waypoint == c.waypoint && a.waypoint_seconds == c.waypoint_seconds);
}

}  // namespace
}  // namespace velkstra::game
