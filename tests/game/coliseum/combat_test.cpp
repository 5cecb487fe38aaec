// The round referee: car-to-car damage from contacts, credit, kills, assists, shields, overtime,
// the time limit and draws.
#include <gtest/gtest.h>

#include "arena_car_support.hpp"
#include "game/coliseum/coliseum_config.hpp"
#include "game/coliseum/combat.hpp"

namespace velkstra::game {
namespace {

constexpr double DT = 1.0 / 60.0;
constexpr int PUCE = 0;
constexpr int BISON = 4;

// A PUCE at the origin facing -z, and a BISON 2 m to its right driving at it at 10 m/s.
struct Ram {
    std::vector<ArenaCar> cars;
    // Velocities from before the contact. The closing speed comes from these, so car 1's -10 along
    // x is what makes this a 10 m/s ram.
    std::vector<Vector3> previous;
    Combat combat;

    explicit Ram(double impulse = 10000.0) {
        cars = {test::car_at(0, PUCE, {0, 0.5f, 0}), test::car_at(1, BISON, {2, 0.5f, 0}, {-1, 0, 0})};
        // Both cars report the same collision, with impulses of 10000 and 5000, yet the pair must
        // yield one event. At 1000 kg each, 10000 N·s allows 36 m/s, so by default the impulse
        // does not limit the 10 m/s ram.
        cars[0].contacts = {test::car_contact(1, {static_cast<float>(-impulse), 0, 0})};
        cars[1].contacts = {test::car_contact(0, {static_cast<float>(impulse * 0.5), 0, 0})};
        previous = {{0, 0, 0}, {-10, 0, 0}};
        combat.setup({PUCE, BISON});
    }
    std::vector<ImpactEvent> step() { return combat.step(cars, previous, DT); }
};

TEST(Combat, RamDealsPowerZoneAndAttackShare) {
    Ram ram;
    const auto events = ram.step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].a, 0);
    EXPECT_EQ(events[0].b, 1);
    EXPECT_NEAR(events[0].speed, 10.0, 1e-4);
    // damage_a is what car a receives, not what it deals. The PUCE was standing still, so its
    // answer to the BISON is reduced to a tenth.
    EXPECT_NEAR(events[0].damage_a, 30.1158, 1e-3);   // the PUCE's flank
    EXPECT_NEAR(events[0].damage_b, 1.173744, 1e-4);  // the BISON's front, passive
    EXPECT_NEAR(ram.combat.health[0], 85.0 - 30.1158, 1e-3);
    EXPECT_NEAR(ram.combat.dealt[1], 30.1158, 1e-3);
    // Indexed by victim first, then by attacker.
    EXPECT_NEAR(ram.combat.contributions[0][1].damage, 30.1158, 1e-3);
}

TEST(Combat, SamePairDealsOnceUntilApartForSeparationTime) {
    Ram ram;
    int hits = 0;
    for (int i = 0; i < 30; ++i) hits += static_cast<int>(ram.step().size());
    EXPECT_EQ(hits, 1);  // continuous contact: once
    // The contacts are copied before they are cleared so that the identical touch can be put back
    // after each gap.
    const std::vector<ArenaContact> touching[] = {ram.cars[0].contacts, ram.cars[1].contacts};
    ram.cars[0].contacts.clear();
    ram.cars[1].contacts.clear();
    for (int i = 0; i < 16; ++i) ram.step();  // 0.267 s apart: still locked
    ram.cars[0].contacts = touching[0];
    ram.cars[1].contacts = touching[1];
    EXPECT_TRUE(ram.step().empty());
    ram.cars[0].contacts.clear();
    ram.cars[1].contacts.clear();
    for (int i = 0; i < 17; ++i) ram.step();  // 0.283 s
    ram.cars[0].contacts = touching[0];
    ram.cars[1].contacts = touching[1];
    EXPECT_EQ(ram.step().size(), 1u);
}

TEST(Combat, ImpulseBoundsTheClosingSpeed) {
    // Reduced mass 500 kg: an impulse of 1000 N·s allows 3.6 m/s, 500 N·s allows 1.8 m/s.
    Ram weak(1000.0);
    const auto events = weak.step();
    ASSERT_EQ(events.size(), 1u);
    // The bound uses the larger impulse reported for the pair: 1000 / 500 * 1.8 = 3.6, whereas
    // adding both sides would give 5.4.
    EXPECT_NEAR(events[0].speed, 3.6, 1e-3);
    Ram tiny(500.0);
    // 1.8 m/s is under the 2.2 m/s damage threshold. Without a lock, a soft touch does not stop a
    // real hit by the same pair soon after.
    EXPECT_TRUE(tiny.step().empty());
    EXPECT_TRUE(tiny.combat.locks.empty());  // no damage, no lock
}

TEST(Combat, ZeroOrNonFiniteMassesAreSkipped) {
    Ram ram;
    // The masses feed the reduced mass that the impulse is divided by, so a zero or NaN mass has
    // no usable closing speed.
    ram.cars[1].mass = 0.0;
    EXPECT_TRUE(ram.step().empty());
    Ram nan_mass;
    nan_mass.cars[0].mass = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(nan_mass.step().empty());
    // Health is checked as well, because a NaN that reached it would stay there through later
    // subtractions.
    EXPECT_DOUBLE_EQ(nan_mass.combat.health[0], 85.0);
}

TEST(Combat, RoofContactUsesTheRoofMultiplier) {
    // Car 1 lands on car 0's roof: the normal (from 1 into 0) points down, the point is at roof height.
    std::vector<ArenaCar> cars = {test::car_at(0, 12, {0, 0, 0}), test::car_at(1, 0, {0, 1.5f, 0})};
    ArenaContact c = test::car_contact(1, {0, -20000, 0});
    c.has_normal = true;
    c.normal = {0, -1, 0};
    c.self_point = {0, 1.0f, 0};
    c.point = {0, 1.0f, 0};
    // One car's report is enough; car 1 lists no contact.
    cars[0].contacts = {c};
    Combat combat;
    combat.setup({12, 0});
    const auto events = combat.step(cars, {{0, 0, 0}, {0, -8, 0}}, DT);
    ASSERT_EQ(events.size(), 1u);
    // Car 1 falls at 8 m/s and is the full attacker, so its power applies: 5.8 * 1.65 * 1.266667 *
    // 2.0 = 24.244, below the cap.
    EXPECT_NEAR(events[0].damage_a, coliseum_config::hit_damage(8.0, coliseum_config::POWER[0], 2.0, 1.0), 1e-3);
}

TEST(Combat, KillCreditIsSharedByRemainingHealth) {
    Combat combat;
    combat.setup({0, 1, 1});
    combat.health[0] = 10.0;
    combat.health[1] = 100.0;
    std::vector<ImpactEvent> events(2);
    events[0].a = 0, events[0].b = 1, events[0].damage_a = 30.0;
    events[1].a = 0, events[1].b = 2, events[1].damage_a = 10.0;
    combat.apply_events(events);
    EXPECT_DOUBLE_EQ(combat.health[0], 0.0);
    // The hits ask for 40 but 10 health is left, so credit is scaled: 10 * 30 / 40 = 7.5 and 10 *
    // 10 / 40 = 2.5. Dealt damage thus never exceeds what the victim lost here, and the kill goes
    // to the larger share.
    EXPECT_NEAR(combat.dealt[1], 7.5, 1e-9);
    EXPECT_NEAR(combat.dealt[2], 2.5, 1e-9);
    EXPECT_EQ(combat.kills[1], 1);
    EXPECT_EQ(combat.kills[2], 0);
    EXPECT_DOUBLE_EQ(combat.health[1], 120.0);  // + KILL_RECOVERY
    EXPECT_DOUBLE_EQ(combat.health[2], 145.0);  // already at its maximum
    EXPECT_TRUE(combat.credited_victims[1].contains(0));
    EXPECT_EQ(combat.eliminated, std::vector<int>{0});
    EXPECT_EQ(combat.winner, Combat::RUNNING);  // two cars left
}

TEST(Combat, KillerEliminatedInTheSameStepKeepsTheKillWithoutHeal) {
    Combat combat;
    combat.setup({0, 0, 0});
    combat.health[0] = 5.0;
    combat.health[1] = 5.0;
    std::vector<ImpactEvent> events(1);
    // Both sides of an event land before eliminations are settled, so neither car's death cancels
    // its own hit.
    events[0].a = 0, events[0].b = 1, events[0].damage_a = 10.0, events[0].damage_b = 10.0;
    combat.apply_events(events);
    EXPECT_EQ(combat.kills[0], 1);
    EXPECT_EQ(combat.kills[1], 1);
    // Healing a killer that died in the same step would bring it back into the round.
    EXPECT_DOUBLE_EQ(combat.health[0], 0.0);
    EXPECT_EQ(combat.winner, 2);
    EXPECT_EQ(combat.finish_reason, "last_survivor");
}

TEST(Combat, WallEliminationCreditsAssistsButNoKill) {
    Combat combat;
    combat.setup({0, 0, 0});
    std::vector<ImpactEvent> hit(1);
    // An assist needs 20 % of the victim's maximum: 17 for a PUCE, which 30 clears.
    hit[0].a = 0, hit[0].b = 1, hit[0].damage_a = 30.0;  // >= 20 % of 85
    combat.apply_events(hit);
    combat.time = 5.0;
    std::vector<ImpactEvent> wall = {ImpactEvent::environmental(0, 100.0, 9.0, "boundary_hit")};
    // The victim has 55 left, so the wall's 100 eliminates it 5 s after car 1's hit, and a wall
    // takes no kill credit.
    combat.apply_events(wall);
    EXPECT_EQ(combat.kills[1], 0);
    EXPECT_EQ(combat.assists[1], 1);
    // credited_victims records assists as well as kills.
    EXPECT_TRUE(combat.credited_victims[1].contains(0));

    // Older than the 10 s window: nothing.
    Combat late;
    late.setup({0, 0, 0});
    late.apply_events(hit);
    late.time = 10.5;
    late.apply_events(wall);
    EXPECT_EQ(late.assists[1], 0);
}

TEST(Combat, ShieldCutsCarAndWallDamageButNotFalls) {
    Combat combat;
    combat.setup({0, 0});
    combat.shields[0].request(1, true);
    std::vector<ImpactEvent> events = {ImpactEvent::environmental(0, 10.0, 5, "boundary_hit"),
                                       ImpactEvent::environmental(0, 10.0, 5, "promontoire_fall")};
    ImpactEvent car;
    car.a = 0, car.b = 1, car.damage_a = 10.0, car.damage_b = 10.0;
    events.push_back(car);
    combat.apply_events(events);
    // The shield's 0.4 is written back into the event, so callers see the reduced amount.
    EXPECT_DOUBLE_EQ(events[0].damage_a, 4.0);
    EXPECT_DOUBLE_EQ(events[1].damage_a, 10.0);
    EXPECT_DOUBLE_EQ(events[2].damage_a, 4.0);
    EXPECT_DOUBLE_EQ(events[2].damage_b, 10.0);
    // 4 from the wall, 10 from the fall and 4 from the car make 18.
    EXPECT_DOUBLE_EQ(combat.health[0], 85.0 - 18.0);
}

TEST(Combat, ShieldRaisedInAStepFirstProtectsTheNextAndLastsItsDuration) {
    Combat combat;
    combat.setup({0, 0});
    std::vector<ArenaCar> cars = {test::car_at(0, 0, {0, 0, 0}), test::car_at(1, 0, {20, 0, 0})};
    // Motionless cars 20 m apart, so nothing but time acts on the shield.
    const std::vector<Vector3> still(2);
    combat.shields[0].request(1, true);
    int protected_steps = 0;
    for (int i = 0; i < 200; ++i) {
        combat.step(cars, still, DT);
        // Read after the step, so this counts the steps that leave protection for the next one.
        // The loop runs past 150 to show that it ends.
        protected_steps += combat.shields[0].active() ? 1 : 0;
    }
    // 2.5 s is 150 steps; the step that brings it to zero may or may not still protect by rounding.
    EXPECT_GE(protected_steps, 149);
    EXPECT_LE(protected_steps, 150);
}

TEST(Combat, OvertimeTriplesEveryDamage) {
    Combat combat;
    combat.setup({1, 1, 1});
    EXPECT_TRUE(combat.begin_overtime());
    EXPECT_FALSE(combat.begin_overtime());  // once
    std::vector<ImpactEvent> events = {ImpactEvent::environmental(0, 5.0, 5, "boundary_scrape"),
                                       ImpactEvent::environmental(1, 5.0, 5, "promontoire_fall")};
    ImpactEvent car;
    car.a = 1, car.b = 2, car.damage_b = 10.0;
    events.push_back(car);
    combat.apply_events(events);
    // Tripling happens when damage is applied, to walls, falls and cars alike: 5 becomes 15 and 10
    // becomes 30, which is also what the attacker is credited with.
    EXPECT_DOUBLE_EQ(combat.health[0], 145.0 - 15.0);
    EXPECT_DOUBLE_EQ(combat.health[1], 145.0 - 15.0);
    EXPECT_DOUBLE_EQ(combat.health[2], 145.0 - 30.0);
    EXPECT_DOUBLE_EQ(combat.dealt[1], 30.0);
    EXPECT_DOUBLE_EQ(events[2].damage_b, 10.0);  // events keep the amount before overtime

    Combat lone;
    lone.setup({0, 0});
    lone.health[1] = 0.0;
    // Overtime needs at least two cars alive; a refusal leaves the flag down.
    EXPECT_FALSE(lone.begin_overtime());
    EXPECT_FALSE(lone.overtime);
}

TEST(Combat, DoubleKnockOutIsADrawForTheLastTwoOnly) {
    Combat combat;
    combat.setup({0, 0, 0});
    std::vector<ArenaCar> cars = {test::car_at(0, 0, {0, 0, 0}), test::car_at(1, 0, {10, 0, 0}), test::car_at(2, 0, {-10, 0, 0})};
    const std::vector<Vector3> still(3);
    std::vector<ImpactEvent> first = {ImpactEvent::environmental(2, 200.0, 9, "boundary_hit")};
    // Car 2 goes out in a step of its own, so it is already placed third when the other two fall
    // together and has no part in the draw.
    combat.step(cars, still, DT, first);
    ImpactEvent both;
    both.a = 0, both.b = 1, both.damage_a = 200.0, both.damage_b = 200.0;
    combat.step(cars, still, DT, {both});
    EXPECT_EQ(combat.winner, Combat::DRAW);
    EXPECT_EQ(combat.finish_reason, "double_ko");
    EXPECT_EQ(combat.eliminated, (std::vector<int>{2, 0, 1}));
    EXPECT_TRUE(combat.is_draw(0));
    EXPECT_TRUE(combat.is_draw(1));
    EXPECT_FALSE(combat.is_draw(2));
    // Standings run backwards through the elimination order, so the last car out comes first even
    // in a draw.
    EXPECT_EQ(combat.standings(), (std::vector<int>{1, 0, 2}));

    const double time = combat.time;
    // A finished round is frozen: a further step returns no events and does not advance the clock.
    EXPECT_TRUE(combat.step(cars, still, DT, first).empty());
    EXPECT_DOUBLE_EQ(combat.time, time);
}

TEST(Combat, TimeLimitRanksByKillsDamageThenHealthShare) {
    Combat combat;
    combat.setup({1, 1, 1, 1});
    combat.kills = {1, 1, 0, 0};
    // Both amounts become 4000 hundredths. Comparing the raw doubles would make car 0 the winner
    // over a 0.003 difference.
    combat.dealt = {40.004, 40.001, 90.0, 0.0};  // equal to the hundredth
    combat.health = {72.5, 72.5, 145.0, 0.0};
    combat.eliminated = {3};
    EXPECT_EQ(combat.standings(), (std::vector<int>{0, 1, 2, 3}));  // running: slot order
    combat.finish_at_limit();
    EXPECT_EQ(combat.finish_reason, "time_limit");
    EXPECT_EQ(combat.winner, Combat::DRAW);
    EXPECT_TRUE(combat.is_draw(0));
    EXPECT_TRUE(combat.is_draw(1));
    // Car 2 dealt the most damage and has full health, but kills are compared first and it has
    // none.
    EXPECT_FALSE(combat.is_draw(2));
    EXPECT_FALSE(combat.is_draw(3));
    // The score holds kills, damage in hundredths and health share in ten-thousandths: 72.5 / 145
    // is one half, hence 5000.
    EXPECT_EQ(combat.time_score(0), (std::array<long long, 3>{1, 4000, 5000}));

    Combat clear;
    clear.setup({1, 1});
    clear.health = {100.0, 145.0};
    clear.finish_at_limit();
    // With kills and damage level, the health share decides: 145 / 145 beats 100 / 145.
    EXPECT_EQ(clear.winner, 1);
    EXPECT_EQ(clear.standings(), (std::vector<int>{1, 0}));
}

}  // namespace
}  // namespace velkstra::game
