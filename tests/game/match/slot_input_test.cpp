// The input packet every receiver reads (a King room host, the King and mode servers, a mode
// round's host, the Fugitif duel): what a hostile sender can put in it, and what a sender writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "game/match/slot_input.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The accepted packet from which the cases below start. It names a boost count but none of the
// other three counts, so it also shows that those may be absent.
Record good_packet() {
    return Record{{"type", "input"},
                  {"epoch", 3},
                  {"seq", 12},
                  {"input", {{"gas", true}, {"brake", false}, {"steering", -0.25}, {"boost", 2}}}};
}

// Each case makes one change to a good packet and expects the whole packet to be taken or refused;
// a bad field is never repaired on reading. The cases pair each limit with the first value past
// it, such as MAX_SEQ with MAX_SEQ + 1. They also keep types strict: 1 is no boolean and "12" is
// no number, though a whole -1 is a valid steering.
TEST(InputPacket, HostilePacketsAreRefusedWhole) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        const char* key;  // the field changed: at the packet's top, or in its input ("input.x")
        Record value;     // null with erase: the field taken out
        bool erase;
        bool accepted;
    };
    const Case cases[] = {
        {"the packet as sent", "seq", 12, false, true},
        {"seq 1, the first", "seq", 1, false, true},
        {"seq at its largest", "seq", InputPacket::MAX_SEQ, false, true},
        {"seq 0", "seq", 0, false, false},
        {"a negative seq", "seq", -4, false, false},
        {"seq past its largest", "seq", InputPacket::MAX_SEQ + 1, false, false},
        {"a huge seq", "seq", 1e300, false, false},
        {"a fractional seq", "seq", 1.5, false, false},
        {"seq as text", "seq", "12", false, false},
        {"seq as a boolean", "seq", true, false, false},
        {"no seq", "seq", nullptr, true, false},
        {"no input", "input", nullptr, true, false},
        {"an input that is a list", "input", Record::array({true, false, 0.0}), false, false},
        {"an input that is text", "input", "gas", false, false},
        {"gas as a number", "input.gas", 1, false, false},
        {"no brake", "input.brake", nullptr, true, false},
        {"steering NaN", "input.steering", nan, false, false},
        {"steering infinite", "input.steering", -inf, false, false},
        {"steering past the wheel", "input.steering", 1.01, false, false},
        {"steering full lock", "input.steering", -1, false, true},
        {"steering as text", "input.steering", "0.5", false, false},
        {"the old flat steer instead", "input.steering", nullptr, true, false},
        {"no boost count: none asked", "input.boost", nullptr, true, true},
        {"a negative boost count", "input.boost", -1, false, false},
        {"a fractional boost count", "input.boost", 2.5, false, false},
        {"a boost count at its largest", "input.boost", SlotInput::MAX_COUNT, false, true},
        {"a boost count past its largest", "input.boost", SlotInput::MAX_COUNT + 1, false, false},
        {"a huge shield count", "input.shield", std::numeric_limits<std::uint64_t>::max(), false, false},
        {"a shield count as text", "input.shield", "1", false, false},
        {"a brake defence count NaN", "input.brake_defense", nan, false, false},
        {"a boost defence count of 1e18", "input.boost_defense", 1e18, false, false},
        {"a null boost defence count", "input.boost_defense", nullptr, false, false},
        {"an unknown key in the input", "input.cheat", 1, false, true},
        {"an unknown key beside it", "cheat", Record::array({1, 2}), false, true},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that changes do not add up.
        Record packet = good_packet();
        std::string key = c.key;
        Record* target = &packet;
        // A key that starts with "input." is cut to its last part and applied inside the input
        // object: "input.boost" becomes "boost" there. The bare key "input" does not match and
        // replaces or removes the whole object.
        if (key.rfind("input.", 0) == 0) {
            target = &packet["input"];
            key = key.substr(6);
        }
        // Taking a key out and setting it to null are different cases: an absent boost count is
        // accepted, while a null boost_defense is refused.
        if (c.erase) target->erase(key);
        else (*target)[key] = c.value;
        const std::optional<InputPacket> read = InputPacket::valid(packet);
        EXPECT_EQ(read.has_value(), c.accepted) << c.what << ": " << packet.dump();
    }
    // Good content does not help when the outer value is not an object: a list around a valid
    // packet, a text and a null are each refused.
    EXPECT_FALSE(InputPacket::valid(Record::array({good_packet()})));
    EXPECT_FALSE(InputPacket::valid(Record("input")));
    EXPECT_FALSE(InputPacket::valid(Record()));

    const std::optional<InputPacket> read = InputPacket::valid(good_packet());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->seq, 12);
    EXPECT_TRUE(read->input.drive.gas);
    EXPECT_FALSE(read->input.drive.brake);
    EXPECT_DOUBLE_EQ(read->input.drive.steer, -0.25);
    EXPECT_EQ(read->input.boost_serial, 2);
    // Counts are never negative once accepted, so a sum of 0 means that each of the three absent
    // counts was read as 0.
    EXPECT_EQ(read->input.shield_serial + read->input.brake_defense_serial + read->input.boost_defense_serial, 0);
}

// Whatever a sender's source holds, the packet it writes is one every receiver takes, and it
// reads back as the input sent once cleaned.
TEST(InputPacket, WhatASenderWritesIsAlwaysReadBack) {
    struct Case {
        const char* what;
        double steer;
        std::int64_t count;
        double steer_read;
        std::int64_t count_read;
    };
    // The writer cleans what the reader would refuse. Steering is held to the range -1 to 1, so
    // 3.0 is read as 1.0, and NaN becomes 0. Counts are held between 0 and MAX_COUNT, so -7 is
    // read as 0 and MAX_COUNT + 5 as MAX_COUNT.
    const Case cases[] = {
        {"an input in range", 0.5, 3, 0.5, 3},
        {"steering past the wheel", 3.0, 3, 1.0, 3},
        {"steering NaN", std::numeric_limits<double>::quiet_NaN(), 3, 0.0, 3},
        {"a negative count", -0.5, -7, -0.5, 0},
        {"a count past its largest", 0.0, SlotInput::MAX_COUNT + 5, 0.0, SlotInput::MAX_COUNT},
    };
    for (const Case& c : cases) {
        InputPacket sent;
        sent.seq = 40;
        sent.input.drive = DriveInput{true, true, c.steer};
        // All four counts get the same value, so a counter that was left uncleaned or swapped for
        // a default shows up in the loop below.
        sent.input.boost_serial = sent.input.shield_serial = c.count;
        sent.input.brake_defense_serial = sent.input.boost_defense_serial = c.count;
        // The caller passes the envelope with its own keys, and framed() adds the sequence number
        // and the input to it.
        const Record packet = sent.framed(Record{{"type", "input"}, {"epoch", 2}});
        EXPECT_EQ(packet["type"], "input") << "the envelope stays";
        EXPECT_EQ(packet["epoch"], 2);
        const std::optional<InputPacket> read = InputPacket::valid(packet);
        ASSERT_TRUE(read) << c.what << ": " << packet.dump();
        EXPECT_EQ(read->seq, 40);
        EXPECT_DOUBLE_EQ(read->input.drive.steer, c.steer_read) << c.what;
        for (std::int64_t count : {read->input.boost_serial, read->input.shield_serial, read->input.brake_defense_serial,
                                   read->input.boost_defense_serial})
            EXPECT_EQ(count, c.count_read) << c.what;
    }
    // A King packet carries no counts but its boost.
    const Record king = InputPacket{1, SlotInput{}}.framed(Record::object());
    // The comparison covers the whole object, so an extra key would fail it. The boost count is
    // written even at 0, while the other three counts are left out at 0.
    EXPECT_EQ(king["input"], (Record{{"gas", false}, {"brake", false}, {"steering", 0.0}, {"boost", 0}}));
}

}  // namespace
