// Environment damage: wall hits and scrapes, TITAN roll-overs, promontoire falls and the descent push.
#include <gtest/gtest.h>

#include "arena_car_support.hpp"
#include "game/coliseum/boundary_damage.hpp"
#include "game/coliseum/promontoire.hpp"
#include "game/coliseum/promontoire_motion.hpp"
#include "game/coliseum/titan_roll.hpp"

namespace velkstra::game {
namespace {

constexpr double DT = 1.0 / 60.0;

ArenaContact wall_at(Vector3 point, Vector3 impulse) {
    ArenaContact c;
    c.other = ContactOther::boundary;
    c.point = point;
    c.impulse = impulse;
    c.normal = {-1, 0, 0};
    return c;
}

// A PUCE touching the wall at x = 52, moving with `velocity` the step before.
struct WallFixture {
    BoundaryDamage boundary;
    std::vector<ArenaCar> cars = {test::car_at(0, 0, {50.5f, 0.5f, 0})};
    std::vector<Vector3> previous = {{0, 0, 0}};
    std::vector<ImpactEvent> step() { return boundary.step(cars, previous, {85.0}, DT); }
};

TEST(BoundaryDamage, HitsAndScrapesTable) {
    struct Case {
        Vector3 velocity;
        float impulse;
        const char* kind;  // "" for no event
        double damage;
    };
    const Case cases[] = {
        {{8, 0, 0}, 20000, "boundary_hit", 12.9195},         // flank first into the wall (PUCE 1.35)
        {{2.19f, 0, 0}, 20000, "", 0.0},                      // at the threshold, no slide
        {{2.19f, 0, 10}, 20000, "boundary_scrape", 1.53 * DT}, // no hit, but a scrape
        {{0, 0, 1.5f}, 20000, "", 0.0},                      // sliding at the threshold
        {{0, 0, 30}, 20000, "boundary_scrape", 3.0 * DT},    // scrape cap
        // 2000 N·s on 1000 kg bounds the closing speed to 3.6 m/s: a small hit, not a 12 m/s one.
        {{12, 0, 0}, 2000, "boundary_hit", (3.6 - 2.2) * 1.65 * 1.35},
    };
    for (const Case& c : cases) {
        WallFixture f;
        f.cars[0].basis = Basis::looking_at({0, 0, -1});  // the wall on its right flank
        f.cars[0].contacts = {wall_at({52, 0.5f, 0}, {-c.impulse, 0, 0})};
        f.previous[0] = c.velocity;
        const auto events = f.step();
        if (std::string(c.kind).empty()) {
            EXPECT_TRUE(events.empty()) << c.velocity.x << " " << c.velocity.z;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << c.kind;
        EXPECT_EQ(events[0].kind, c.kind);
        EXPECT_TRUE(events[0].environment);
        EXPECT_EQ(events[0].b, -1);
        EXPECT_NEAR(events[0].damage_a, c.damage, 1e-4) << c.kind << " " << c.velocity.x;
    }
}

TEST(BoundaryDamage, BackingInIsCappedAndPinnedCarsOnlyScrape) {
    WallFixture f;
    f.cars[0].basis = Basis::looking_at({-1, 0, 0});  // the wall behind it
    f.cars[0].contacts = {wall_at({52, 0.5f, 0}, {-50000, 0, 0})};
    f.previous[0] = {20, 0, 3};
    auto events = f.step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_DOUBLE_EQ(events[0].damage_a, 26.0);
    for (int i = 0; i < 60; ++i) {
        for (const ImpactEvent& e : f.step()) EXPECT_EQ(e.kind, "boundary_scrape");
    }
    f.cars[0].contacts.clear();
    for (int i = 0; i < 17; ++i) f.step();  // 0.283 s off the wall
    EXPECT_TRUE(f.boundary.locks.empty());
    f.cars[0].contacts = {wall_at({52, 0.5f, 0}, {-50000, 0, 0})};
    events = f.step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "boundary_hit");
}

TEST(BoundaryDamage, PlateauFacesCountButTopsSlopesAndBasesDoNot) {
    ArenaContact face;
    face.other = ContactOther::promontoire_wall;
    face.normal = {1, 0.1f, 0};  // the face pushes the car toward +x: the wall is at -x
    EXPECT_TRUE(BoundaryDamage::wall_direction(face).is_equal_approx({-1, 0, 0}, 1e-5f));
    ArenaContact slope = face;
    slope.normal = {0.2f, 0.9f, 0};
    EXPECT_EQ(BoundaryDamage::wall_direction(slope), Vector3());
    ArenaContact base = face;
    base.other = ContactOther::ground;  // the arena resolves standards' bases and the floor to ground
    EXPECT_EQ(BoundaryDamage::wall_direction(base), Vector3());
    ArenaContact broken = face;
    broken.normal = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    EXPECT_EQ(BoundaryDamage::wall_direction(broken), Vector3());
    EXPECT_EQ(BoundaryDamage::wall_direction(ArenaContact{}), Vector3());

    // Touching the wall and the plateau at once: only the larger horizontal impulse is judged.
    WallFixture f;
    ArenaContact plateau = face;
    plateau.impulse = {30000, 0, 0};
    f.cars[0].contacts = {wall_at({52, 0.5f, 0}, {-20000, 0, 0}), plateau};
    f.previous[0] = {8, 0, 0};  // moving away from the plateau face at -x
    EXPECT_TRUE(f.step().empty());
    // Eliminated cars make no events.
    f.cars[0].contacts = {wall_at({52, 0.5f, 0}, {-20000, 0, 0})};
    EXPECT_TRUE(f.boundary.step(f.cars, f.previous, {0.0}, DT).empty());
}

// A TITAN (slot 0) with wheels on the roof of slot 1, rolling forward at `speed`.
struct RollFixture {
    TitanRoll roll;
    std::vector<ArenaCar> cars;
    std::vector<Vector3> previous;
    std::vector<double> health = {190, 85, 85};

    explicit RollFixture(float speed, int wheels = 2, int victims = 1) {
        cars = {test::car_at(0, 10, {0, 2.0f, 0}, {0, 0, -1}, 1750.0), test::car_at(1, 0, {0, 0, 0}),
                test::car_at(2, 12, {5, 0, 0})};
        const double weight = 1750.0 * 9.8;
        for (int v = 1; v <= victims; ++v) {
            for (int w = 0; w < wheels; ++w) {
                ArenaContact c;
                c.other = ContactOther::car;
                c.other_slot = v;
                c.wheel = true;
                c.shape = w + 10 * v;
                c.normal = {0, 1, 0};
                c.impulse = {0, static_cast<float>(weight / wheels * DT), 0};
                c.point = cars[v].position + Vector3(0, 1.0f, 0);
                c.self_point = c.point;
                cars[0].contacts.push_back(c);
            }
        }
        previous = {{0, 0, -speed}, {0, 0, 0}, {0, 0, 0}};
    }
    std::vector<ImpactEvent> step(const std::vector<ImpactEvent>& impacts = {}) {
        return roll.step(cars, health, previous, DT, impacts);
    }
};

TEST(TitanRoll, PowerIntoTheRoofPacedInEvents) {
    struct Case {
        float speed;
        double per_event;
    };
    // 1750 × 9.8 × speed × 1.5 / 450 health per second, capped at 60, over 0.2 s.
    const Case cases[] = {{1.0f, 1750 * 9.8 * 1.5 / 450 * 0.2}, {2.0f, 12.0}, {0.2f, 0.0}};
    for (const Case& c : cases) {
        RollFixture f(c.speed);
        std::vector<ImpactEvent> events;
        for (int i = 0; i < 12; ++i) {
            auto step = f.step();
            events.insert(events.end(), step.begin(), step.end());
        }
        if (c.per_event == 0.0) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << c.speed;  // twelve steps of 1/60 s make one period
        EXPECT_TRUE(events[0].titan_roll);
        EXPECT_FALSE(events[0].environment);
        EXPECT_EQ(events[0].a, 0);
        EXPECT_EQ(events[0].b, 1);
        EXPECT_DOUBLE_EQ(events[0].damage_a, 0.0);
        EXPECT_NEAR(events[0].damage_b, c.per_event, 1e-3);
    }
}

TEST(TitanRoll, WeightIsSharedBetweenVictims) {
    // Two wheels on each of two roofs, each wheel loaded with half the weight: twice the TITAN's
    // weight in all, so each pair gets half the power it would get alone.
    RollFixture f(1.0f, 2, 2);
    std::vector<ImpactEvent> events;
    for (int i = 0; i < 12; ++i) {
        auto step = f.step();
        events.insert(events.end(), step.begin(), step.end());
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NEAR(events[0].damage_b, 1750 * 9.8 * 0.5 * 1.5 / 450 * 0.2, 1e-3);
    EXPECT_NEAR(events[1].damage_b, 1750 * 9.8 * 0.5 * 2.0 / 450 * 0.2, 1e-3);  // MANTA roof 2.0
}

TEST(TitanRoll, NothingOnItsSideBelowTheRoofOrWhenThePairCollided) {
    RollFixture side(1.0f);
    side.cars[0].basis = Basis::looking_at({0, 0, -1}, {1, 0, 0});
    EXPECT_TRUE(side.step().empty());
    EXPECT_TRUE(side.roll.pending.empty());

    RollFixture flank(1.0f);
    for (auto& c : flank.cars[0].contacts) c.point = flank.cars[1].position + Vector3(0, 0.5f, 0);
    EXPECT_TRUE(flank.step().empty());
    EXPECT_TRUE(flank.roll.pending.empty());

    // Rolling for five steps, then a hard car-to-car hit: the remainder is flushed, no new damage.
    RollFixture hit(1.0f);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(hit.step().empty());
    ImpactEvent crash;
    crash.a = 0;
    crash.b = 1;
    const auto events = hit.step({crash});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].damage_b, 1750 * 9.8 * 1.5 / 450 * 5 * DT, 1e-3);
    EXPECT_TRUE(hit.roll.pending.empty());
}

TEST(Promontoire, HeightsAndTop) {
    struct Case {
        Vector3 at;
        double height;
    };
    const Case cases[] = {
        {{0, 0, 0}, 3.6},      {{16, 0, 0}, 3.6},  {{30, 0, 0}, 0.0}, {{23, 0, 0}, 1.8},
        {{0, 0, -23}, 1.8},    {{23, 0, 5.3f}, 0}, {{31, 0, 0}, 0.0}, {{16, 0, 10}, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(promontoire::height_at(c.at), c.height, 1e-5) << c.at.x << "," << c.at.z;
    EXPECT_FALSE(promontoire::on_top({11.32f, 0, 11.32f}));  // |x| + |z| > 22.627417
    EXPECT_TRUE(promontoire::on_top({11.3f, 0, 11.3f}));
    EXPECT_TRUE(promontoire::standard_position(0).is_equal_approx({10.29f, 3.6f, 10.29f}, 0.01f));
}

TEST(Promontoire, RouteGoesByARamp) {
    using promontoire::route;
    // Straight line far from the plateau: the target itself.
    auto r = route({40, 0.6f, 20}, {40, 0.6f, -20}, -1);
    EXPECT_EQ(r.ramp, -1);
    // Across the plateau: to the chosen foot first, then up, then down by the ramp nearest the target.
    r = route({45, 0.6f, 0}, {-45, 0.6f, 0}, -1);
    EXPECT_EQ(r.ramp, 0);
    EXPECT_TRUE(r.point.is_equal_approx({33, 0, 0}));
    r = route({33.5f, 0.6f, 1}, {-45, 0.6f, 0}, 0);
    EXPECT_TRUE(r.point.is_equal_approx({12, 3.6f, 0}));
    r = route({0, 4.2f, 0}, {-45, 0.6f, 0}, 0);
    EXPECT_EQ(r.ramp, 2);
    EXPECT_TRUE(r.point.is_equal_approx({-33, 0, 0}));
    // On a ramp but not above: back to the top point whatever the target.
    r = route({20, 2.5f, 0}, {45, 0.6f, 40}, -1);
    EXPECT_TRUE(r.point.is_equal_approx({12, 3.6f, 0}));
    // Both above: straight.
    r = route({0, 4.2f, 0}, {5, 4.2f, 5}, 2);
    EXPECT_EQ(r.ramp, -1);
}

TEST(PromontoireFalls, FallDamageTable) {
    struct Case {
        double drop, speed, damage;
    };
    const Case cases[] = {{0.9, 5.0, (25 - 14.44) * 0.5}, {0.89, 8.0, 0.0}, {3.6, 3.8, 0.0}, {3.6, 8.4, 24.0},
                          {1.5, 5.42, (5.42 * 5.42 - 14.44) * 0.5}};
    for (const Case& c : cases) EXPECT_NEAR(PromontoireMotion::fall_damage(c.drop, c.speed), c.damage, 1e-6);
}

TEST(PromontoireFalls, ChargedOnlyAfterSettlingAndAFlight) {
    PromontoireMotion m;
    EXPECT_DOUBLE_EQ(m.sample(0, 3.6, true, 0.0, DT), 0.0);  // fresh state never charges
    for (int i = 0; i < 8; ++i) m.sample(0, 3.6, true, 0.0, DT);  // settled > 0.12 s
    // A 0.033 s flight is too short.
    m.sample(0, 3.6, false, -2.0, DT);
    m.sample(0, 3.6, false, -2.0, DT);
    EXPECT_DOUBLE_EQ(m.sample(0, 0.0, true, -8.0, DT), 0.0);
    // Settled again, then a real flight: charged once, the bounce within 0.12 s is free.
    PromontoireMotion fresh;
    for (int i = 0; i < 10; ++i) fresh.sample(0, 3.6, true, 0.0, DT);
    for (int i = 0; i < 20; ++i) fresh.sample(0, 3.6, false, -8.4, DT);
    EXPECT_NEAR(fresh.sample(0, 0.0, true, -1.0, DT), 24.0, 1e-9);
    fresh.sample(0, 0.0, false, 2.0, DT);
    fresh.sample(0, 0.0, false, -6.0, DT);
    fresh.sample(0, 0.0, false, -6.0, DT);
    fresh.sample(0, 0.0, false, -6.0, DT);
    EXPECT_DOUBLE_EQ(fresh.sample(0, 0.0, true, -6.0, DT), 0.0);
}

TEST(PromontoireFalls, DrivingOffThePlateauCostsOffRouteAndCleanCorridorLandingsAFifth) {
    auto ground_contact = [](Vector3 at) {
        ArenaContact c;
        c.other = ContactOther::ground;
        c.normal = {0, 1, 0};
        c.point = {at.x, at.y - 0.6f, at.z};
        c.impulse = {0, 100, 0};
        return c;
    };
    // Off the diagonal edge onto the floor: full damage.
    {
        PromontoireMotion m;
        std::vector<ArenaCar> cars = {test::car_at(0, 0, {8, 4.2f, 8})};
        cars[0].contacts = {ground_contact(cars[0].position)};
        std::vector<Vector3> previous = {{0, 0, 0}};
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(m.events(cars, previous, {85}, DT).empty());
        cars[0].contacts.clear();
        cars[0].position = {13, 2.5f, 13};
        cars[0].velocity = previous[0] = {6, -8.4f, 6};
        for (int i = 0; i < 20; ++i) m.events(cars, previous, {85}, DT);
        cars[0].position = {14, 0.6f, 14};
        cars[0].contacts = {ground_contact(cars[0].position)};
        cars[0].velocity = {6, 0, 6};
        const auto events = m.events(cars, previous, {85}, DT);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, "promontoire_fall");
        EXPECT_NEAR(events[0].damage_a, 24.0, 1e-6);
    }
    // Off ramp 0's foot, landing upright and fast heading outward in its corridor: a fifth.
    {
        PromontoireMotion m;
        std::vector<ArenaCar> cars = {test::car_at(0, 0, {20, 3.6f * 10 / 14 + 0.6f, 0}, {1, 0, 0})};
        cars[0].contacts = {ground_contact(cars[0].position)};
        std::vector<Vector3> previous = {{10, 0, 0}};
        for (int i = 0; i < 10; ++i) m.events(cars, previous, {85}, DT);
        cars[0].contacts.clear();
        cars[0].position = {26, 2.6f, 0};
        cars[0].velocity = previous[0] = {10, -7, 0};
        for (int i = 0; i < 10; ++i) m.events(cars, previous, {85}, DT);
        cars[0].position = {32, 0.6f, 0};
        cars[0].contacts = {ground_contact(cars[0].position)};
        const auto events = m.events(cars, previous, {85}, DT);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NEAR(events[0].damage_a, PromontoireMotion::fall_damage(2.0, 7.0) * 0.2, 1e-6);
    }
}

TEST(PromontoireDescent, PushesDownhillUnderTheCap) {
    const Vector3 on_ramp(23, 1.8f + 0.6f, 0);
    const Vector3 down = Vector3(1, -3.6f / 14.0f, 0).normalized();
    struct Case {
        float speed;
        bool gas, brake, boosted;
        double expected;  // along the slope
    };
    // PUCE top speed 17: cap 19.975, boosted 24.769.
    const Case cases[] = {{10, true, false, false, 7.0},
                          {19.0f, true, false, false, 7.0 * (19.975 - 19.0) / 2.0},
                          {20.0f, true, false, false, 0.0},
                          {20.0f, true, false, true, 7.0},
                          {10, true, true, false, 0.0},
                          {0.2f, true, false, false, 0.0},
                          {-5, true, false, false, 0.0}};
    for (const Case& c : cases) {
        const Vector3 a =
            PromontoireMotion::descent_acceleration(on_ramp, down * c.speed, true, true, c.gas, c.brake, 17.0, c.boosted);
        EXPECT_NEAR(a.dot(down), c.expected, 1e-3) << c.speed;
    }
    EXPECT_EQ(PromontoireMotion::descent_acceleration({40, 0.6f, 0}, {10, 0, 0}, true, true, true, false, 17, false), Vector3());
}

}  // namespace
}  // namespace velkstra::game
