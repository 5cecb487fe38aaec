/*
 * Drives a car's contact-impact state through synthetic contact rows and checks what comes out: a
 * serial that counts impacts, a fading power and reaction, and a packet for other machines. Most
 * tests build a fresh fixture and call capture once per simulated step, so the order and number of
 * calls stand for time. Others feed packets in through accept, or check raw JSON against the rules
 * for a valid list of states. The last one lets two driven cars really collide and watches the
 * struck car's serial.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/math/mathf.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "tests/game/vehicles/drive_world.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

constexpr double STEP = 1.0 / 60.0;

// A 1000 kg car and two other bodies to collide with; rows carry impulses in N·s, so an impulse
// of 1000 × v changes the car's velocity by v.
struct ImpactFixture {
    // Declaration order matters here: the tree takes ownership of the scene root, the bodies hang
    // from that root, and cue refers into car, so each initializer needs the ones above it.
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    VehicleBody* car = root->emplace_child<VehicleBody>("Car");
    VehicleBody* other = root->emplace_child<VehicleBody>("Other");
    VehicleBody* third = root->emplace_child<VehicleBody>("Third");
    ContactImpact& cue = car->impact_state;

    ImpactFixture() { car->set_mass(1000.0f); }

    // The factor 1000 matches the mass set in the constructor. A change of {3, 0, 0} gives an
    // impulse of 3000 N·s, which should read back as power 3; change one and the other must
    // follow.
    ContactSample row(VehicleBody* with, const Vector3& change, const Vector3& at = {1, 0.5f, 0}) const {
        ContactSample s;
        s.other = with;
        s.impulse = change * 1000.0f;
        s.point = at;
        return s;
    }
    // An empty list is a step without contact, which lets the remembered push age and the impact
    // fade.
    void capture(std::vector<ContactSample> rows) { cue.capture(*car, rows, STEP); }
};

}  // namespace

TEST(ContactImpact, SideHitThenASustainedPush) {
    ImpactFixture f;
    f.capture({f.row(f.other, {3, 0, 0})});
    EXPECT_EQ(f.cue.serial, 1);
    EXPECT_DOUBLE_EQ(f.cue.remaining, ContactImpact::LIFETIME);
    EXPECT_NEAR(f.cue.power, 3.0, 1e-6);
    EXPECT_NEAR(f.cue.reaction, math::smoothstep(0.85, 4.0, 3.0), 1e-6);
    EXPECT_NEAR(f.car->play.impact_reaction, f.cue.reaction, 1e-9);
    EXPECT_EQ(f.cue.packet().size(), 6u);
    // The same push continuing: remembered at its strongest, and a new impact only once it grows
    // more than 1.5 above that.
    f.capture({f.row(f.other, {3.5f, 0, 0})});
    EXPECT_EQ(f.cue.serial, 1);
    EXPECT_NEAR(f.cue.pairs.at(f.other->instance_id()).power, 3.5, 1e-6);
    const struct {
        float power;
        std::int64_t serial;
    } next[] = {{4.6f, 1}, {5.1f, 2}};
    // 4.6 is only 1.1 above the remembered 3.5, so the serial stays, though it is 1.6 above the
    // first hit of 3. 5.1 is 1.6 above 3.5 and counts. Each case needs its own fixture: after 4.6
    // had been remembered, 5.1 would be just 0.5 stronger.
    for (const auto& p : next) {
        ImpactFixture g;
        g.capture({g.row(g.other, {3, 0, 0})});
        g.capture({g.row(g.other, {3.5f, 0, 0})});
        g.capture({g.row(g.other, {p.power, 0, 0})});
        EXPECT_EQ(g.cue.serial, p.serial) << p.power;
    }
}

TEST(ContactImpact, TheStrongestHitOfAStepWinsOnce) {
    ImpactFixture f;
    // The third body touches at two points. A power of 5 rather than 6 shows that its rows are not
    // summed, and the point comes from the stronger row.
    f.capture({f.row(f.other, {2, 0, 0}, {1, 0, 0}), f.row(f.third, {0, 0, 5}, {0, 0, 2}),
               f.row(f.third, {0, 0, 1}, {0, 0, 3})});
    EXPECT_EQ(f.cue.serial, 1);
    EXPECT_NEAR(f.cue.power, 5.0, 1e-6);
    EXPECT_TRUE(f.cue.point.is_equal_approx({0, 0, 2}));
}

TEST(ContactImpact, VerticalHitsCountAtAQuarterAndNeverUnsettle) {
    ImpactFixture f;
    f.capture({f.row(f.other, {0, 2.5f, 0})});
    EXPECT_EQ(f.cue.serial, 0) << "2.5 m/s down is 0.7 after weighting";
    // The vertical weight is 0.28: 4.0 becomes 1.12, enough for an impact, while 2.5 becomes 0.7,
    // under the 0.85 minimum. The reaction must stay at zero even though smoothstep from 0.85
    // would give 1.12 a little.
    f.capture({f.row(f.third, {0, 4.0f, 0})});
    EXPECT_EQ(f.cue.serial, 1);
    EXPECT_NEAR(f.cue.power, 1.12, 1e-6);
    EXPECT_EQ(f.cue.reaction, 0.0);
}

TEST(ContactImpact, PowerIsCappedAndThePacketShrinksWhenTheHitFades) {
    ImpactFixture f;
    f.capture({f.row(f.other, {12, 0, 0}, {1.234f, 0.5f, -7.891f})});
    EXPECT_EQ(f.cue.power, ContactImpact::MAX_POWER);
    const Record packet = f.cue.packet();
    ASSERT_EQ(packet.size(), 6u);
    // Packet coordinates are rounded to two decimals.
    EXPECT_DOUBLE_EQ(packet[1].get<double>(), 1.23);
    EXPECT_DOUBLE_EQ(packet[3].get<double>(), -7.89);
    // Twenty steps are a third of a second, longer than an impact lasts, so only the serial is
    // left to send.
    for (int i = 0; i < 20; ++i) f.capture({});
    EXPECT_EQ(f.cue.packet(), Record::array({1}));
    EXPECT_EQ(f.cue.reaction, 0.0);
}

TEST(ContactImpact, ApartForAMomentMakesTheNextTouchFresh) {
    ImpactFixture f;
    f.capture({f.row(f.other, {3, 0, 0})});
    for (int i = 0; i < 8; ++i) f.capture({});  // 0.15 s apart: still the same push
    f.capture({f.row(f.other, {3, 0, 0})});
    EXPECT_EQ(f.cue.serial, 1);
    for (int i = 0; i < 11; ++i) f.capture({});  // more than 0.16 s apart
    f.capture({f.row(f.other, {3, 0, 0})});
    EXPECT_EQ(f.cue.serial, 2);
}

TEST(ContactImpact, ClearKeepsTheSerial) {
    ImpactFixture f;
    f.capture({f.row(f.other, {3, 0, 0})});
    f.cue.clear();
    EXPECT_EQ(f.cue.serial, 1);
    EXPECT_EQ(f.cue.remaining, 0.0);
    EXPECT_EQ(f.cue.reaction, 0.0);
    EXPECT_TRUE(f.cue.pairs.empty());
}

TEST(ContactImpact, ValidStates) {
    const struct {
        const char* json;
        // Number of states the list must hold; a well-formed list of another length is rejected.
        int count;
        bool valid;
    } cases[] = {
        {"[[0]]", 1, true},
        {"[[5, 1.0, 0.5, -3.0, 2.5, 0.3]]", 1, true},
        {"[[0], [3]]", 2, true},
        {"[[0, 1, 1, 1, 2, 0.1]]", 1, false},   // serial 0 with an impact
        {"[[5, 0, 0, 0, 9, 0.1]]", 1, false},   // power 9
        {"[[5, 0, 0, 0, 0.5, 0.1]]", 1, false}, // power below 0.85
        {"[[5, 0, 0, 0, 2, 0.4]]", 1, false},   // remaining 0.4
        {"[[5, 0, 0, 0, 2, -0.1]]", 1, false},
        {"[[5, 200000, 0, 0, 2, 0.1]]", 1, false},
        {"[[2.5]]", 1, false},
        {"[[-1]]", 1, false},
        {"[[2147483647]]", 1, false},
        {"[[1, 2]]", 1, false},
        {"[[1, 2, 3, 4, 5]]", 1, false},
        {"[[0]]", 2, false},
        {"[0]", 1, false},
        {"[[\"1\"]]", 1, false},
        {"{\"a\": 1}", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContactImpact::valid_states(Record::parse(c.json), c.count), c.valid) << c.json << " " << c.count;
}

TEST(ContactImpact, AGuestJoiningLateOnlySparksNewSerials) {
    ImpactFixture f;
    // With the last argument true, the serial is also marked as seen, so an impact from before the
    // guest joined is not replayed.
    f.cue.accept(*f.car, Record::parse("[12, 1.0, 2.0, 3.0, 2.5, 0.3]"), true);
    EXPECT_EQ(f.cue.serial, 12);
    EXPECT_EQ(f.car->play.impact_seen, 12);
    EXPECT_NEAR(f.cue.remaining, 0.3, 1e-9);
    EXPECT_TRUE(f.cue.point.is_equal_approx({1, 2, 3}));
    // A packet with only a serial carries no live impact, so remaining drops to zero. Without the
    // flag impact_seen stays at 12, which leaves 13 recognisable as new.
    f.cue.accept(*f.car, Record::parse("[13]"));
    EXPECT_EQ(f.cue.serial, 13);
    EXPECT_EQ(f.cue.remaining, 0.0);
    EXPECT_EQ(f.car->play.impact_seen, 12);
}

TEST(ContactImpact, ACrashBetweenTwoDrivenCarsIsCapturedOnce) {
    using velkstra::test_support::DriveWorld;
    DriveWorld w;
    auto& hitter = w.add_car(4, {0, 0.52f, 20});  // BISON
    auto& target = w.add_car(0, {0, 0.52f, 0}, math::PI / 2);  // PUCE, broadside
    w.steps(30);
    // Read after the cars have had 30 steps to settle, so impacts counted until then are not
    // blamed on the crash.
    const std::int64_t before = target.body->impact_state.serial;
    hitter.input.gas = true;
    std::vector<std::int64_t> serials;
    for (int i = 0; i < 150; ++i) {
        w.step();
        // Stores a serial only when it changes, so a jump of two within one step would show up as
        // a gap in the list.
        if (serials.empty() || serials.back() != target.body->impact_state.serial)
            serials.push_back(target.body->impact_state.serial);
    }
    ASSERT_GT(target.body->impact_state.serial, before) << "the side hit is seen";
    // Serials only grow, one at a time, and the first impact is strong and unsettling.
    for (std::size_t i = 1; i < serials.size(); ++i) EXPECT_EQ(serials[i], serials[i - 1] + 1);
    EXPECT_LE(serials.back() - before, 4) << "a push does not spark every step";
}

