// The rules every host applies to what its remote seats send: which input packet is held and for
// how long it drives, how many messages a sender may send in a second, who is here, and when a
// held result goes out again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/session/held_input.hpp"
#include "game/session/result_resend.hpp"
#include "game/session/seat_presence.hpp"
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

// Silence counts from the last message heard, and only for a connected seat; each limit is strict.
TEST(SeatPresence, ASeatIsSilentOnlyPastItsLimitAndOnlyWhileConnected) {
    SeatPresence book;
    for (const char* pid : {"a", "b", "c"}) book.add(pid);
    book.join("a", 10.0);
    book.join("b", 10.0);
    book.heard("b", 12.0);
    EXPECT_TRUE(book.silent(13.0, 3.0).empty()) << "exactly the limit is not past it";
    EXPECT_EQ(book.silent(13.01, 3.0), std::vector<std::string>{"a"});
    EXPECT_EQ(book.silent(30.0, 3.0), (std::vector<std::string>{"a", "b"})) << "in seat order";
    book.heard("c", 1.0);
    EXPECT_FALSE(book.silent("c", 30.0, 3.0)) << "a seat nobody holds is never silent";
    EXPECT_FALSE(book.connected("c"));
    book.heard("x", 1.0);
    EXPECT_EQ(book.seats().size(), 3u) << "hearing an unknown id adds no seat";
}

// A gone seat's window opens when it is marked gone, or at the last message heard for a book
// kept that way; coming back closes it, and a seat never gone is past no window.
TEST(SeatPresence, TheWindowOpensWhereTheHostCountsFrom) {
    struct Case {
        const char* name;
        SeatPresence::WindowFrom from;
        double opens;
    };
    for (const Case c : {Case{"marked gone", SeatPresence::WindowFrom::MarkedGone, 14.0},
                         Case{"last heard", SeatPresence::WindowFrom::LastHeard, 11.0}}) {
        SCOPED_TRACE(c.name);
        SeatPresence book(c.from);
        book.join("a", 10.0);
        book.heard("a", 11.0);
        EXPECT_FALSE(book.past_window("a", 100.0, 15.0)) << "connected";
        ASSERT_TRUE(book.leave("a", 14.0));
        EXPECT_FALSE(book.leave("a", 14.5)) << "a seat already gone is not gone again";
        EXPECT_FALSE(book.past_window("a", c.opens + 15.0, 15.0));
        EXPECT_TRUE(book.past_window("a", c.opens + 15.01, 15.0));
        EXPECT_EQ(book.past_window(c.opens + 16.0, 15.0), std::vector<std::string>{"a"});
        EXPECT_DOUBLE_EQ(*book.last_gone(), c.opens);
        book.join("a", 40.0);
        EXPECT_FALSE(book.past_window("a", 100.0, 15.0)) << "back: its window is closed";
        EXPECT_FALSE(book.last_gone());
        book.add("never");
        EXPECT_FALSE(book.past_window("never", 100.0, 15.0)) << "a seat that never came may still come";
    }
}

// Leaving takes the loaded mark, not the request for the next round; a new round takes both.
TEST(SeatPresence, LoadedMarksGoWithTheSeatAndWithTheRound) {
    SeatPresence book;
    book.join("a", 0.0);
    book.join("b", 0.0);
    book.set_loaded("a", true);
    book.set_loaded("b", true);
    book.ask_next("a");
    book.leave("a", 1.0);
    EXPECT_FALSE(book.loaded("a"));
    EXPECT_TRUE(book.asked_next("a"));
    EXPECT_TRUE(book.loaded("b"));
    book.join("a", 2.0);
    EXPECT_FALSE(book.loaded("a")) << "a returning seat loads again";
    book.new_round();
    EXPECT_FALSE(book.loaded("b"));
    EXPECT_FALSE(book.asked_next("a"));
    EXPECT_EQ(book.connected(), (std::vector<std::string>{"a", "b"}));
    book.remove("a");
    EXPECT_EQ(book.connected(), std::vector<std::string>{"b"});
}

// The last seat to go is the latest window start; the empty watch counts from the first check that
// found nobody and starts again once somebody is back.
TEST(SeatPresence, EmptinessIsDatedByTheLastToGoOrByTheFirstCheck) {
    SeatPresence book;
    book.join("a", 0.0);
    book.join("b", 0.0);
    EXPECT_FALSE(book.empty_check(1.0));
    book.leave("b", 5.0);
    book.leave("a", 3.0);
    EXPECT_FALSE(book.anyone_connected());
    EXPECT_DOUBLE_EQ(*book.last_gone(), 5.0) << "the later of the two, whatever the order told";
    EXPECT_DOUBLE_EQ(*book.empty_check(6.0), 6.0);
    EXPECT_DOUBLE_EQ(*book.empty_check(9.0), 6.0) << "the watch keeps its first check";
    book.join("a", 10.0);
    EXPECT_FALSE(book.empty_check(10.0));
    book.leave("a", 11.0);
    EXPECT_DOUBLE_EQ(*book.empty_check(12.0), 12.0) << "empty again: a new watch";
    book.clear();
    EXPECT_TRUE(book.seats().empty());
    EXPECT_DOUBLE_EQ(*book.empty_check(20.0), 20.0);
}

// Frames of 1/64 s (exact in binary, so no sum lands a hair short of a second) from the first
// copy at 100 s: the times of the copies that follow.
std::vector<double> copies_over(ResultResend& resend, double seconds) {
    constexpr double FRAME = 1.0 / 64.0;
    std::vector<double> at;
    double now = 100.0;
    for (int frame = 0; frame < int(seconds / FRAME); ++frame) {
        now += FRAME;
        resend.advance(FRAME);
        if (resend.due(now)) at.push_back(now - 100.0);
    }
    return at;
}

TEST(ResultResend, CopiesFollowEachIntervalForTheirTimeOrWhileHeld) {
    struct Case {
        const char* name;
        ResultResend resend;
        std::size_t copies;
    };
    // A copy due just as the time runs out is not sent: "less than five seconds after the first".
    for (Case c : {Case{"first five seconds", ResultResend(1.0, 5.0), 4}, Case{"while held", ResultResend(1.0), 30},
                   Case{"every half second for two", ResultResend(0.5, 2.0), 3}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.resend.due(100.0)) << "nothing is held yet";
        c.resend.start(100.0);
        const std::vector<double> at = copies_over(c.resend, 30.0);
        ASSERT_EQ(at.size(), c.copies);
        for (std::size_t i = 0; i < at.size(); ++i) EXPECT_DOUBLE_EQ(at[i], double(i + 1) * at[0]) << "evenly spaced";
    }
}

TEST(ResultResend, StopEndsTheCopiesAndStartCountsAfresh) {
    ResultResend resend(1.0, 5.0);
    resend.advance(3.0);
    EXPECT_FALSE(resend.due(0.0)) << "time gathered before a result counts for nothing";
    resend.start(10.0);
    resend.advance(0.99);
    EXPECT_FALSE(resend.due(10.99));
    resend.advance(0.01);
    EXPECT_TRUE(resend.due(11.0));
    EXPECT_FALSE(resend.due(11.0)) << "one copy per interval";
    resend.advance(1.0);
    resend.stop();
    EXPECT_FALSE(resend.held());
    EXPECT_FALSE(resend.due(12.0));
    resend.start(20.0);
    resend.advance(0.5);
    EXPECT_FALSE(resend.due(20.5)) << "the next round's result counts from its own first copy";
    resend.advance(0.5);
    EXPECT_TRUE(resend.due(21.0));
    resend.advance(4.0);
    EXPECT_FALSE(resend.due(25.0)) << "five seconds after the first copy, no more";
}
