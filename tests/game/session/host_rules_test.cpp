// The rules every host applies to what its remote seats send: which input packet is held and for
// how long it drives, and how many messages a sender may send in a second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/session/held_input.hpp"
#include "game/session/sender_rate.hpp"

using namespace velkstra::game;

namespace {

SlotInput steering(double value) {
    SlotInput input;
    input.drive.steer = value;
    return input;
}

InputPacket packet(std::int64_t seq, double steer) { return InputPacket{seq, steering(steer)}; }

}  // namespace

// A packet is held only when newer than the one held; a cleared seat takes any seq again, a
// seat standing on its own (present off, as after a leave) keeps refusing older ones.
TEST(HeldInput, TakesOnlyNewerPacketsAndClearingForgetsTheSeq) {
    HeldInput held;
    EXPECT_FALSE(held.fresh(0.0)) << "nothing held drives nothing";
    EXPECT_TRUE(held.take(packet(5, 0.5), 1.0));
    EXPECT_FALSE(held.take(packet(5, -1.0), 1.01)) << "a repeated seq";
    EXPECT_FALSE(held.take(packet(3, -1.0), 1.02)) << "a late packet";
    ASSERT_TRUE(held.fresh(1.02));
    EXPECT_DOUBLE_EQ(held.fresh(1.02)->drive.steer, 0.5);
    EXPECT_DOUBLE_EQ(held.received, 1.0) << "a refused packet does not refresh the held one";

    held.present = false;
    EXPECT_FALSE(held.fresh(1.02));
    EXPECT_FALSE(held.take(packet(4, 0.1), 1.1)) << "standing keeps the seq";

    held.clear();
    EXPECT_TRUE(held.take(packet(1, 0.2), 1.2)) << "a returning sender counts from 1 again";
    EXPECT_DOUBLE_EQ(held.fresh(1.2)->drive.steer, 0.2);
}

TEST(HeldInput, DrivesForAQuarterSecondAfterItArrived) {
    EXPECT_DOUBLE_EQ(HeldInput::STALE_SECONDS, 0.25);
    struct Case {
        double age;
        bool drives;
    };
    for (const Case c : std::vector<Case>{{0.0, true}, {0.125, true}, {0.25, true}, {0.2501, false}, {3.0, false}}) {
        HeldInput held;
        held.take(packet(1, 1.0), 10.0);
        EXPECT_EQ(held.fresh(10.0 + c.age).has_value(), c.drives) << "age " << c.age;
    }
    HeldInput unsequenced;
    unsequenced.take(steering(0.3), 2.0);
    EXPECT_TRUE(unsequenced.fresh(2.25));
    EXPECT_FALSE(unsequenced.fresh(2.3));
    EXPECT_TRUE(unsequenced.take(packet(1, 0.4), 2.3)) << "controls without a seq leave the first seq free";
}

// The window opens with a sender's first message and reopens with its first one a second later;
// each sender has its own, and a forgotten sender starts afresh.
TEST(SenderRate, CountsEachSendersMessagesPerSecond) {
    SenderRate rate(3);
    std::vector<bool> taken;
    for (const double at : {5.0, 5.1, 5.2, 5.3, 5.99}) taken.push_back(rate.allows("a", at));
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(rate.allows("b", 5.5)) << "another sender has its own window";
    EXPECT_TRUE(rate.allows("a", 6.0)) << "a second after the window opened";
    EXPECT_TRUE(rate.allows("a", 6.1));
    EXPECT_TRUE(rate.allows("a", 6.2));
    EXPECT_FALSE(rate.allows("a", 6.3));
    rate.forget("a");
    EXPECT_TRUE(rate.allows("a", 6.4));
    for (int i = 0; i < 3; ++i) rate.allows("b", 5.6);
    rate.clear();
    EXPECT_TRUE(rate.allows("b", 5.7));
}
