/*
 * Drives LanDiscovery over loopback sockets, as a host that sends adverts and as a listener that
 * keeps a list of rooms. Most tests start from one valid advert, change a field or the sender,
 * send it to the fixture's listener and look at the peer list and at how often its changed signal
 * fired. The fake clock decides expiry, quota and waiting time, so tests move it by hand and then
 * step the listener. Packets are handled only inside a step, which the send helpers run
 * themselves.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/clock.hpp"
#include "engine/net/udp_socket.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/lan/lan_identity.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Made on first use and shared by the tests, because generating its key is slow.
const lan_identity::RoomIdentity& room() {
    static const lan_identity::RoomIdentity r = lan_identity::create();
    return r;
}

// An invitation without its key, the only kind that may be advertised. Passing an id gives a
// different room with the same certificate and expiry, which saves generating another identity.
std::string keyless(const std::string& address = "127.0.0.1", std::string id = "") {
    lan_identity::RoomIdentity r = room();
    if (!id.empty()) r.room = id;
    return lan_identity::invitation(address + ":28909", r, false);
}

// The seed is there on purpose: the host has to strip it before it advertises.
Record options() { return {{"mode", "king"}, {"track", 1}, {"participants", 4}, {"difficulty", 1}, {"rounds", 3}, {"duration", 60}, {"seed", 99}}; }

// Exactly the six keys a listener accepts, with this build's own wire name, so the room counts as
// compatible.
Record advert(const std::string& invitation = keyless()) {
    return {{"app", "qz-local-2"}, {"build", lan_identity::wire_build()}, {"room", invitation},
            {"players", 2}, {"capacity", 4}, {"options", options()}};
}

// Member order matters: the access override and the fake clock are built before the listener and
// destroyed after it, so it runs under both for its whole life.
class DiscoveryTest : public ::testing::Test {
protected:
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    clock::FakeClock time{1'000'000, clock::unix_time()};
    LanDiscovery listener;
    net::UdpSocket sender;
    int changes = 0;

    void SetUp() override {
        // Port 0 lets the system choose; the helpers read the number back with local_port().
        ASSERT_TRUE(listener.start(0, {{"127.0.0.1", 9}}, "127.0.0.1"));
        ASSERT_TRUE(sender.bind("127.0.0.1", 0));
        listener.changed.connect([this] { ++changes; });
    }
    void send(const Record& a, net::UdpSocket* from = nullptr) { send_bytes(a.dump(), from); }
    void send_bytes(const std::string& bytes, net::UdpSocket* from = nullptr) {
        (from ? from : &sender)->send_to("127.0.0.1", listener.local_port(), bytes);
        listener.step(0.0);
    }
};

}  // namespace

TEST_F(DiscoveryTest, HostAdvertisesOnceASecondWithSixKeys) {
    LanDiscovery host;
    net::UdpSocket sink;
    ASSERT_TRUE(sink.bind("127.0.0.1", 0));
    ASSERT_TRUE(host.start(0, {{"127.0.0.1", sink.local_port()}}, "127.0.0.1"));
    host.advertisement = {{"room", keyless()}, {"players", 1}, {"capacity", 4}, {"options", options()}};
    for (int i = 0; i < 8; ++i) host.step(0.25);  // two seconds: adverts at the first step and one second later
    std::vector<Record> adverts;
    while (auto d = sink.receive()) adverts.push_back(Record::parse(d->bytes));
    ASSERT_EQ(adverts.size(), 2u);
    const Record& a = adverts[0];
    EXPECT_EQ(a.size(), 6u);
    EXPECT_EQ(a["app"], "qz-local-2");
    EXPECT_EQ(a["build"], lan_identity::wire_build());
    EXPECT_EQ(a["players"], 1);
    EXPECT_FALSE(a["options"].contains("seed")) << "the seed is not public";
    EXPECT_EQ(a["options"]["track"], 1);

    host.advertisement["room"] = lan_identity::invitation("127.0.0.1:28909", room(), true);
    EXPECT_EQ(host.public_packet(), "") << "a keyed invitation is never advertised";
    // The keyless invitation has to come back first, or the next packet would be empty as well.
    host.advertisement["room"] = keyless();
    host.advertisement["capacity"] = 1;
    const Record single = Record::parse(host.public_packet());
    EXPECT_EQ(single["capacity"], 1) << "sent as it is; every receiver refuses it";
    send(single);
    EXPECT_TRUE(listener.peers().empty());
}

TEST_F(DiscoveryTest, ListsAValidAdvertAtTheSendersAddress) {
    send(advert(keyless("10.0.0.9")));
    ASSERT_EQ(listener.peers().size(), 1u);
    const Record& p = listener.peers()[0];
    EXPECT_EQ(p["address"], "127.0.0.1");
    EXPECT_EQ(lan_identity::parse(p["invitation"].get<std::string>())["address"], "127.0.0.1");
    // The shown name is "Salon " and the first four characters of the room id in upper case.
    EXPECT_EQ(p["name"], "Salon " + [] { std::string s = room().room.substr(0, 4); for (auto& c : s) c = static_cast<char>(std::toupper(c)); return s; }());
    EXPECT_EQ(p["compatible"], true);
    EXPECT_EQ(changes, 1);
    send(advert(keyless("10.0.0.9")));
    EXPECT_EQ(changes, 1) << "the same advert again changes nothing but the time it was seen";
}

TEST_F(DiscoveryTest, RefusesEveryMalformedAdvert) {
    // Each edit breaks one rule of an otherwise valid advert. The capacity 1 case lowers players
    // to 1 too, so that players above capacity is not what refuses it.
    const struct {
        const char* what;
        std::function<void(Record&)> edit;
    } cases[] = {
        {"a seventh key", [](Record& a) { a["extra"] = 1; }},
        {"another app", [](Record& a) { a["app"] = "qz-local-1"; }},
        {"players 2.5", [](Record& a) { a["players"] = 2.5; }},
        {"players -1", [](Record& a) { a["players"] = -1; }},
        {"players 7", [](Record& a) { a["players"] = 7; }},
        {"players as text", [](Record& a) { a["players"] = "2"; }},
        {"capacity 1", [](Record& a) { a["capacity"] = 1; a["players"] = 1; }},
        {"players above capacity", [](Record& a) { a["players"] = 5; a["capacity"] = 4; }},
        {"a keyed invitation", [](Record& a) { a["room"] = lan_identity::invitation("127.0.0.1:28909", room(), true); }},
        {"rounds 4", [](Record& a) { a["options"]["rounds"] = 4; }},
        {"a build of 81 characters", [](Record& a) { a["build"] = std::string(81, 'b'); }},
        {"a room that is no invitation", [](Record& a) { a["room"] = "QZ14@nothing"; }},
    };
    for (const auto& c : cases) {
        time.advance_seconds(1.0);  // the sender's quota never runs out here
        Record a = advert();
        c.edit(a);
        send(a);
        EXPECT_TRUE(listener.peers().empty()) << c.what;
    }
    send_bytes(std::string(4097, ' '));
    send_bytes("not json");
    EXPECT_TRUE(listener.peers().empty());
    Record whole = advert();
    // A whole number written as 3.0 is accepted and stored as 3, unlike 2.5 above. It also proves
    // the listener was still taking adverts after all those refusals.
    whole["players"] = 3.0;
    send(whole);
    ASSERT_EQ(listener.peers().size(), 1u);
    EXPECT_EQ(listener.peers()[0]["players"], 3);
}

TEST_F(DiscoveryTest, RoomsExpireFourSecondsAfterTheirLastAdvert) {
    send(advert());
    time.advance_seconds(3.9);
    // Expiry happens in a step, not when the list is read. At 3.9 s the room stays, at 4.1 s it
    // goes, which makes two changes: added and removed.
    listener.step(0.0);
    EXPECT_EQ(listener.peers().size(), 1u);
    time.advance_seconds(0.2);
    listener.step(0.0);
    EXPECT_TRUE(listener.peers().empty());
    EXPECT_EQ(changes, 2);
}

// A host that closes its own room drops it from its list at once; an advert of it still on the
// way does not bring it back, a later room of that id does once the wait is over.
TEST_F(DiscoveryTest, AForgottenRoomLeavesAtOnceAndStaysGoneForItsTtl) {
    // A second loopback address is needed because the listener keeps one room per sender address.
    net::UdpSocket other;
    ASSERT_TRUE(other.bind("127.0.0.2", 0));
    const std::string kept(32, '7');
    send(advert());
    send(advert(keyless("127.0.0.2", kept)), &other);
    ASSERT_EQ(listener.peers().size(), 2u);
    const int before = changes;
    listener.forget_room(room().room);
    ASSERT_EQ(listener.peers().size(), 1u);
    EXPECT_EQ(listener.peers()[0]["id"], kept) << "only that room goes";
    EXPECT_EQ(changes, before + 1);
    send(advert());
    EXPECT_EQ(listener.peers().size(), 1u) << "a late advert of the closed room";
    // By now the kept room has gone unheard for just as long, so both are advertised again.
    time.advance_seconds(LanDiscovery::TTL + 0.1);
    send(advert());
    send(advert(keyless("127.0.0.2", kept)), &other);
    EXPECT_EQ(listener.peers().size(), 2u) << "heard again after the wait";
}

TEST_F(DiscoveryTest, OneRoomPerAddressAndTheFirstAddressKeepsAnId) {
    net::UdpSocket other;
    ASSERT_TRUE(other.bind("127.0.0.2", 0));
    send(advert());
    // The same room id from another address is ignored; otherwise a second machine could take over
    // a listed room.
    send(advert(), &other);
    ASSERT_EQ(listener.peers().size(), 1u);
    EXPECT_EQ(listener.peers()[0]["address"], "127.0.0.1");
    const std::string id(32, '9');
    send(advert(keyless("127.0.0.1", id)));
    ASSERT_EQ(listener.peers().size(), 1u);
    EXPECT_EQ(listener.peers()[0]["id"], id) << "a sender's new room replaces its old one";
    Record other_build = advert(keyless("127.0.0.2", std::string(32, '8')));
    // A foreign build is still listed, only marked as not compatible. It comes from the second
    // address so that it does not replace the first room.
    other_build["build"] = "qz-lan-dtls-v9";
    send(other_build, &other);
    ASSERT_EQ(listener.peers().size(), 2u);
    EXPECT_EQ(listener.peers()[1]["compatible"], false);
}

// Five adverts from one address at the same instant: four pass, the fifth is dropped, and half a
// second later there is allowance for another. Each id is different because a repeated advert
// would not fire changed, and that signal is what counts as accepted here.
TEST_F(DiscoveryTest, SenderQuota) {
    int accepted = 0;
    for (int i = 0; i < 5; ++i) {
        const int before = changes;
        send(advert(keyless("127.0.0.1", std::string(31, 'a') + static_cast<char>('0' + i))));
        accepted += changes > before;
    }
    EXPECT_EQ(accepted, 4);
    time.advance_seconds(0.5);
    const int before = changes;
    send(advert(keyless("127.0.0.1", std::string(32, 'f'))));
    EXPECT_GT(changes, before);
}

TEST_F(DiscoveryTest, StopsWhenAccessChanges) {
    send(advert());
    ASSERT_EQ(listener.peers().size(), 1u);
    {
        // Only the second value differs from the one in force when the listener started, and that
        // alone makes the next step stop it and empty its list. The block ends this override
        // before the next one begins.
        lan_access::Override changed_access{[] { return true; }, [] { return 1u; }};
        listener.step(0.0);
    }
    EXPECT_FALSE(listener.listening());
    EXPECT_TRUE(listener.peers().empty());
    // With access refused, start fails and leaves an error text.
    lan_access::Override closed{[] { return false; }, [] { return 0u; }};
    EXPECT_FALSE(listener.start(0, {{"127.0.0.1", 9}}, "127.0.0.1"));
    EXPECT_FALSE(listener.error().empty());
}
