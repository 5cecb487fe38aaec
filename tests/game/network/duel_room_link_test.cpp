// The Fugitif duel over the real secure link on loopback: the host's invitation pairs the guest,
// the duel's messages cross the room schema under their fugitif_* names, and the guest's truck
// answers its controls on the host. Bounded in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/lan/lan_link.hpp"
#include "game/lan/room_transport.hpp"
#include "game/network/duel_room_link.hpp"
#include "game/room/room_schema.hpp"
#include "game/scene/fugitif_match_scene.hpp"
#include "game/session/duel_loop_support.hpp"
#include "game/session/duel_session.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

constexpr double STEP = 1.0 / 60.0;

// One side of the duel with its own scene tree, match, session and link, so host and guest share
// nothing in the test but the clock and the loopback connection. The tree is declared first
// because root is created from it, and it is destroyed last.
struct DuelEnd {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    FugitifMatch* match = nullptr;
    DuelSession session;
    DuelRoomLink* link = nullptr;
    std::map<std::string, int> heard;  // wire types received
    std::string heard_text() const {
        std::string out;
        for (const auto& [type, n] : heard) out += type + "=" + std::to_string(n) + " ";
        return out;
    }

    // The raw link pointer is taken before ownership moves into the session, and stays usable as
    // long as the session keeps the link. The counter is connected before setup, so that no
    // message goes uncounted. It captures this, so a DuelEnd must stay where it was built.
    explicit DuelEnd(bool host) {
        match = duel_loop::duel_match(*root, host);
        auto made_link = std::make_unique<DuelRoomLink>();
        made_link->transport->guest_address = "127.0.0.1";
        link = made_link.get();
        link->transport->received.connect([this](std::string, Record m) { ++heard[m.value("type", "")]; });
        session.setup(*match, std::move(made_link));
    }
    // Polling comes first, so that messages already arrived are handled before the tree and the
    // session advance by the same fixed step.
    void step() {
        link->poll();
        tree.iteration(STEP);
        session.step(STEP);
    }
};

// The links' budgets and time-outs run on the fake clock, one fixed step per iteration, so a
// test faster than real time does not read as a flood.
bool run(clock::FakeClock& fake, DuelEnd& a, DuelEnd& b, int steps, const std::function<bool()>& done) {
    // Two limits apply: steps bounds the simulated time, and these 60 real seconds stop a run on a
    // slow machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < steps && std::chrono::steady_clock::now() < end; ++i) {
        if (done()) return true;
        fake.advance_seconds(STEP);
        a.step();
        b.step();
        // The clock is fake but the sockets are real: the short sleep gives loopback traffic real
        // time to arrive between steps.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Asked once more, so a condition met by the very last step still counts.
    return done();
}

}  // namespace

TEST(DuelRoomLink, DuelPlaysOverTheSecureLink) {
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    // Starts from the real clock's values and is declared before both ends, so it outlives them.
    clock::FakeClock fake{clock::monotonic_usec(), clock::unix_time()};
    DuelEnd host(true), guest(false);
    // Port 0 lets the system pick a free port; the invitation then tells the guest where to
    // connect.
    ASSERT_TRUE(host.link->host(0, "127.0.0.1")) << host.link->last_error;
    const std::string invitation = host.link->invitation("127.0.0.1");
    ASSERT_EQ(invitation.rfind("QZ14@", 0), 0u);
    ASSERT_TRUE(guest.link->join(invitation)) << guest.link->last_error;
    // Up to 600 steps, or 10 simulated seconds, for both sessions to become ready.
    ASSERT_TRUE(run(fake, host, guest, 600, [&] { return host.session.session_ready && guest.session.session_ready; }));
    EXPECT_EQ(guest.match->session_id(), host.match->session_id());
    EXPECT_FALSE(guest.session.resume_token.empty());

    // The distance is read from the host's copy of truck 1, so it grows past 5 only if the guest's
    // input crossed the link and was applied there. The limit is 720 steps, 12 simulated seconds.
    ASSERT_TRUE(run(fake, host, guest, 60 * 12, [&] { return host.match->rigs()[1]->distance > 5.0; }))
        << "the guest's autopilot drives truck 1 on the host; host heard " << host.heard_text() << "; guest heard "
        << guest.heard_text() << "; host paused " << host.match->paused() << " waiting " << host.match->waiting();
    // The tolerance of 0.3 s is 18 steps of lag.
    EXPECT_NEAR(guest.match->elapsed(), host.match->elapsed(), 0.3) << "the guest follows the host's snapshots";
}

// The room's link drops a paired guest nobody admitted after its admission window (30 s): the
// duel admits its guest itself, so a round outlives the window on both sides.
TEST(DuelRoomLink, TheGuestStaysPastTheRoomsAdmissionWindow) {
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    clock::FakeClock fake{clock::monotonic_usec(), clock::unix_time()};
    DuelEnd host(true), guest(false);
    ASSERT_TRUE(host.link->host(0, "127.0.0.1")) << host.link->last_error;
    ASSERT_TRUE(guest.link->join(host.link->invitation("127.0.0.1"))) << guest.link->last_error;
    ASSERT_TRUE(run(fake, host, guest, 600, [&] { return host.session.session_ready && guest.session.session_ready; }));
    // With the 30 s window this makes 35 simulated seconds, or 2100 steps.
    const double window = LanLink::ADMISSION_SECONDS + 5.0;
    // The outcome of the run is not asserted, since a result may end it early. The checks below
    // accept a duel that finished for its own reasons, but not one that ended on a lost
    // connection.
    run(fake, host, guest, static_cast<int>(window * 60), [&] { return !host.match->result().empty(); });
    EXPECT_TRUE(host.session.peer_connected) << "the host still has its guest";
    EXPECT_TRUE(guest.session.peer_connected) << "the guest still has its host";
    for (const FugitifMatch* m : {host.match, guest.match})
        for (const char* lost : {"connection_timeout", "host_lost", "host_timeout"})
            EXPECT_NE(records::get_text(m->result(), "reason"), lost) << m->result().dump();
}

TEST(DuelRoomLink, OnlyAKeyedInvitationJoins) {
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    DuelRoomLink host;
    ASSERT_TRUE(host.host(0, "127.0.0.1"));
    const std::string keyless = host.transport->local_invitation("127.0.0.1:" + std::to_string(host.port()), false);
    struct Case {
        std::string text;
    };
    // In turn: a full invitation without its key, a bare address and port, empty text, and the
    // right prefix with nothing around the separator.
    const Case refused[] = {{keyless}, {"127.0.0.1:" + std::to_string(host.port())}, {""}, {"QZ14@#"}};
    for (const auto& c : refused) {
        // A new guest for each case, so an error left by the previous one cannot satisfy the check
        // on last_error.
        DuelRoomLink guest;
        EXPECT_FALSE(guest.join(c.text)) << c.text;
        EXPECT_FALSE(guest.last_error.empty());
    }
}

TEST(DuelRoomLink, DuelMessagesCrossTheSchemaUnderTheirOwnNames) {
    struct Case {
        std::string duel;
        std::string wire;
    };
    // An empty wire name marks a duel message that has no counterpart on the link, such as
    // "begin". The two names already prefixed map to themselves.
    const Case names[] = {{"input", "fugitif_input"},   {"snapshot", "fugitif_snapshot"}, {"pause", "fugitif_pause"},
                          {"result", "fugitif_result"}, {"fugitif_hello", "fugitif_hello"}, {"fugitif_leave", "fugitif_leave"},
                          {"begin", ""},                {"hello", ""}};
    for (const auto& c : names) {
        EXPECT_EQ(DuelRoomLink::wire_type(c.duel), c.wire) << c.duel;
        // The way back is checked only where a wire name exists.
        if (!c.wire.empty()) {
            EXPECT_EQ(DuelRoomLink::duel_type(c.wire), c.duel);
        }
    }
    const Record input{{"type", "fugitif_input"}, {"ruleset", "r"}, {"match", "m"}, {"seq", 3},
                       {"input", {{"gas", true}, {"brake", false}, {"steering", 0.5}, {"brake_defense", 1}}}};
    // The schema returns the message it accepts, or an empty record when it refuses one.
    const Record kept = room_schema::message(input);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept["ruleset"], "r") << "the duel needs its ruleset and match on every message";
    EXPECT_EQ(kept["match"], "m");
    EXPECT_EQ(kept["input"]["brake_defense"], 1) << "its defences ride in the input";
    Record bad = input;
    // Steering of 3.0 gets the whole message refused; it is not clamped into range.
    bad["input"]["steering"] = 3.0;
    EXPECT_TRUE(room_schema::message(bad).empty());
    // Copied afresh, so the missing ruleset is the only thing wrong with it.
    bad = input;
    bad.erase("ruleset");
    EXPECT_TRUE(room_schema::message(bad).empty());
}
