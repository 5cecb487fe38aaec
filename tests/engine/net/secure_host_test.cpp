#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/crypto/crypto.hpp"
#include "engine/net/secure_host.hpp"
#include "support/dtls_stranger.hpp"
#include "support/udp_relay.hpp"

using namespace velkstra;
using net::SecureEvent;
using net::SecureHost;

namespace {

struct Keys {
    std::string key, pem;
};

const Keys& keys() {
    static const Keys k = [] {
        Keys out;
        out.key = crypto::generate_rsa_key(2048);
        out.pem = crypto::self_signed_certificate(out.key, {"room.test", "Test", "FR"}, 1'600'000'000, 4'000'000'000);
        return out;
    }();
    return k;
}

struct Collected {
    std::vector<SecureEvent> events;
    bool has(SecureEvent::Type type) const {
        for (const auto& e : events)
            if (e.type == type) return true;
        return false;
    }
};

// Services both hosts (and the relay) until `done` holds or the time runs out.
bool run(SecureHost& a, Collected& ea, SecureHost& b, Collected& eb, double seconds, const std::function<bool()>& done,
         test_support::UdpRelay* relay = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        SecureEvent e;
        for (int i = 0; i < 64 && a.service(e); ++i) ea.events.push_back(e);
        for (int i = 0; i < 64 && b.service(e); ++i) eb.events.push_back(e);
        if (relay) relay->pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
}

struct Pair {
    std::unique_ptr<SecureHost> server = SecureHost::server("127.0.0.1", 0, 4, 4, keys().key, keys().pem);
    std::unique_ptr<SecureHost> client = SecureHost::client("room.test", keys().pem, 4);
    Collected server_events, client_events;
    net::PeerId to_server = 0;

    bool connect(std::uint16_t port, test_support::UdpRelay* relay = nullptr, double seconds = 5.0) {
        to_server = client->connect("127.0.0.1", port, 4);
        return to_server != 0 && run(*server, server_events, *client, client_events, seconds, [&] {
                   return server_events.has(SecureEvent::Type::Connect) && client_events.has(SecureEvent::Type::Connect);
               }, relay);
    }
    net::PeerId server_peer() const {
        for (const auto& e : server_events.events)
            if (e.type == SecureEvent::Type::Connect) return e.peer;
        return 0;
    }
};

std::vector<std::string> received(const Collected& c, int channel) {
    std::vector<std::string> out;
    for (const auto& e : c.events)
        if (e.type == SecureEvent::Type::Receive && e.channel == channel) out.push_back(e.data);
    return out;
}

}  // namespace

TEST(SecureHost, ConnectsAndCarriesChannelsBothWays) {
    Pair p;
    ASSERT_TRUE(p.server && p.client);
    ASSERT_TRUE(p.connect(p.server->port()));
    const net::PeerId guest = p.server_peer();
    EXPECT_EQ(p.server->address(guest), "127.0.0.1");
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(p.client->send(p.to_server, 0, "r" + std::to_string(i), true));
    ASSERT_TRUE(p.client->send(p.to_server, 2, "snapshot", false));
    ASSERT_TRUE(p.server->send(guest, 0, std::string(5000, 'x'), true)) << "larger than one datagram";
    p.client->flush();
    p.server->flush();
    ASSERT_TRUE(run(*p.server, p.server_events, *p.client, p.client_events, 5.0, [&] {
        return received(p.server_events, 0).size() == 20 && received(p.server_events, 2).size() == 1 &&
               received(p.client_events, 0).size() == 1;
    }));
    const auto reliable = received(p.server_events, 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(reliable[static_cast<std::size_t>(i)], "r" + std::to_string(i));
    EXPECT_EQ(received(p.client_events, 0)[0], std::string(5000, 'x'));
    EXPECT_FALSE(p.client->send(p.to_server, 4, "x", true)) << "no fifth channel";
}

TEST(SecureHost, ClientRefusesAnotherCertificate) {
    const std::string other_key = crypto::generate_rsa_key(2048);
    const std::string other_pem = crypto::self_signed_certificate(other_key, {"room.test", "Test", "FR"}, 1'600'000'000, 4'000'000'000);
    auto server = SecureHost::server("127.0.0.1", 0, 4, 4, keys().key, keys().pem);
    auto client = SecureHost::client("room.test", other_pem, 4);
    Collected se, ce;
    ASSERT_NE(client->connect("127.0.0.1", server->port(), 4), 0u);
    EXPECT_TRUE(run(*server, se, *client, ce, 5.0, [&] { return ce.has(SecureEvent::Type::Disconnect); }));
    EXPECT_FALSE(se.has(SecureEvent::Type::Connect));
    EXPECT_FALSE(ce.has(SecureEvent::Type::Connect));
}

TEST(SecureHost, ClientRefusesAnotherHostName) {
    auto server = SecureHost::server("127.0.0.1", 0, 4, 4, keys().key, keys().pem);
    auto client = SecureHost::client("elsewhere.test", keys().pem, 4);
    Collected se, ce;
    ASSERT_NE(client->connect("127.0.0.1", server->port(), 4), 0u);
    EXPECT_TRUE(run(*server, se, *client, ce, 5.0, [&] { return ce.has(SecureEvent::Type::Disconnect); }));
    EXPECT_FALSE(se.has(SecureEvent::Type::Connect));
}

TEST(SecureHost, ForgedAndReplayedDatagramsAreDropped) {
    Pair p;
    test_support::UdpRelay relay(p.server->port());
    ASSERT_TRUE(p.connect(relay.port(), &relay));
    ASSERT_TRUE(p.client->send(p.to_server, 0, "once", true));
    p.client->flush();
    ASSERT_TRUE(run(*p.server, p.server_events, *p.client, p.client_events, 5.0,
                    [&] { return received(p.server_events, 0).size() == 1; }, &relay));
    // Replay everything the client ever sent, then the same datagrams with one bit flipped, and
    // raw plaintext that looks like a channel packet.
    const auto seen = relay.to_server;
    for (const auto& d : seen) relay.inject_to_server(d);
    for (auto d : seen) {
        d[d.size() / 2] = static_cast<char>(d[d.size() / 2] ^ 0x01);
        relay.inject_to_server(d);
    }
    relay.inject_to_server(std::string("\x00\x00\x82\xff\x00\x01\x00\x00", 8) + "once");
    run(*p.server, p.server_events, *p.client, p.client_events, 0.5, [] { return false; }, &relay);
    EXPECT_EQ(received(p.server_events, 0).size(), 1u);
    EXPECT_FALSE(p.server_events.has(SecureEvent::Type::Disconnect)) << "the link survives the noise";
    ASSERT_TRUE(p.client->send(p.to_server, 0, "twice", true));
    p.client->flush();
    EXPECT_TRUE(run(*p.server, p.server_events, *p.client, p.client_events, 5.0,
                    [&] { return received(p.server_events, 0).size() == 2; }, &relay));
}

TEST(SecureHost, ServerAnswersAFirstHelloWithACookieOnly) {
    Pair p;
    test_support::UdpRelay relay(p.server->port());
    ASSERT_TRUE(p.connect(relay.port(), &relay));
    ASSERT_FALSE(relay.to_client.empty());
    // A handshake record (22) holding a HelloVerifyRequest (3): no state is kept for an address
    // until it returns the cookie.
    const std::string& first = relay.to_client.front();
    ASSERT_GT(first.size(), 14u);
    EXPECT_EQ(static_cast<unsigned char>(first[0]), 22);
    EXPECT_EQ(static_cast<unsigned char>(first[13]), 3);
}

TEST(SecureHost, DatagramsStayWithinTheMtu) {
    Pair p;
    test_support::UdpRelay relay(p.server->port());
    ASSERT_TRUE(p.connect(relay.port(), &relay));
    std::string big;
    for (int i = 0; big.size() < 30000; ++i) big += std::to_string(i * 2654435761u);
    ASSERT_TRUE(p.client->send(p.to_server, 0, big, true));
    ASSERT_TRUE(p.server->send(p.server_peer(), 0, big, true));
    p.client->flush();
    p.server->flush();
    ASSERT_TRUE(run(*p.server, p.server_events, *p.client, p.client_events, 5.0, [&] {
        return received(p.server_events, 0).size() == 1 && received(p.client_events, 0).size() == 1;
    }, &relay));
    EXPECT_EQ(received(p.server_events, 0)[0], big);
    std::size_t largest = 0;
    for (const auto* list : {&relay.to_server, &relay.to_client})
        for (const auto& d : *list) largest = std::max(largest, d.size());
    EXPECT_LE(largest, static_cast<std::size_t>(SecureHost::DTLS_MTU));
    EXPECT_GT(largest, 1000u) << "large messages travel in near-full datagrams";
}

TEST(SecureHost, DisconnectNowEndsThePeerOnBothSides) {
    Pair p;
    ASSERT_TRUE(p.connect(p.server->port()));
    const net::PeerId guest = p.server_peer();
    p.server->disconnect_now(guest);
    EXPECT_FALSE(p.server->active(guest));
    EXPECT_TRUE(run(*p.server, p.server_events, *p.client, p.client_events, 5.0,
                    [&] { return p.client_events.has(SecureEvent::Type::Disconnect); }));
    EXPECT_FALSE(p.server_events.has(SecureEvent::Type::Disconnect)) << "no event on the side that dropped";
}

// A minute of play squeezed into a few seconds: 30 snapshots and 30 inputs per second of play
// unreliable, one reliable event per second, through 10 % loss each way and 100 ms latency.
// The library backs off doubling after each lost resend and gives a reliable message up after
// about six in a row: at 20 % each way a round trip fails 36 % of the time, and one of the
// minute's events lost six times running ended the link in about one run in fifty: the library
// doing what it says, not a fault of ours. At 10 % a round trip fails 19 % of the time and such
// a run is about fifty times rarer.
// The guest is paired, as a player in a room is: an unpaired session goes after ten seconds,
// which a loaded machine reaches before the minute is through. Both ends keep resending for as
// long as a room's admitted player does: with the library's default patience of five seconds, a
// short run of lost resends or acknowledgements on a loaded machine gives the link up.
TEST(SecureHost, AMinuteOfPlayThroughLossAndLatency) {
    Pair p;
    test_support::UdpRelay relay(p.server->port(), 0.1, 0.1, 11);
    ASSERT_TRUE(p.connect(relay.port(), &relay, 15.0));
    const net::PeerId guest = p.server_peer();
    p.server->mark_paired(guest);
    p.server->set_timeouts(guest, 32, 25000, 30000);
    p.client->set_timeouts(p.to_server, 32, 25000, 30000);
    constexpr int TICKS = 60 * 30;
    for (int tick = 0; tick < TICKS; ++tick) {
        p.server->send(guest, 2, "snapshot " + std::to_string(tick), false);
        p.client->send(p.to_server, 1, "input " + std::to_string(tick), false);
        if (tick % 30 == 0) p.server->send(guest, 0, "event " + std::to_string(tick / 30), true);
        p.server->flush();
        p.client->flush();
        run(*p.server, p.server_events, *p.client, p.client_events, 0.002, [] { return false; }, &relay);
    }
    // Until every event is in or a side gave the link up: the bound lies past the longest
    // time-out, so the outcome is the link's, not the speed of the machine.
    const auto dropped = [&] {
        return p.client_events.has(SecureEvent::Type::Disconnect) || p.server_events.has(SecureEvent::Type::Disconnect);
    };
    run(*p.server, p.server_events, *p.client, p.client_events, 40.0,
        [&] { return received(p.client_events, 0).size() == 60 || dropped(); }, &relay);
    ASSERT_EQ(received(p.client_events, 0).size(), 60u) << (dropped() ? "the link was given up" : "the link stalled");
    const auto events = received(p.client_events, 0);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(events[static_cast<std::size_t>(i)], "event " + std::to_string(i));
    const auto snapshots = received(p.client_events, 2);
    const auto inputs = received(p.server_events, 1);
    EXPECT_GT(snapshots.size(), TICKS / 2u);
    EXPECT_GT(inputs.size(), TICKS / 2u);
    // Unreliable packets keep their order: a late one is discarded, never delivered out of turn.
    int last = -1;
    for (const auto& s : snapshots) {
        const int tick = std::stoi(s.substr(9));
        EXPECT_GT(tick, last);
        last = tick;
    }
    EXPECT_GT(relay.dropped, 0);
}

// Strangers on the network finish a DTLS handshake and then only talk: their sessions stay
// unpaired. They go after the unpaired limit, while a session the layer above marked paired
// stays and carries its channels.
TEST(SecureHost, UnpairedSessionsTimeOutWhilePairedOnesStay) {
    Pair p;
    p.server->set_unpaired_limits({0.6, 2});
    ASSERT_TRUE(p.connect(p.server->port()));
    p.server->mark_paired(p.server_peer());
    test_support::DtlsStranger stranger("127.0.0.2", p.server->port());
    auto last_line = std::chrono::steady_clock::now();
    const auto serve = [&](double seconds, const std::function<bool()>& done) {
        return run(*p.server, p.server_events, *p.client, p.client_events, seconds, [&] {
            stranger.pump();
            if (std::chrono::steady_clock::now() - last_line > std::chrono::milliseconds(100)) {
                stranger.say("# still here\n");
                last_line = std::chrono::steady_clock::now();
            }
            return done();
        });
    };
    ASSERT_TRUE(serve(5.0, [&] { return stranger.established(); }));
    EXPECT_TRUE(serve(5.0, [&] { return stranger.closed(); })) << "talking does not make a session paired";
    ASSERT_TRUE(p.client->send(p.to_server, 0, "after", true));
    p.client->flush();
    EXPECT_TRUE(serve(5.0, [&] { return received(p.server_events, 0).size() == 1; }));
    EXPECT_FALSE(p.server_events.has(SecureEvent::Type::Disconnect));
    EXPECT_FALSE(p.client_events.has(SecureEvent::Type::Disconnect));
}

// Unpaired sessions never leave a verified handshake unanswered: when its address holds its
// share, or the table is full, the oldest unpaired one (of that address, or of all) makes room.
// A paired session is never the one.
TEST(SecureHost, AHandshakeEvictsTheOldestUnpairedSession) {
    // Per stranger, in order of arrival: 'h' held, 'e' evicted by a later one.
    const struct {
        const char* what;
        int max_peers;                       // the table holds twice as many sessions
        bool paired_guest;                   // a paired client connects first
        std::vector<std::string> addresses;  // of the strangers
        std::string fates;
    } cases[] = {
        {"three from one address", 4, false, {"127.0.0.2", "127.0.0.2", "127.0.0.2"}, "ehh"},
        {"a full table", 2, false, {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"}, "ehhhh"},
        {"a full table beside a paired guest", 2, true, {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"},
         "eehhh"},
    };
    for (const auto& c : cases) {
        auto server = SecureHost::server("127.0.0.1", 0, c.max_peers, 4, keys().key, keys().pem);
        auto client = SecureHost::client("room.test", keys().pem, 4);
        ASSERT_TRUE(server && client) << c.what;
        Collected se, ce;
        std::vector<std::unique_ptr<test_support::DtlsStranger>> strangers;
        const auto serve = [&](double seconds, const std::function<bool()>& done) {
            return run(*server, se, *client, ce, seconds, [&] {
                for (auto& s : strangers) s->pump();
                return done();
            });
        };
        net::PeerId guest = 0;
        if (c.paired_guest) {
            ASSERT_NE(client->connect("127.0.0.1", server->port(), 4), 0u);
            ASSERT_TRUE(serve(5.0, [&] { return se.has(SecureEvent::Type::Connect); })) << c.what;
            for (const auto& e : se.events)
                if (e.type == SecureEvent::Type::Connect) guest = e.peer;
            server->mark_paired(guest);
        }
        for (std::size_t i = 0; i < c.addresses.size(); ++i) {
            strangers.push_back(std::make_unique<test_support::DtlsStranger>(c.addresses[i], server->port()));
            ASSERT_TRUE(serve(5.0, [&] { return strangers.back()->established(); })) << c.what << ", stranger " << i << " got no answer";
        }
        serve(0.2, [] { return false; });  // the close_notify of an evicted session arrives
        for (std::size_t i = 0; i < strangers.size(); ++i)
            EXPECT_EQ(strangers[i]->closed(), c.fates[i] == 'e') << c.what << ", stranger " << i;
        if (c.paired_guest) {
            EXPECT_TRUE(server->active(guest)) << c.what;
            ASSERT_TRUE(server->send(guest, 0, "still yours", true));
            server->flush();
            EXPECT_TRUE(serve(5.0, [&] { return received(ce, 0).size() == 1; })) << c.what;
            EXPECT_FALSE(ce.has(SecureEvent::Type::Disconnect)) << c.what;
        }
    }
}
