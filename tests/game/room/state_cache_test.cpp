/*
 * Runs a sending and a receiving StateCache against each other, with messages handed over
 * directly. The sender moves slow-changing snapshot fields into a numbered basis ("_qz_basis" with
 * its version in "_qz_ref"), and leaves the basis out once the receiver's acks name that version.
 * The receiver puts the fields back, or returns an empty record and acknowledges 0 when it lacks
 * the version. Both sides keep their state per peer name.
 */
#include <gtest/gtest.h>

#include "game/room/state_cache.hpp"

using namespace velkstra;
using velkstra::game::StateCache;

namespace {
// grid_order and mode are the fields that go into the basis, while type, epoch and tick stay in
// the message. Calls that differ in tick alone therefore share one version.
Record snapshot(int epoch, int tick, const std::string& mode = "king") {
    return {{"type", "snapshot"}, {"epoch", epoch}, {"tick", tick}, {"grid_order", {2, 0, 1}}, {"mode", mode}};
}
}  // namespace

TEST(StateCache, PlainMessagesPassUntouched) {
    StateCache sender, receiver;
    const Record plain = {{"type", "snapshot"}, {"tick", 4}};
    EXPECT_EQ(sender.encode("a", plain), plain);
    EXPECT_EQ(receiver.decode("a", plain), plain);
    // The "mode" field alone is not enough: an input is not a type that gets a basis, so it stays
    // whole.
    const Record other = {{"type", "input"}, {"mode", "king"}};
    EXPECT_EQ(sender.encode("a", other), other);
}

TEST(StateCache, BasisTravelsUntilAcknowledged) {
    StateCache sender, receiver;
    const Record first = sender.encode("a", snapshot(1, 10));
    EXPECT_EQ(first["_qz_ref"], 1);
    ASSERT_TRUE(first.contains("_qz_basis"));
    EXPECT_FALSE(first.contains("grid_order"));
    EXPECT_EQ(receiver.decode("a", first), snapshot(1, 10));
    // Decoding the same message again gives the fields again, so a repeated delivery does no harm.
    EXPECT_EQ(receiver.decode("a", first)["grid_order"], Record({2, 0, 1}));
    sender.acknowledge("a", receiver.acks("a"));
    const Record second = sender.encode("a", snapshot(1, 11));
    EXPECT_FALSE(second.contains("_qz_basis"));
    const Record restored = receiver.decode("a", second);
    EXPECT_EQ(restored["mode"], "king");
    EXPECT_EQ(restored["tick"], 11);
    // An ack of 0 says the receiver holds no version, so the sender has to attach the basis again
    // although version 1 was acknowledged before.
    sender.acknowledge("a", {{"snapshot", 0}});
    EXPECT_TRUE(sender.encode("a", snapshot(1, 12)).contains("_qz_basis")) << "a lost basis comes back";
}

TEST(StateCache, UnknownVersionsAreDroppedAndReportedLost) {
    StateCache sender, receiver;
    Record message = sender.encode("a", snapshot(1, 10));
    // Imitates a receiver that missed the message with the basis: it sees a reference to version 1
    // and nothing to fill it from.
    message.erase("_qz_basis");
    EXPECT_TRUE(receiver.decode("a", message).empty());
    EXPECT_EQ(receiver.acks("a")["snapshot"], 0);
    // Peer "b" has no history with this receiver, so nothing stored can rescue these. They include
    // a field outside the known basis fields, a field present both in the message and in its
    // basis, and an empty basis.
    for (const Record& bad : {Record{{"type", "input"}, {"_qz_ref", 1}},
                              Record{{"type", "snapshot"}, {"_qz_ref", 0}},
                              Record{{"type", "snapshot"}, {"_qz_ref", 1.5}},
                              Record{{"type", "snapshot"}, {"_qz_ref", 1}, {"_qz_basis", {{"secret", 1}}}},
                              Record{{"type", "snapshot"}, {"_qz_ref", 1}, {"mode", "x"}, {"_qz_basis", {{"mode", "king"}}}},
                              Record{{"type", "snapshot"}, {"_qz_ref", 1}, {"_qz_basis", Record::object()}}})
        EXPECT_TRUE(receiver.decode("b", bad).empty()) << bad.dump();
}

TEST(StateCache, OlderBasisNeverReplacesANewerOne) {
    StateCache receiver;
    const Record v5 = {{"type", "snapshot"}, {"epoch", 1}, {"_qz_ref", 5}, {"_qz_basis", {{"mode", "king"}}}};
    // Complete in itself, yet dropped after version 5: messages may arrive out of order, and going
    // back would put old fields into new snapshots.
    const Record v3 = {{"type", "snapshot"}, {"epoch", 1}, {"_qz_ref", 3}, {"_qz_basis", {{"mode", "coliseum"}}}};
    ASSERT_FALSE(receiver.decode("a", v5).empty());
    EXPECT_TRUE(receiver.decode("a", v3).empty());
    EXPECT_EQ(receiver.acks("a")["snapshot"], 5);
}

TEST(StateCache, NewEpochMakesANewVersionAndLateMessagesMarkTheTypeLost) {
    StateCache sender, receiver;
    const Record old_round = sender.encode("a", snapshot(1, 10));
    receiver.decode("a", old_round);
    const Record new_round = sender.encode("a", snapshot(2, 1));
    EXPECT_EQ(new_round["_qz_ref"], 2);
    EXPECT_TRUE(new_round.contains("_qz_basis"));
    ASSERT_FALSE(receiver.decode("a", new_round).empty());
    Record late = old_round;
    // Without its basis the late message names version 1, while the receiver has moved on to
    // version 2.
    late.erase("_qz_basis");
    EXPECT_TRUE(receiver.decode("a", late).empty());
    EXPECT_EQ(receiver.acks("a")["snapshot"], 0);
    Record next = sender.encode("a", snapshot(2, 2));
    // The sender still attaches the basis, since nothing was acknowledged. Taking it out shows
    // that the ack of 0 was meant: version 2 was received before and is no longer used.
    next.erase("_qz_basis");
    EXPECT_TRUE(receiver.decode("a", next).empty()) << "dropped until the basis comes again";
}

TEST(StateCache, PeersShareAVersionAndTheSixtyFifthGetsFullMessages) {
    StateCache sender, receiver;
    Record shared = Record::object();
    const Record m = snapshot(1, 1);
    // The same message and the same shared record serve all 64 peers, and each gets version 1
    // instead of a number of its own.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(sender.encode("p" + std::to_string(i), m, shared)["_qz_ref"], 1);
    EXPECT_EQ(sender.encode("p64", m, shared), m);
    const Record referenced = {{"type", "snapshot"}, {"_qz_ref", 1}, {"_qz_basis", {{"mode", "king"}}}};
    for (int i = 0; i < 64; ++i) EXPECT_FALSE(receiver.decode("p" + std::to_string(i), referenced).empty());
    // The receiving side has the same bound of 64 peers. The 65th is dropped even though its
    // message brings a basis.
    EXPECT_TRUE(receiver.decode("p64", referenced).empty());
    sender.clear();
    // After clear() the peer is new again and the basis fields are unchanged, but the number moves
    // on. Starting at 1 again could name a new basis with a number that a receiver still holds.
    EXPECT_EQ(sender.encode("p0", snapshot(1, 2))["_qz_ref"], 2) << "versions never go back";
}
