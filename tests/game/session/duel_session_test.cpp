// The two-phone duel over a loopback pair of links: handshake with the resume token, inputs and
// snapshots at 30 Hz, a silent guest paused then timed out, leaving, a second guest refused.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/session/duel_loop_support.hpp"
#include "game/fugitif/fugitive_simulator.hpp"

namespace velkstra::game {
namespace {

using duel_loop::Duel;
using duel_loop::LoopLink;
using duel_loop::Side;
using duel_loop::STEP;
using duel_loop::Wire;

TEST(DuelSessionTest, HandshakeThenTheRoundRunsOnBothPhones) {
    Duel d;
    EXPECT_TRUE(d.host.match->waiting());
    d.connect();
    EXPECT_EQ(d.host.session.remote, "guest");
    EXPECT_EQ(d.host.session.resume_token.size(), 36u);
    EXPECT_EQ(d.guest.session.resume_token, d.host.session.resume_token);
    EXPECT_EQ(d.guest.match->session_id(), d.host.match->session_id());
    EXPECT_TRUE(d.host.session.session_ready);
    EXPECT_TRUE(d.guest.session.session_ready);
    EXPECT_FALSE(d.host.match->waiting() || d.guest.match->waiting());

    d.run(60 * 8);
    // Snapshots and inputs at 30 Hz.
    EXPECT_NEAR(d.wire.sent_types["snapshot"], 240, 3);
    EXPECT_NEAR(d.wire.sent_types["input"], 240, 3);
    EXPECT_EQ(d.guest.match->phase(), MatchPhase::Racing);
    EXPECT_NEAR(d.guest.match->elapsed(), d.host.match->elapsed(), 0.1);
    // The guest's autopilot drives truck 1 on the host, and the guest sees it move.
    EXPECT_GT(d.host.match->rigs()[1]->distance, 5.0);
    EXPECT_LT(d.guest.match->rigs()[1]->tractor->global_position().distance_to(d.host.match->rigs()[1]->tractor->global_position()), 2.0f);

    // A defence asked on the guest reaches the host's gauge.
    d.guest.match->queue_defense(1, "brake");
    d.run(4);
    EXPECT_EQ(d.host.match->rigs()[1]->resources.action, "brake");

    // The guest leaves: the host's round ends interrupted, opponent_left, slot 1 abandoning.
    d.guest.session.leave();
    d.wire.pump();
    EXPECT_EQ(d.host.match->result()["status"], "interrupted");
    EXPECT_EQ(d.host.match->result()["reason"], "opponent_left");
    EXPECT_EQ(d.host.match->result()["abandoned_slot"], 1);
    EXPECT_EQ(d.guest.match->result()["reason"], "left");
}

// The duel's messages as they go on the wire, pinned whole: both programs of a duel, and any
// older one, read these keys in this order. The guest drives on fixed controls, so its inputs
// are known; the resume token is random and stands as "<token>" here.
TEST(DuelSessionTest, TheMessagesAreTheseTexts) {
    Duel d;
    SlotInput steady;
    steady.drive.gas = true;
    steady.drive.steer = 0.25;
    d.guest.match->set_input_source(1, std::make_unique<ScriptedInput>([steady](std::uint64_t) { return steady; }));
    d.connect();
    d.run(60 * 6);
    d.guest.match->queue_defense(1, "brake");
    d.run(2);
    d.host.session.request_pause(true);
    d.guest.session.request_pause(false);
    d.wire.pump();
    d.host.session.leave();
    d.wire.pump();

    // Each sender's messages in order, a repeated type kept once (an input until it asks a
    // defence, then the first that does).
    std::vector<std::string> texts;
    std::map<std::string, bool> seen;
    for (const auto& [from, sent] : d.wire.sent) {
        Record message = sent;
        const std::string type = records::get_text(message, "type");
        if (type == "snapshot") continue;  // its own text is pinned with the codec
        const bool defended = type == "input" && message["input"].contains("brake_defense");
        if (seen[from + type + (defended ? "+" : "")]) continue;
        seen[from + type + (defended ? "+" : "")] = true;
        if (message.contains("resume") && !message["resume"].get<std::string>().empty()) message["resume"] = "<token>";
        if (type == "result") {
            EXPECT_EQ(message["result"], d.host.match->result());
            message["result"] = "<the host's result>";
        }
        texts.push_back(from + " " + message.dump());
    }
    const std::vector<std::string> pinned = {
        R"(guest {"type":"fugitif_hello","ruleset":"qz-fugitif-v10-forest-roster","resume":""})",
        R"(host {"type":"fugitif_welcome","ruleset":"qz-fugitif-v10-forest-roster","match":"00112233445566778899aabb","resume":"<token>","seed":9027})",
        R"(guest {"type":"fugitif_ready","ruleset":"qz-fugitif-v10-forest-roster","match":"00112233445566778899aabb"})",
        R"(host {"type":"fugitif_begin","ruleset":"qz-fugitif-v10-forest-roster","match":"00112233445566778899aabb"})",
        R"(guest {"type":"input","ruleset":"qz-fugitif-v10-forest-roster","match":"00112233445566778899aabb","seq":1,"input":{"gas":true,"brake":false,"steering":0.25,"boost":0}})",
        R"(guest {"type":"input","ruleset":"qz-fugitif-v10-forest-roster","match":"00112233445566778899aabb","seq":181,"input":{"gas":true,"brake":false,"steering":0.25,"boost":0,"brake_defense":1}})",
        R"(host {"type":"pause","ruleset":"qz-fugitif-v10-forest-roster","match":"00112233445566778899aabb","value":true})",
        R"(guest {"type":"pause","ruleset":"qz-fugitif-v10-forest-roster","match":"00112233445566778899aabb","value":false})",
        R"(host {"type":"fugitif_leave","ruleset":"qz-fugitif-v10-forest-roster","match":"00112233445566778899aabb"})",
        R"(host {"type":"result","ruleset":"qz-fugitif-v10-forest-roster","match":"00112233445566778899aabb","result":"<the host's result>"})",
    };
    EXPECT_EQ(texts, pinned);
}

TEST(DuelSessionTest, ASilentGuestIsPausedThenTimedOut) {
    Duel d;
    d.connect();
    d.run(60 * 6);
    d.wire.drop_guest = true;
    d.run(int(0.4 / STEP));
    EXPECT_FALSE(d.host.match->rigs()[1]->control.gas);  // zeroed after 0.3 s
    EXPECT_FALSE(d.host.match->paused());
    d.run(int(2.8 / STEP));
    EXPECT_TRUE(d.host.match->paused());
    EXPECT_GE(d.host.session.disconnected_at, 0.0);
    // The guest's next valid input brings it back.
    d.wire.drop_guest = false;
    d.run(3);
    EXPECT_FALSE(d.host.match->paused());
    d.wire.drop_guest = true;
    d.run(int(3.2 / STEP));
    ASSERT_TRUE(d.host.match->paused());
    d.run(int(15.2 / STEP));
    EXPECT_EQ(d.host.match->result()["status"], "interrupted");
    EXPECT_EQ(d.host.match->result()["reason"], "connection_timeout");
    // The host's result reached the guest (the host's sends are not lost) and passed its check.
    EXPECT_EQ(d.guest.match->result(), d.host.match->result());
}

// Each side's patience, to within a few steps of its seconds: the host drives the guest's truck
// on its last input for 0.3 s, pauses after 3 s of silence and gives up 15 s later; a guest gives
// up 18 s after its host's last message.
TEST(DuelSessionTest, EachSidesPatienceLastsItsSeconds) {
    const auto seconds = [](double s) { return int(s / STEP + 0.5); };
    {
        Duel d;
        d.connect();
        d.run(60 * 6);
        ASSERT_TRUE(d.host.match->rigs()[1]->control.gas);
        d.wire.drop_guest = true;
        d.run(seconds(0.22));
        EXPECT_TRUE(d.host.match->rigs()[1]->control.gas) << "still on the guest's last input";
        d.run(seconds(0.13));
        EXPECT_FALSE(d.host.match->rigs()[1]->control.gas) << "idle pedals after 0.3 s";
        d.run(seconds(2.55));
        EXPECT_FALSE(d.host.match->paused());
        d.run(seconds(0.15));
        EXPECT_TRUE(d.host.match->paused());
        d.run(seconds(14.9));
        EXPECT_TRUE(d.host.match->result().empty());
        d.run(seconds(0.15));
        EXPECT_EQ(d.host.match->result()["reason"], "connection_timeout");
    }
    {
        Duel d;
        d.connect();
        d.run(60 * 6);
        d.wire.drop_host = true;
        d.run(seconds(17.9));
        EXPECT_TRUE(d.guest.match->result().empty());
        d.run(seconds(0.15));
        EXPECT_EQ(d.guest.match->result()["status"], "interrupted");
        EXPECT_EQ(d.guest.match->result()["reason"], "host_timeout");
        EXPECT_TRUE(d.host.match->result().empty()) << "the host heard its guest all along";
    }
}

TEST(DuelSessionTest, ASecondGuestIsRefusedUnlessItResumes) {
    Duel d;
    d.connect();
    const Record hello{{"type", "fugitif_hello"}, {"ruleset", "qz-fugitif-v10-forest-roster"}, {"resume", ""}};
    d.host.session.receive("intruder", hello);
    EXPECT_EQ(d.wire.disconnected, std::vector<std::string>{"intruder"});
    EXPECT_EQ(d.host.session.remote, "guest");
    // While the host waits for its gone guest, the right token may take the seat again.
    d.host.link().on_peer_left("guest");
    EXPECT_TRUE(d.host.match->paused());
    Record resumed = hello;
    resumed["resume"] = d.host.session.resume_token;
    d.host.session.receive("guest-again", resumed);
    EXPECT_EQ(d.host.session.remote, "guest-again");

    // A guest ignores a welcome with a short match id or another seed.
    Wire other;
    Side lone(other, false, "g2");
    lone.link().on_connected("h2");
    const std::string before = lone.match->session_id();
    Record welcome{{"type", "fugitif_welcome"}, {"ruleset", "qz-fugitif-v10-forest-roster"}, {"match", std::string(23, 'a')},
                   {"resume", "x"}, {"seed", lone.match->seed_value()}};
    lone.session.receive("h2", welcome);
    welcome["match"] = std::string(24, 'a');
    welcome["seed"] = lone.match->seed_value() + 1;
    lone.session.receive("h2", welcome);
    EXPECT_EQ(lone.match->session_id(), before);
}

TEST(DuelSessionTest, InputsAreChecked) {
    Duel d;
    d.connect();
    d.run(60 * 6);
    FugitifMatch& host = *d.host.match;
    auto input = [&](Record seq, Record steer, Record counts = Record::object()) {
        Record in{{"gas", true}, {"brake", false}, {"steering", steer}};
        for (auto& [key, value] : counts.items()) in[key] = value;
        const Record msg{{"type", "input"}, {"ruleset", "qz-fugitif-v10-forest-roster"}, {"match", host.session_id()},
                         {"seq", seq}, {"input", in}};
        d.host.session.receive("guest", msg);
    };
    const std::int64_t last = d.host.session.last_seq;
    input(last + 1, 1.0);
    EXPECT_EQ(d.host.session.guest_input.drive.steer, 1.0);
    d.run(1);
    EXPECT_EQ(host.rigs()[1]->control.steer, 1.0) << "the guest's truck drives on it at the next step";
    input(last + 2, 1.01);  // past the wheel
    EXPECT_EQ(d.host.session.last_seq, last + 1);
    input(last, 0.0);  // replay
    EXPECT_EQ(d.host.session.last_seq, last + 1);
    input(last + 1 + 10001, 0.0);  // wild jump
    EXPECT_EQ(d.host.session.last_seq, last + 1);
    input(last + 2, 0.0, {{"brake_defense", -1}});
    EXPECT_EQ(d.host.session.last_seq, last + 1) << "a negative defence count refuses the packet";
    // A defence rides the counts: asked once however often the packet repeats it.
    const std::array<std::int64_t, 2> before = host.defense_serials()[1];
    input(last + 2, 0.0, {{"brake_defense", before[0] + 1}, {"boost_defense", before[1]}});
    d.host.step();
    EXPECT_EQ(host.defense_serials()[1][0], before[0] + 1);
    EXPECT_EQ(host.rigs()[1]->resources.action, "brake");
}

// A host's session may go before its match (its owner drops it): the match then runs and ends
// on its own, never reaching the session through its carrier, the guest truck's source or its
// `finished`.
TEST(DuelSessionTest, AMatchOutlivingItsSessionNeverReachesIt) {
    Wire wire;
    SceneTree tree;
    FugitifMatch* match = duel_loop::duel_match(*tree.set_current_scene_now(std::make_unique<Node>("Scene")), true);
    auto session = std::make_unique<DuelSession>();
    session->setup(*match, std::make_unique<LoopLink>(wire, "host"));
    const Record hello{{"type", "fugitif_hello"}, {"ruleset", "qz-fugitif-v10-forest-roster"}, {"resume", ""}};
    session->receive("guest", hello);
    session->receive("guest", Record{{"type", "fugitif_ready"}, {"ruleset", "qz-fugitif-v10-forest-roster"}, {"match", match->session_id()}});
    ASSERT_EQ(match->duel_carrier(), session.get());
    ASSERT_NE(match->input_source(1), nullptr);
    ASSERT_FALSE(match->waiting());

    session.reset();
    EXPECT_EQ(match->duel_carrier(), nullptr);
    EXPECT_EQ(match->input_source(1), nullptr);
    for (int i = 0; i < 60 * 6; ++i) tree.iteration(STEP);
    EXPECT_EQ(match->phase(), MatchPhase::Racing);
    const std::size_t sent = wire.sent.size();
    match->request_pause(true);
    EXPECT_TRUE(match->paused()) << "the round's own pause";
    match->request_leave();
    EXPECT_EQ(match->result()["reason"], "left");
    EXPECT_EQ(wire.sent.size(), sent) << "nothing sent for a session that is gone";
}

}  // namespace
}  // namespace velkstra::game
