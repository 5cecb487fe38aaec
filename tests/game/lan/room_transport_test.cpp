/*
 * Tests RoomTransport, which carries typed messages between a room's host and its guests on top of
 * LanLink. A transport moves when update() is called, so run() updates all the given ones in
 * rounds while each Inbox gathers what their signals deliver. The first tests look at the sending
 * side, where unreliable messages wait in a queue until flush_realtime() and reliable ones go at
 * once and may discard what is queued. The later ones cover validation on arrival, joining and
 * resuming, loss of access, and rooms crowded by guests or strangers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/clock.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/lan/lan_link.hpp"
#include "game/lan/room_transport.hpp"
#include "support/dtls_stranger.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The slots capture this, so an Inbox must not move once attach() has run.
struct Inbox {
    std::vector<std::pair<std::string, Record>> messages;
    std::vector<std::string> failed, left;
    std::vector<std::array<std::string, 3>> connected;
    void attach(RoomTransport& t) {
        t.received.connect([this](std::string from, Record m) { messages.emplace_back(from, m); });
        t.failed.connect([this](std::string r) { failed.push_back(r); });
        t.peer_left.connect([this](std::string p) { left.push_back(p); });
        t.connected.connect([this](std::string a, std::string b, std::string c) { connected.push_back({a, b, c}); });
    }
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const auto& [from, m] : messages) out.push_back(m["type"]);
        return out;
    }
};

// `also` runs once per round (other parties on the network).
bool run(const std::vector<RoomTransport*>& transports, double seconds, const std::function<bool()>& done,
         const std::function<void()>& also = {}) {
    // Real time again, so advancing a FakeClock changes the transports' timeouts but not this
    // limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (auto* t : transports) t->update();
        if (also) also();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
}

Record snapshot(int tick) { return {{"type", "snapshot"}, {"tick", tick}}; }

// Both transports share one access override, so a single change of revision reaches host and guest
// alike. Neither is opened in SetUp, because several tests start from a closed transport.
class RoomTransportTest : public ::testing::Test {
protected:
    std::uint64_t revision = 0;
    lan_access::Override access{[] { return true; }, [this] { return revision; }};
    RoomTransport host, guest;
    Inbox host_inbox, guest_inbox;

    void SetUp() override {
        // The tests read drop and layer counts from the host's traffic.report(), so the host is
        // given metrics created with true; the guest keeps its default.
        host.traffic = TrafficMetrics(true);
        host_inbox.attach(host);
        guest_inbox.attach(guest);
    }
    // Needs an open host, since link() is null on a closed one.
    Record invitation(bool keyed = true) {
        const std::string endpoint = "127.0.0.1:" + std::to_string(host.link()->port());
        return lan_identity::parse(host.local_invitation(endpoint, keyed));
    }
    void pair() {
        ASSERT_EQ(host.host_local(0, "", "127.0.0.1"), Status::Ok);
        const Record inv = invitation();
        ASSERT_EQ(guest.join_local("127.0.0.1", static_cast<std::uint16_t>(inv["port"].get<int>()), inv), Status::Ok);
        // Waits for the guest's signal and for the host's view of "2", because the two ends finish
        // at different updates.
        ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return !guest_inbox.connected.empty() && host.is_authenticated("2"); }));
    }
};

}  // namespace

TEST_F(RoomTransportTest, HostConnectsBeforeReturning) {
    ASSERT_EQ(host.host_local(0, "", "127.0.0.1"), Status::Ok);
    // No update() has run yet, so the host must have emitted connected from inside host_local().
    // It appears as peer "1" in its own room.
    ASSERT_EQ(host_inbox.connected.size(), 1u);
    EXPECT_EQ(host_inbox.connected[0], (std::array<std::string, 3>{"1", "1", ""}));
    EXPECT_EQ(host.kind(), "lan");
    host.close();
    EXPECT_EQ(host.kind(), "lan") << "the kind survives a close";
    EXPECT_EQ(host.local_id(), "");
}

TEST_F(RoomTransportTest, RealtimeMessagesCoalesceAndBarriersDiscard) {
    ASSERT_EQ(host.host_local(0, "", "127.0.0.1"), Status::Ok);
    // The queue is keyed by peer and type. Tick 2 replaces tick 1 under "2:snapshot" and keeps its
    // place, which counts as one coalesced drop; peer "3" gets an entry of its own. No guest is
    // connected, so the entries stay there to be inspected.
    host.send_to("2", snapshot(1), false);
    host.send_to("2", snapshot(2), false);
    host.send_to("3", snapshot(3), false);
    ASSERT_EQ(host.pending_order, (std::vector<std::string>{"2:snapshot", "3:snapshot"}));
    EXPECT_EQ(host.pending_realtime.at("2:snapshot").message["tick"], 2);
    host.send_to("2", snapshot(4), true);  // a reliable snapshot goes at once, the queue untouched
    EXPECT_EQ(host.pending_realtime.count("2:snapshot"), 1u);
    // A reliable pause acts as a barrier: it discards what is still queued for peer "2", so an
    // older snapshot cannot follow it. Peer "3" keeps its entry, and the one removed message
    // counts as a barrier drop.
    host.send_to("2", {{"type", "pause"}, {"epoch", 1}, {"value", true}}, true);
    EXPECT_EQ(host.pending_order, std::vector<std::string>{"3:snapshot"});
    const Record drops = host.traffic.report()["drops"];
    EXPECT_EQ(drops["coalesced"], 1);
    EXPECT_EQ(drops["barrier"], 1);
    host.send_to("2", {{"type", "mode_packet"}, {"epoch", 1}, {"packet", Record::object()}}, false);
    EXPECT_EQ(host.pending_order.size(), 1u) << "an unreliable message of another type is never queued";
}

TEST_F(RoomTransportTest, NothingIsQueuedWithoutCurrentAccess) {
    host.send_to("2", snapshot(1), false);
    EXPECT_TRUE(host.pending_realtime.empty()) << "a transport never opened never sends";
}

TEST_F(RoomTransportTest, LanFlushSendsRealtimeTypesInOrder) {
    pair();
    // Sent as heartbeat, input, snapshot, but expected as input, snapshot, heartbeat: the flush
    // goes by type and not by the order of the calls.
    host.send_to("2", {{"type", "heartbeat"}}, false);
    host.send_to("2", {{"type", "input"}, {"seq", 1}, {"input", {{"gas", true}, {"brake", false}, {"steering", 0}}}}, false);
    host.send_to("2", snapshot(5), false);
    host.flush_realtime();
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return guest_inbox.messages.size() == 3; }));
    EXPECT_EQ(guest_inbox.types(), (std::vector<std::string>{"input", "snapshot", "heartbeat"}));
    EXPECT_EQ(guest_inbox.messages[0].first, "1");
}

TEST_F(RoomTransportTest, SizeLimitOnSendAndReliableOrder) {
    pair();
    const std::string head = R"({"type":"lobby","reason":")";
    // The JSON around the text takes 26 bytes before it and 2 after, so 32740 letters make a
    // message of exactly 32768 bytes, the largest allowed.
    const std::string exact(32768 - head.size() - 2, 'a');
    guest.send_to("1", {{"type", "lobby"}, {"reason", exact + "a"}}, true);  // one byte over: not sent
    // The alternating values make a swap between neighbours visible when the host's inbox is
    // checked in order.
    for (int i = 0; i < 30; ++i) guest.send_to("1", {{"type", "ready"}, {"value", i % 2 == 0}}, true);
    guest.send_to("1", {{"type", "lobby"}, {"reason", exact}}, true);
    guest.flush_realtime();
    // 30 ready messages and the lobby that just fits make 31. The oversized lobby was sent first,
    // so had it gone out it would sit at index 0 and break the checks below.
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return host_inbox.messages.size() == 31; }));
    for (int i = 0; i < 30; ++i) EXPECT_EQ(host_inbox.messages[static_cast<std::size_t>(i)].second["value"], i % 2 == 0);
    EXPECT_EQ(host_inbox.messages[30].second["type"], "lobby");
    EXPECT_EQ(host_inbox.messages[30].second["reason"].get<std::string>().size(), 200u) << "free texts are cut";
    const Record layers = host.traffic.report()["layers"];
    // The ready messages are counted under "other", while lobby has a layer of its own.
    EXPECT_EQ(layers["received:payload:other"]["messages"], 30);
    EXPECT_EQ(layers["received:payload:lobby"]["messages"], 1);
}

TEST_F(RoomTransportTest, MalformedMessagesNeverReachTheSession) {
    pair();
    // Three kinds of bad message: a value of the wrong type, an unknown type and a steering value
    // out of range. The valid leave goes last on the reliable path, so its arrival shows that the
    // others have already been handled.
    guest.send_to("1", {{"type", "ready"}, {"value", "yes"}}, true);
    guest.send_to("1", {{"type", "hack"}}, true);
    guest.send_to("1", {{"type", "input"}, {"seq", 1}, {"input", {{"gas", true}, {"brake", false}, {"steering", 7}}}}, true);
    guest.send_to("1", {{"type", "leave"}}, true);
    guest.flush_realtime();
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return !host_inbox.messages.empty(); }));
    // Keeps pumping for a moment, so that a bad message delivered late would still show up in the
    // inbox.
    run({&host, &guest}, 0.1, [] { return false; });
    EXPECT_EQ(host_inbox.types(), std::vector<std::string>{"leave"});
    // Counted on the host, so the bad messages did cross the link and were dropped on arrival.
    EXPECT_EQ(host.traffic.report()["drops"]["invalid"], 3);
}

TEST_F(RoomTransportTest, JoinNeedsAMatchingInvitation) {
    ASSERT_EQ(host.host_local(0, "", "127.0.0.1"), Status::Ok);
    EXPECT_EQ(host.join_local("127.0.0.1", 28909), Status::InvalidParameter);
    EXPECT_EQ(host.link(), nullptr) << "the previous link was closed first";
    const Record inv = lan_identity::parse("QZ14@127.0.0.1:28909#" + std::string(32, 'a') + "#" +
                                           std::to_string(clock::unix_seconds() + 60) + "#" + "AAAA#");
    EXPECT_EQ(guest.join_local("127.0.0.2", 28909, inv), Status::InvalidParameter);
}

TEST_F(RoomTransportTest, GuestResumesWithItsTicketAfterAFailure) {
    ASSERT_EQ(host.host_local(0, "", "127.0.0.1"), Status::Ok);
    const Record keyless = invitation(false);
    const auto port = static_cast<std::uint16_t>(keyless["port"].get<int>());
    ASSERT_EQ(guest.join_local("127.0.0.1", port, keyless), Status::Ok);
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return !guest_inbox.connected.empty() && host.is_authenticated("2"); }));
    EXPECT_FALSE(guest.opening());
    const std::string pid(32, 'd');
    // Gives peer "2" its seat. The ticket travels to the guest, whose resume context stays empty
    // until it arrives, so the test waits for that before cutting the link.
    host.admit_peer("2", pid);
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return !guest.lan_resume_context().empty(); }));
    host.disconnect_peer("2");
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return !guest_inbox.failed.empty(); }));
    EXPECT_FALSE(guest.lan_resume_context().empty()) << "a failure keeps what the guest needs to retake its seat";
    // The same keyless invitation and no ticket passed in: the transport adds the one it kept from
    // the failed link. The host sees a new peer, "3", already bound to the old seat.
    ASSERT_EQ(guest.join_local("127.0.0.1", port, keyless), Status::Ok);
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return guest_inbox.connected.size() == 2 && host.is_authenticated("3"); }));
    EXPECT_EQ(host.authorized_subject("3"), pid);
    guest.close();
    EXPECT_TRUE(guest.lan_resume_context().empty()) << "a plain close forgets it";
}

TEST_F(RoomTransportTest, AgeAccessChangeClosesWithoutFailing) {
    pair();
    revision = 3;
    // One update each is enough to close. Unlike a bare LanLink, which emits failed with a reason,
    // the transport closes silently here, so an access change is not shown as a network error.
    host.update();
    guest.update();
    EXPECT_EQ(host.link(), nullptr);
    EXPECT_EQ(guest.link(), nullptr);
    EXPECT_TRUE(host_inbox.failed.empty());
    EXPECT_TRUE(guest_inbox.failed.empty());
    // With the link gone and access changed, a realtime message is turned away and does not wait
    // in the queue for a later room.
    host.send_to("2", snapshot(1), false);
    EXPECT_TRUE(host.pending_realtime.empty());
}

TEST_F(RoomTransportTest, GuestWithoutAHostFails) {
    clock::FakeClock time(1'000'000, clock::unix_time());
    LanLink probe;  // a valid certificate for an invitation to a port nobody serves
    ASSERT_EQ(probe.open_host(0, "", "127.0.0.1"), Status::Ok);
    // The identity is read while the probe is open; only its certificate and key are wanted, and
    // the endpoint is replaced by one without a host.
    const Record inv = lan_identity::parse(lan_identity::invitation("127.0.0.1:1999", probe.identity()));
    probe.close();
    ASSERT_EQ(guest.join_local("127.0.0.1", 1999, inv), Status::Ok);
    EXPECT_TRUE(guest.opening());
    // Runs one update at the starting time before the clock jumps 8.5 seconds, so the attempt is
    // under way when its time limit passes.
    guest.update();
    time.advance_seconds(8.5);
    ASSERT_TRUE(run({&guest}, 2.0, [&] { return !guest_inbox.failed.empty(); }));
    EXPECT_EQ(guest_inbox.failed[0], "Connexion sécurisée impossible. Vérifie le réseau et l’invitation.");
    EXPECT_FALSE(guest.opening());
}

TEST_F(RoomTransportTest, ARoomOfSixPhones) {
    ASSERT_EQ(host.host_local(0, "", "127.0.0.1"), Status::Ok);
    const Record inv = invitation();
    const auto port = static_cast<std::uint16_t>(inv["port"].get<int>());
    // Two links per address at most: the guests come from different loopback addresses.
    std::vector<std::unique_ptr<RoomTransport>> guests;
    // Sized once and never grown: attach() hands out the address of each element, and a
    // reallocation would leave the slots pointing at freed memory.
    std::vector<Inbox> inboxes(5);
    std::vector<RoomTransport*> all{&host};
    for (int i = 0; i < 5; ++i) {
        guests.push_back(std::make_unique<RoomTransport>());
        // Has to be set before join_local(), which opens the link from that address.
        guests.back()->guest_address = "127.0.0." + std::to_string(i + 2);
        inboxes[static_cast<std::size_t>(i)].attach(*guests.back());
        all.push_back(guests.back().get());
        ASSERT_EQ(guests.back()->join_local("127.0.0.1", port, inv), Status::Ok);
        // Joining one at a time makes the ids predictable: guest 0 becomes "2" and guest 4 becomes
        // "6".
        ASSERT_TRUE(run(all, 5.0, [&] { return host.is_authenticated(std::to_string(i + 2)); })) << "guest " << i;
    }
    std::vector<std::string> ids;
    for (int i = 2; i <= 6; ++i) ids.push_back(std::to_string(i));
    host.send_many(ids, {{"type", "heartbeat"}}, false);
    // A reliable lobby is a barrier for each peer it goes to, so the five queued heartbeats are
    // gone before the flush. One message per inbox is therefore the right count.
    host.send_many(ids, {{"type", "lobby"}, {"reason", "Fin du salon"}}, true);
    host.flush_realtime();
    ASSERT_TRUE(run(all, 5.0, [&] {
        return std::all_of(inboxes.begin(), inboxes.end(), [](const Inbox& in) { return in.messages.size() == 1; });
    }));
    for (const auto& in : inboxes) EXPECT_EQ(in.types(), std::vector<std::string>{"lobby"}) << "the barrier discarded the heartbeat";
    // A third simultaneous link from one address is refused.
    RoomTransport crowd1, crowd2, crowd3;
    std::vector<RoomTransport*> crowd{&host, &crowd1, &crowd2, &crowd3};
    for (auto* c : {&crowd1, &crowd2, &crowd3}) {
        c->guest_address = "127.0.0.9";
        ASSERT_EQ(c->join_local("127.0.0.1", port, inv), Status::Ok);
    }
    // Runs the full second with no early exit, because the point is that "9" does not appear even
    // when given time.
    run(crowd, 1.0, [&] { return false; });
    EXPECT_TRUE(host.is_authenticated("7") && host.is_authenticated("8")) << "two links from one address pass";
    EXPECT_FALSE(host.is_authenticated("9"));
    // The first five guests were not updated during the crowd's second, so this also shows that
    // their links survived it.
    for (auto& g : guests) g->send_to("1", {{"type", "ping"}, {"stamp", 1.5}}, false);
    for (auto& g : guests) g->flush_realtime();
    ASSERT_TRUE(run(all, 5.0, [&] { return host_inbox.messages.size() == 5; }));
    std::vector<std::string> senders;
    for (const auto& [from, m] : host_inbox.messages) senders.push_back(from);
    // Pings from different guests may arrive in any order. The ids are single digits, so sorting
    // them as text matches the numeric order of ids.
    std::sort(senders.begin(), senders.end());
    EXPECT_EQ(senders, ids);
}

// Any device on the network can finish a DTLS handshake with the room's port. Twenty strangers
// do, from ten addresses, and hold their sessions open talking now and then, more than the
// room's secure table holds; a real guest still pairs and plays, and a second crowd arriving
// afterwards never pushes it out.
TEST_F(RoomTransportTest, StrangersHoldingSecureSessionsNeverBlockAGuest) {
    ASSERT_EQ(host.host_local(0, "", "127.0.0.1"), Status::Ok);
    const Record inv = invitation();
    const auto port = static_cast<std::uint16_t>(inv["port"].get<int>());
    std::vector<std::unique_ptr<test_support::DtlsStranger>> strangers;
    auto last_line = std::chrono::steady_clock::now();
    // Runs in each round of run(): pumping keeps every stranger's session served, and the line
    // every 250 ms keeps it from falling silent.
    const auto talk = [&] {
        const bool line = std::chrono::steady_clock::now() - last_line > std::chrono::milliseconds(250);
        if (line) last_line = std::chrono::steady_clock::now();
        for (auto& s : strangers) {
            s->pump();
            if (line) s->say("# hello\n");
        }
    };
    // One after the other, so that each handshake is whole before the next may evict it.
    const auto crowd = [&](int first_address) {
        for (int i = 0; i < 20; ++i) {
            strangers.push_back(std::make_unique<test_support::DtlsStranger>("127.0.0." + std::to_string(first_address + i / 2), port));
            if (!run({&host, &guest}, 3.0, [&] { return strangers.back()->established(); }, talk)) return false;
        }
        return true;
    };
    const auto held = [&] {
        return std::count_if(strangers.begin(), strangers.end(), [](const auto& s) { return s->established() && !s->closed(); });
    };
    // Sends one message each way and succeeds when both inboxes have grown by exactly one. Only
    // the guest flushes, because its ping is queued while the host's reliable lobby goes at once.
    const auto exchange = [&](double stamp) {
        const std::size_t to_host = host_inbox.messages.size(), to_guest = guest_inbox.messages.size();
        guest.send_to("1", {{"type", "ping"}, {"stamp", stamp}}, false);
        guest.flush_realtime();
        host.send_to("2", {{"type", "lobby"}, {"reason", "Salon"}}, true);
        return run({&host, &guest}, 5.0, [&] {
            return host_inbox.messages.size() == to_host + 1 && guest_inbox.messages.size() == to_guest + 1;
        }, talk);
    };

    ASSERT_TRUE(crowd(10)) << "every stranger's handshake is answered";
    // All 20 handshakes succeeded but 16 sessions remain, so the last four arrivals each took the
    // place of an earlier stranger.
    EXPECT_EQ(held(), 16) << "the strangers fill the table";
    ASSERT_EQ(guest.join_local("127.0.0.1", port, inv), Status::Ok);
    // The table is full, so a stranger has to give way to the guest. It still becomes peer "2":
    // strangers that finish only the DTLS handshake use up no peer ids.
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return !guest_inbox.connected.empty() && host.is_authenticated("2"); }, talk));
    ASSERT_TRUE(exchange(1.5));
    EXPECT_EQ(host_inbox.messages.back().second["type"], "ping");
    EXPECT_EQ(guest_inbox.messages.back().second["type"], "lobby");

    // New addresses keep the limit per address out of play, so the crowd presses on the table
    // itself, where the paired guest must keep its place.
    ASSERT_TRUE(crowd(30)) << "a second crowd is answered too";
    EXPECT_TRUE(host.is_authenticated("2")) << "the paired guest was not pushed out";
    ASSERT_TRUE(exchange(2.5));
    // Evicted strangers are not reported as departures, so any entry here would mean that a real
    // peer had been lost.
    EXPECT_TRUE(host_inbox.left.empty());
    EXPECT_TRUE(guest_inbox.failed.empty());
}
