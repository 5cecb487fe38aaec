/*
 * Pairs LanLink hosts and guests over loopback inside one process, with run() polling both ends in
 * turn until a condition holds or real time runs out. The LanLinkTest fixture opens a host, hands
 * out its invitation and keeps its signals in a Recorder, from which the tests check pairing,
 * refusal, admission, resuming and closing. RawGuestTest puts a bare SecureHost in the guest's
 * place and builds packets by hand, to see the host drop a peer that breaks the protocol. Between
 * two links, the host knows its first guest as "2" and the guest knows its host as "1".
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "engine/core/clock.hpp"
#include "engine/core/hash.hpp"
#include "engine/core/log.hpp"

#include <algorithm>
#include "engine/net/secure_host.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_link.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Polls every link (and whatever else `step` does) until `done` or the time runs out.
bool run(const std::vector<LanLink*>& links, double seconds, const std::function<bool()>& done,
         const std::function<void()>& step = {}) {
    // The deadline runs on the real steady clock, so a test that installs a FakeClock and jumps it
    // forward does not use up its own waiting time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        for (auto* l : links) l->poll();
        if (step) step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // One last check counts a condition met during the final sleep. Callers that pass a condition
    // that is false throughout use run() to pump the links for a fixed time and ignore the result.
    return done();
}

// Keeps signals in arrival order so that a test can assert on them after the polling. The slots
// capture this, so a Recorder must stay at the same address while its link can still emit.
struct Recorder {
    std::vector<std::string> left, failed, payloads;
    std::vector<Record> resumes;
    int connected = 0;
    void attach(LanLink& link) {
        link.connected.connect([this] { ++connected; });
        link.peer_left.connect([this](std::string id) { left.push_back(id); });
        link.failed.connect([this](std::string reason) { failed.push_back(reason); });
        // Sender and text are joined, so one comparison checks both: "2:" in front means the host
        // got it from its first guest.
        link.received.connect([this](std::string id, std::string payload, std::size_t) { payloads.push_back(id + ":" + payload); });
        link.resume_ready.connect([this](Record r) { resumes.push_back(r); });
    }
};

// The override replaces the access check and its revision for the whole test. The second lambda
// reads the member when it is called, so assigning revision in a test body is enough to signal an
// access change.
class LanLinkTest : public ::testing::Test {
protected:
    lan_access::Override access{[] { return true; }, [this] { return revision; }};
    std::uint64_t revision = 0;
    LanLink host;
    Recorder host_events;

    void SetUp() override {
        host_events.attach(host);
        // Port 0 lets the system pick a free port, which invitation() then reads back through
        // host.port().
        ASSERT_EQ(host.open_host(0, std::string(64, 'a'), "127.0.0.1"), Status::Ok);
    }
    // Goes through the text form and back, so the guest gets what a parsed invitation really
    // holds. A replacement key is put in after parsing, which leaves the address, certificate and
    // expiry correct and makes the key the only thing wrong.
    Record invitation(bool keyed = true, std::string key = "") {
        Record r = lan_identity::parse(lan_identity::invitation("127.0.0.1:" + std::to_string(host.port()), host.identity(), keyed));
        if (!key.empty()) r["key"] = key;
        return r;
    }
};

}  // namespace

TEST_F(LanLinkTest, KeyedGuestPairsAndExchangesFrames) {
    LanLink guest;
    Recorder guest_events;
    guest_events.attach(guest);
    ASSERT_EQ(guest.open_guest(invitation()), Status::Ok);
    // The two ends finish at different polls: the guest signals connected, while the host has to
    // be asked about "2". Waiting for one alone would make the checks below depend on timing.
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return guest_events.connected == 1 && host.authenticated("2"); }));
    EXPECT_TRUE(guest.authenticated("1"));
    EXPECT_EQ(host.authorized_subject("2"), "") << "a key proves the invitation, not a seat";
    EncodingCache a, b;
    std::string big;  // compresses, and within the ratio bound
    // The numbers go 0, 7919, 5831 and so on without repeating within this loop, so the text
    // shrinks but not to almost nothing. It stops between 20000 and 20013 bytes, under the
    // 32768-byte payload limit.
    for (int i = 0; big.size() < 20000; ++i) big += "{\"tick\":" + std::to_string(i * 7919 % 10007) + "},";
    ASSERT_TRUE(guest.send_payload("1", R"({"type":"hello"})", true, 0, a));
    ASSERT_TRUE(host.send_payload("2", big, true, 0, b));
    // Byte 5 is the compression flag, after the kind byte and four size bytes; frame_bytes() below
    // builds the same header.
    EXPECT_EQ(static_cast<unsigned char>(b.lan_frame[5]), 1) << "sent compressed";
    guest.flush();
    host.flush();
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return !host_events.payloads.empty() && !guest_events.payloads.empty(); }));
    EXPECT_EQ(host_events.payloads[0], R"(2:{"type":"hello"})");
    EXPECT_EQ(guest_events.payloads[0], "1:" + big);
    // One byte more than the 32768 allowed. The refusal comes back from the call itself, even
    // though cache b has already served a send that went through.
    EXPECT_FALSE(host.send_payload("2", std::string(32769, 'x'), true, 0, b)) << "over the payload limit";
}

TEST_F(LanLinkTest, FramesCompressOnlyWhenItPaysWithinTheRatio) {
    std::string noise;
    // Ten different byte values (11, 48, 85 and so on), with no repetition for zlib to use, so
    // packing could only make them longer.
    for (int i = 0; i < 10; ++i) noise += static_cast<char>(i * 37 + 11);
    EXPECT_EQ(LanLink::frame(noise)[5], '\x00');
    // A 64-fold bound on 32768 bytes means at least 512 packed bytes. Zeros pack far smaller than
    // that, so the frame has to go out raw or it would break the bound.
    EXPECT_EQ(LanLink::frame(std::string(32768, '\0'))[5], '\x00') << "would shrink more than 64-fold";
    std::string text;
    // 5890 bytes in all, so the packed form has to stay above about 92 bytes. The changing tick
    // keeps it above that, while the repeated field names still make packing worthwhile.
    for (int i = 0; i < 200; ++i) text += "{\"type\":\"snapshot\",\"tick\":" + std::to_string(i) + "}";
    EXPECT_EQ(LanLink::frame(text)[5], '\x01');
}

TEST_F(LanLinkTest, WrongKeyIsRefused) {
    LanLink guest;
    Recorder guest_events;
    guest_events.attach(guest);
    ASSERT_EQ(guest.open_guest(invitation(true, std::string(64, 'b'))), Status::Ok);
    // The host checks the guest's proof before it sends its own, so the refusal starts there and
    // reaches the guest as a lost connection. By the time failed fires, both ends have recorded
    // the departure, and the guest link has closed itself.
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return !guest_events.failed.empty(); }));
    EXPECT_EQ(guest_events.connected, 0);
    EXPECT_EQ(guest_events.left, std::vector<std::string>{"1"});
    EXPECT_EQ(guest_events.failed[0], "Connexion au téléphone hôte perdue.");
    EXPECT_FALSE(guest.is_open());
    EXPECT_EQ(host_events.left, std::vector<std::string>{"2"});
}

TEST_F(LanLinkTest, KeylessGuestWaitsForAdmissionAndIsDroppedWithout) {
    // Link time now moves only when the test advances it, so the admission delay passes without
    // real waiting.
    clock::FakeClock time(1'000'000, clock::unix_time());
    LanLink guest;
    Recorder guest_events;
    guest_events.attach(guest);
    ASSERT_EQ(guest.open_guest(invitation(false)), Status::Ok);
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return guest_events.connected == 1; }));
    // Finishing the handshake without a key already counts as authenticated. Admission is a
    // separate step that the host must take with admitted(), and this test leaves it out.
    EXPECT_TRUE(host.authenticated("2"));
    // 29.0 seconds and then 1.5 more make 30.5, so the test places the admission limit between
    // those two points.
    time.advance_seconds(29.0);
    run({&host, &guest}, 0.05, [] { return false; });
    EXPECT_TRUE(host_events.left.empty()) << "still within the admission time";
    time.advance_seconds(1.5);
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return !guest_events.failed.empty(); }));
    EXPECT_EQ(host_events.left, std::vector<std::string>{"2"});
    EXPECT_EQ(guest_events.left, std::vector<std::string>{"1"});
}

TEST_F(LanLinkTest, AdmittedGuestGetsATicketAndResumesItsSeat) {
    const std::string pid(32, 'e');
    Record resume;
    {
        LanLink guest;
        Recorder guest_events;
        guest_events.attach(guest);
        ASSERT_EQ(guest.open_guest(invitation(false)), Status::Ok);
        ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return guest_events.connected == 1; }));
        // Binds peer "2" to the seat pid and sends that guest a resume record, which arrives as
        // resume_ready with the room and a ticket of 64 hex digits.
        host.admitted("2", pid);
        ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return !guest_events.resumes.empty(); }));
        resume = guest_events.resumes[0];
        EXPECT_EQ(resume["room"], host.identity().room);
        EXPECT_TRUE(lan_identity::hex(resume["ticket"].get<std::string>(), 64));
        host.admitted("2", pid);  // readmission sends the same ticket again
        ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return guest_events.resumes.size() == 2; }));
        EXPECT_EQ(guest_events.resumes[1]["ticket"], resume["ticket"]);
    }
    LanLink again;  // the first guest closed without a word: its link lingers on the host until it times out
    Recorder again_events;
    again_events.attach(again);
    ASSERT_EQ(again.open_guest(invitation(false), resume), Status::Ok);
    ASSERT_TRUE(run({&host, &again}, 5.0, [&] { return again_events.connected == 1; }));
    // The new link is "3" because a peer id is not reused. The invitation is still keyless and
    // nobody called admitted() for "3", so the seat can only come from the ticket in the resume
    // record.
    EXPECT_EQ(host.authorized_subject("3"), pid) << "the ticket binds the seat before any hello";
    host.revoke(pid);
    // No poll lies between revoke() and this check, so peer_left is emitted inside the call. Only
    // the last entry is compared, as the lingering link "2" may be in the list too.
    EXPECT_EQ(host_events.left.back(), "3");
    ASSERT_TRUE(run({&host, &again}, 5.0, [&] { return !again_events.failed.empty(); }));
}

TEST_F(LanLinkTest, AgeAccessChangeClosesTheLink) {
    LanLink guest;
    Recorder guest_events;
    guest_events.attach(guest);
    ASSERT_EQ(guest.open_guest(invitation()), Status::Ok);
    ASSERT_TRUE(run({&host, &guest}, 5.0, [&] { return guest_events.connected == 1; }));
    // A single poll on each side must be enough to notice the new revision. The host closes first,
    // yet the guest has to report the access reason and not a lost connection.
    revision = 1;
    host.poll();
    guest.poll();
    EXPECT_FALSE(host.is_open());
    EXPECT_EQ(host_events.failed, std::vector<std::string>{"Le multijoueur local est fermé pour ce profil."});
    EXPECT_EQ(guest_events.failed, std::vector<std::string>{"Le multijoueur local est fermé pour ce profil."});
}

TEST_F(LanLinkTest, OpenGuestRefusesAnExpiredOrBrokenInvitation) {
    // The same link object is used for each attempt, so a refused open_guest() must leave it able
    // to judge the next invitation.
    LanLink guest;
    Record expired = invitation();
    expired["expires"] = clock::unix_seconds() - 1;
    EXPECT_EQ(guest.open_guest(expired), Status::InvalidData);
    Record broken = invitation();
    // The PEM markers are in place but the body is no certificate, so a check of the markers alone
    // would let it through.
    broken["pem"] = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
    EXPECT_EQ(guest.open_guest(broken), Status::InvalidData);
    EXPECT_EQ(guest.open_guest(Record::object()), Status::InvalidData);
    {
        // Denies access for this block only. The invitation is a fresh, valid one, which leaves
        // the access check as the reason for Unauthorized.
        lan_access::Override closed{[] { return false; }, [] { return 0u; }};
        EXPECT_EQ(guest.open_guest(invitation()), Status::Unauthorized);
    }
}

// A guest written by hand on the raw channels, to send what a well-behaved link never sends.
class RawGuestTest : public LanLinkTest {
protected:
    // Each case opens a new link from 127.0.0.1: time moves on so the address's quota refills.
    clock::FakeClock time{1'000'000, clock::unix_time()};
    std::unique_ptr<net::SecureHost> raw;
    net::PeerId peer = 0;
    std::vector<net::SecureEvent> events;

    // Polls the host while servicing the raw client, and returns the JSON of the first packet
    // whose kind byte is 0. Other events are recorded and passed over; the result is empty when
    // the time runs out.
    std::optional<Record> next_control(double seconds = 5.0) {
        std::optional<Record> found;
        run({&host}, seconds, [&] { return found.has_value(); }, [&] {
            net::SecureEvent e;
            // Testing found first stops the servicing at the first control packet, so one that
            // follows closely is left for the next call.
            while (!found && raw->service(e)) {
                events.push_back(e);
                if (e.type == net::SecureEvent::Type::Receive && !e.data.empty() && e.data[0] == '\x00')
                    found = records::parse_json(e.data.substr(1));
            }
        });
        return found;
    }
    // The flush sends the packet out at once, without waiting for the next service() call.
    void send(const std::string& packet) {
        raw->send(peer, 0, packet, true);
        raw->flush();
    }
    static std::string control(const Record& m) { return std::string(1, '\x00') + m.dump(); }

    // Runs the keyed handshake; returns the transcript.
    std::string pair() {
        // The host speaks first with an offer carrying its nonce. The guest answers with a pair
        // holding its own nonce and a proof, the host proves itself in a challenge, the guest
        // confirms the transcript, and the host ends with ready. Frames are accepted only after
        // that.
        raw = net::SecureHost::client(lan_identity::HOST_NAME, host.identity().pem, 4);
        peer = raw->connect("127.0.0.1", host.port(), 4);
        const auto offer = next_control();
        EXPECT_TRUE(offer && (*offer)["stage"] == "offer");
        // EXPECT does not stop the function, and reading an empty optional below would be
        // undefined.
        if (!offer) return "";
        const std::string client_nonce(64, '7');
        // Both sides compute this from the room, expiry, certificate and both nonces, so a proof
        // fits this one handshake and no other.
        const std::string t = lan_identity::transcript(host.identity().room, host.identity().expires, host.identity().pem,
                                                       (*offer)["nonce"].get<std::string>(), client_nonce);
        send(control({{"stage", "pair"}, {"nonce", client_nonce}, {"ticket", ""}, {"admission", "host"},
                      {"proof", lan_identity::proof(host.identity().key, "client", t)}}));
        const auto challenge = next_control();
        EXPECT_TRUE(challenge && (*challenge)["stage"] == "challenge");
        // The role name is part of the proof, so "host" and "client" give different values for the
        // same transcript and neither side can simply echo the other's.
        EXPECT_TRUE(challenge && lan_identity::equal(lan_identity::proof(host.identity().key, "host", t), (*challenge)["proof"]));
        send(control({{"stage", "confirm"}, {"transcript", t}}));
        const auto ready = next_control();
        EXPECT_TRUE(ready && (*ready)["stage"] == "ready");
        return t;
    }
    // Builds the header with kind 1, the size in four bytes with the lowest first, then the flag.
    // 100000 becomes A0 86 01 00. The size is whatever the caller declares and may disagree with
    // the body, which several cases rely on.
    static std::string frame_bytes(std::uint32_t size, char flag, const std::string& body) {
        std::string f(1, '\x01');
        for (int i = 0; i < 4; ++i) f += static_cast<char>((size >> (8 * i)) & 0xFF);
        f += flag;
        return f + body;
    }
};

TEST_F(RawGuestTest, HostileFramesAfterPairingDropTheLink) {
    std::vector<std::string> warnings;
    const int sink = log::add_sink([&](log::Level level, std::string_view text) {
        if (level == log::Level::Warning) warnings.emplace_back(text);
    });
    log::set_quiet(true);
    // Each packet follows a complete handshake on a new connection, so a drop is down to that
    // packet and not to pairing.
    const struct {
        const char* what;
        std::string packet;
    } cases[] = {
        {"a 6-byte frame", frame_bytes(1, '\x00', "")},
        {"flag 2", frame_bytes(1, '\x02', "x")},
        {"a size unlike the body", frame_bytes(5, '\x00', "abc")},
        {"a declared size of 100000", frame_bytes(100000, '\x01', std::string(2000, 'x'))},
        {"a damaged zlib body", frame_bytes(50, '\x01', "not a zlib stream")},
        {"an unknown kind byte", std::string("\x07hello")},
        {"a control packet of 1025 bytes", control({{"stage", "x"}, {"pad", std::string(1025 - 25, 'p')}})},
        {"a second confirm", control({{"stage", "confirm"}, {"transcript", std::string(64, '0')}})},
    };
    for (const auto& c : cases) {
        time.advance_seconds(2.5);
        // Forgets the previous case's departure, which would otherwise satisfy the wait below at
        // once.
        host_events.left.clear();
        pair();
        send(c.packet);
        // The raw client is serviced along with the host so that its end of the connection keeps
        // working while the host reacts.
        EXPECT_TRUE(run({&host}, 5.0, [&] { return !host_events.left.empty(); }, [&] {
            net::SecureEvent e;
            while (raw->service(e)) {}
        })) << c.what;
    }
    log::set_quiet(false);
    // The sink holds a reference to the local warnings, so it has to go before the test returns.
    // The loop uses EXPECT, so a failing case still gets here.
    log::remove_sink(sink);
    const bool logged = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
        return w.find("declared 100000 bytes") != std::string::npos;
    });
    EXPECT_TRUE(logged) << "an oversized message is refused and logged";
    for (const auto& w : warnings) EXPECT_EQ(w.find(host.identity().key), std::string::npos) << "never the key";
}

TEST_F(RawGuestTest, BeforePairingOnlyTheHandshakePasses) {
    const struct {
        const char* what;
        // A function and not a fixed string, because a valid proof needs the nonce from the offer
        // of that very connection.
        std::function<std::string(const Record& offer)> packet;
    } cases[] = {
        {"a LAN frame", [](const Record&) { return frame_bytes(2, '\x00', "{}"); }},
        {"a pair with a bad proof", [](const Record&) { return control({{"stage", "pair"}, {"nonce", std::string(64, '1')}, {"ticket", ""}, {"admission", "host"}, {"proof", std::string(64, '2')}}); }},
        {"a pair naming an unknown ticket with a valid key proof", [this](const Record& offer) {
            const std::string n(64, '1');
            const std::string t = lan_identity::transcript(host.identity().room, host.identity().expires, host.identity().pem, offer["nonce"].get<std::string>(), n);
            // The proof is correct and the ticket has the right shape, 64 hex digits, so the
            // unknown ticket is what gets this pair refused.
            return control({{"stage", "pair"}, {"nonce", n}, {"ticket", hash::sha256_hex("nope")}, {"admission", "host"}, {"proof", lan_identity::proof(host.identity().key, "client", t)}});
        }},
        {"a keyless pair without admission", [](const Record&) { return control({{"stage", "pair"}, {"nonce", std::string(64, '1')}, {"ticket", ""}, {"proof", ""}}); }},
        {"a pair with a short nonce", [](const Record&) { return control({{"stage", "pair"}, {"nonce", "12"}, {"ticket", ""}, {"admission", "host"}, {"proof", ""}}); }},
        {"a confirm out of turn", [](const Record&) { return control({{"stage", "confirm"}, {"transcript", std::string(64, '0')}}); }},
        {"a ready sent to the host", [](const Record&) { return control({{"stage", "ready"}}); }},
        {"not JSON", [](const Record&) { return std::string("\x00{oops", 6); }},
    };
    for (const auto& c : cases) {
        time.advance_seconds(2.5);
        host_events.left.clear();
        raw = net::SecureHost::client(lan_identity::HOST_NAME, host.identity().pem, 4);
        peer = raw->connect("127.0.0.1", host.port(), 4);
        const auto offer = next_control();
        // Must be fatal, since the next line dereferences the offer.
        ASSERT_TRUE(offer) << c.what;
        send(c.packet(*offer));
        EXPECT_TRUE(run({&host}, 5.0, [&] { return !host_events.left.empty(); }, [&] {
            net::SecureEvent e;
            while (raw->service(e)) {}
        })) << c.what;
        EXPECT_TRUE(host_events.payloads.empty()) << c.what;
        raw.reset();
        // Gives the host 50 ms to work through the end of this connection before the next case
        // clears the recorded departures.
        run({&host}, 0.05, [] { return false; });
    }
}
