// The realtime match link against the local game server over loopback: a Fugitif match that
// the double's matchmaker assigns to two clients, whose worker is a link opened with the job.
// What the join announces (with and without the state cache), frames both ways, delivery acks,
// coalescing and barriers, batching and compression, the frames a client refuses, the size
// limits, the failures' sentences, and a rejoin after a silence. The double's relay_*
// control ops show the join metadata, inject frames it would never make and mute a connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/crypto/crypto.hpp"
#include "engine/net/game_server_client.hpp"
#include "game/account/account_fixture.hpp"
#include "game/online/realtime_match_link.hpp"
#include "game/online/wire_codec.hpp"
#include "game/server/relay_match_link.hpp"
#include "game/server/worker_job.hpp"
#include "game/session/match_transport.hpp"
#include "support/local_game_server.hpp"

namespace velkstra::test_support {
namespace {

using game::RealtimeMatchLink;

constexpr const char* FUGITIF_RULES = "qz-fugitif-v8-impact";
constexpr const char* BUILD = "qz-modes-v11-g1-coliseum";

struct Heard {
    std::string sender;
    Record message;
};

// One link and what it emitted.
struct Peer {
    RealtimeMatchLink* link = nullptr;
    net::GameServerSession session;
    Record assignment;
    std::vector<Heard> heard;
    std::vector<std::string> failures;
    std::vector<std::string> left;
    int joins = 0;

    std::vector<Record> of_type(const std::string& type) const {
        std::vector<Record> out;
        for (const auto& h : heard)
            if (records::get_text(h.message, "type") == type) out.push_back(h.message);
        return out;
    }
};

class RealtimeLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        setenv("VELKSTRA_SERVER_KEY", LocalGameServer::SERVER_KEY, 1);
        setenv("QZ_WORKER_DEVICE_ID", "wd-0123456789abcdef0123456789abcdef", 1);
        os::set_user_args({});
        http = loopback_client(server);
        // A phone's link asks the installed age gate: an adult's, unless a test changes it.
        set_access_gate(gate);
    }
    void TearDown() override {
        tree.reset();
        set_access_gate(nullptr);
        os::set_user_args({});
        unsetenv("QZ_WORKER_DEVICE_ID");
    }

    template <class T, class Call>
    T wait(Call call) {
        return wait_reply<T>(*http, call);
    }

    net::GameServerSession login(const std::string& device) {
        const auto reply = wait<net::SessionReply>([&](auto done) { http->authenticate_device(device, true, done); });
        EXPECT_TRUE(reply.ok);
        return reply.value;
    }

    Record rpc(const net::GameServerSession& session, const Record& payload) {
        const auto reply = wait<net::TextReply>(
            [&](auto done) { http->rpc(session, "qz_online", records::to_json(payload), done); });
        EXPECT_TRUE(reply.ok);
        return records::parse_json(reply.value).value_or(Record::object());
    }

    static Record enqueue(const std::string& name) {
        static int serial = 0;
        char request[33];
        std::snprintf(request, sizeof request, "%032x", ++serial + 4096);
        return Record{{"action", "enqueue"}, {"request", request}, {"build", BUILD}, {"region", "eu"},
                      {"mode", "fugitif"}, {"profile", Record{{"name", name}, {"vehicle", 10}}},
                      {"rules", FUGITIF_RULES}, {"pilot", "p_" + std::string(8, name[0])}, {"features", Record::array()},
                      {"remote_config_version", 1}, {"app_version", 1}};
    }

    // Two clients assigned to one Fugitif match; `job` is its worker job.
    void assign() {
        ASSERT_TRUE(server.control(Record{{"op", "queue"}, {"fill_after", 600}}));
        alice.session = login("da-" + std::string(40, 'a'));
        bob.session = login("db-" + std::string(40, 'b'));
        ASSERT_EQ(rpc(alice.session, enqueue("alice"))["state"], "waiting");
        bob.assignment = rpc(bob.session, enqueue("bob"));
        ASSERT_EQ(bob.assignment["state"], "assigned");
        match = records::get_text(bob.assignment, "match_id");
        job = server.state()["modules"]["matches"][match]["job"];
        ASSERT_TRUE(job.is_object());
        const Record humans = server.state()["modules"]["matches"][match]["humans"];
        alice.assignment = Record{{"match_id", match},
                                  {"ticket", humans[alice.session.user_id]["ticket"]},
                                  {"mode", "fugitif"}};
    }

    RealtimeMatchLink* make(Peer& peer) {
        auto node = std::make_unique<RealtimeMatchLink>();
        node->scheme = "ws";
        node->host = "127.0.0.1";
        node->port = server.port();
        node->http_transport = loopback_transport();
        node->clock = [this] { return clock::monotonic_seconds() + skew; };
        peer.link = static_cast<RealtimeMatchLink*>(tree->root()->add_child(std::move(node)));
        peer.link->received.connect([&peer](std::string s, Record m) { peer.heard.push_back({std::move(s), std::move(m)}); });
        peer.link->failed.connect([&peer](std::string r) { peer.failures.push_back(std::move(r)); });
        peer.link->peer_left.connect([&peer](std::string p) { peer.left.push_back(std::move(p)); });
        peer.link->connected.connect([&peer](std::string, std::string, std::string) { ++peer.joins; });
        return peer.link;
    }

    bool run_until(const std::function<bool()>& done, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            tree->iteration(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Frames for a while, for what must not arrive.
    void settle(double seconds = 0.3) {
        run_until([] { return false; }, seconds);
    }

    // The worker and both clients joined, the worker told of both clients' capabilities.
    void join_all() {
        assign();
        make(worker);
        make(alice);
        make(bob);
        worker.link->open_worker(job);
        ASSERT_TRUE(run_until([&] { return worker.joins == 1; })) << ::testing::PrintToString(worker.failures);
        alice.link->join_assigned(alice.assignment, alice.session);
        bob.link->join_assigned(bob.assignment, bob.session);
        ASSERT_TRUE(run_until([&] {
            return alice.joins == 1 && bob.joins == 1 && worker.link->codec_peers().size() == 2;
        })) << ::testing::PrintToString(alice.failures);
    }

    Record members() {
        Record out = Record::object();
        const Record reply = server.control_reply(Record{{"op", "relay_members"}});
        for (const auto& m : records::get_list(records::get_record(reply, "matches"), match))
            out[records::get_text(m, "user_id")] = m;
        return out;
    }

    bool emit_to(const Peer& peer, const Record& frame) {
        return server.control(Record{{"op", "relay_emit"}, {"match_id", match}, {"uid", peer.session.user_id}, {"frame", frame}});
    }

    LocalGameServer server;
    std::shared_ptr<test_support::TestGate> gate = std::make_shared<test_support::TestGate>();
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    std::unique_ptr<net::GameServerClient> http;
    double skew = 0.0;
    Peer worker, alice, bob;
    std::string match;
    Record job;
};

TEST_F(RealtimeLinkTest, JoinAnnouncesExactlyItsMetadataAndFramesTravelBothWays) {
    join_all();
    Record seen = members();
    EXPECT_EQ(seen[alice.session.user_id]["role"], "client");
    EXPECT_EQ(seen[alice.session.user_id]["metadata"],
              (Record{{"ticket", "[redacted]"}, {"qz_codec", "deflate-json-v1"}, {"qz_delivery", "latest-ack-v1"}}));
    EXPECT_EQ(seen[worker.link->session().user_id]["role"], "worker");
    EXPECT_EQ(seen[worker.link->session().user_id]["metadata"], (Record{{"worker_token", "[redacted]"}}));
    EXPECT_EQ(worker.link->local_id, "server");
    EXPECT_EQ(alice.link->local_id, alice.session.user_id);
    EXPECT_EQ(worker.link->game_mode, "fugitif");
    EXPECT_TRUE(worker.link->modern);
    EXPECT_TRUE(worker.link->gateway_batching());
    EXPECT_FALSE(alice.link->opening);
    EXPECT_EQ(alice.link->match_id, match);
    EXPECT_EQ(worker.link->frames_sent(), 1) << "worker_ready is the worker's only frame so far";

    // A client's input reaches the worker under the client's id.
    alice.link->send_to("server", Record{{"type", "loaded"}});
    alice.link->send_to(bob.session.user_id, Record{{"type", "loaded"}});  // a client talks to "server" only
    ASSERT_TRUE(run_until([&] { return !worker.of_type("loaded").empty(); }));
    settle(0.2);
    ASSERT_EQ(worker.of_type("loaded").size(), 1u);
    EXPECT_EQ(worker.heard.back().sender, alice.session.user_id);

    // A snapshot for both leaves as one frame; each client acks the seq the relay gave it.
    const std::int64_t before = worker.link->frames_sent();
    worker.link->send_many({alice.session.user_id, bob.session.user_id},
                           Record{{"type", "snapshot"}, {"tick", 4}, {"x", 1.23456}}, false);
    EXPECT_EQ(worker.link->frames_sent(), before) << "an unreliable snapshot waits for the flush";
    worker.link->flush_realtime();
    EXPECT_EQ(worker.link->frames_sent(), before + 1);
    ASSERT_TRUE(run_until([&] { return worker.of_type("snapshot_ack").size() == 2; }));
    for (const Peer* p : {&alice, &bob}) {
        ASSERT_EQ(p->of_type("snapshot").size(), 1u);
        EXPECT_EQ(p->heard.back().sender, "server");
        EXPECT_EQ(p->of_type("snapshot")[0]["tick"], 4);
        EXPECT_EQ(p->of_type("snapshot")[0]["x"], 1.235) << "the worker's snapshots leave rounded";
    }
    EXPECT_EQ(worker.of_type("snapshot_ack")[0]["seq"], 1);

    // A phone's inputs leave rounded as well; other messages as they were given.
    alice.link->send_to("server",
                        Record{{"type", "input"}, {"seq", 3}, {"input", Record{{"gas", true}, {"steering", 1.0 / 6.0}}}}, false);
    alice.link->send_to("server", Record{{"type", "ping"}, {"stamp", 1.0 / 3.0}}, false);
    alice.link->flush_realtime();
    ASSERT_TRUE(run_until([&] { return !worker.of_type("input").empty() && !worker.of_type("ping").empty(); }));
    EXPECT_EQ(worker.of_type("input")[0]["input"], (Record{{"gas", true}, {"steering", 0.167}}));
    EXPECT_EQ(worker.of_type("input")[0]["seq"], 3);
    EXPECT_EQ(worker.of_type("ping")[0]["stamp"], 1.0 / 3.0);

    // The client's side as a mode round's transport: its frames reach the round as the host's.
    struct Round : game::MatchTransport {
        std::string local_id() const override { return "client"; }
        void send_to(const std::string&, const Record&, bool) override {}
    } transport;
    const Node receiver("Round");  // its connections go with it, before the transport
    alice.link->report_to(transport, &receiver);
    std::vector<std::string> senders;
    transport.on_received = [&](const std::string& sender, const Record&) { senders.push_back(sender); };
    EXPECT_EQ(alice.link->local_id, alice.session.user_id);
    worker.link->send_to(alice.session.user_id, Record{{"type", "mode_packet"}, {"n", 1}});
    ASSERT_TRUE(run_until([&] { return !senders.empty(); }));
    EXPECT_EQ(senders, std::vector<std::string>{"server"});

    // A client that leaves is told to the worker.
    bob.link->close();
    ASSERT_TRUE(run_until([&] { return !worker.left.empty(); }));
    EXPECT_EQ(worker.left, std::vector<std::string>{bob.session.user_id});
    EXPECT_TRUE(alice.failures.empty());
    EXPECT_TRUE(worker.failures.empty());
}

// With the traffic metrics on, every websocket frame counts whole at the "message" layer under the
// type it carries, each send samples the bytes waiting in the socket, and a performance trace
// under the link samples the frame time into the same report.
TEST_F(RealtimeLinkTest, MetricsCountWholeFramesAndTheBufferAndTraceTheFrames) {
    assign();
    make(worker);
    make(alice);
    for (Peer* p : {&worker, &alice}) p->link->traffic = std::make_shared<game::TrafficMetrics>(true);
    worker.link->open_worker(job);
    ASSERT_TRUE(run_until([&] { return worker.joins == 1; }));
    alice.link->join_assigned(alice.assignment, alice.session);
    ASSERT_TRUE(run_until([&] { return alice.joins == 1 && worker.link->codec_peers().size() == 1; }));
    worker.link->send_to(alice.session.user_id, Record{{"type", "snapshot"}, {"tick", 4}}, false);
    worker.link->flush_realtime();
    ASSERT_TRUE(run_until([&] { return !alice.of_type("snapshot").empty(); }));

    const Record sent = worker.link->traffic->report();
    ASSERT_TRUE(sent["layers"].contains("sent:message:snapshot")) << sent.dump();
    EXPECT_GT(sent["layers"]["sent:message:snapshot"]["bytes"].get<std::int64_t>(),
              sent["layers"]["sent:payload:snapshot"]["bytes"].get<std::int64_t>())
        << "the whole frame is larger than its payload";
    EXPECT_TRUE(sent["samples"].contains("buffer_bytes"));
    const Record heard = alice.link->traffic->report();
    EXPECT_TRUE(heard["layers"].contains("received:message:snapshot")) << heard.dump();
    for (const Peer* p : {&worker, &alice}) {
        ASSERT_NE(p->link->find_child("PerformanceTrace", false), nullptr);
        EXPECT_TRUE(p->link->traffic->report()["samples"].contains("frame_ms"));
    }

    // Without the argument nothing is counted and no trace is made.
    make(bob);
    bob.link->traffic = std::make_shared<game::TrafficMetrics>(false);
    settle(0.1);
    EXPECT_EQ(bob.link->find_child("PerformanceTrace", false), nullptr);
}

TEST_F(RealtimeLinkTest, StateCacheSwitchAnnouncesItAndRestoresFixedFields) {
    os::set_user_args({"--qz-state-cache"});
    join_all();
    Record seen = members();
    EXPECT_EQ(seen[alice.session.user_id]["metadata"],
              (Record{{"ticket", "[redacted]"}, {"qz_codec", "deflate-json-v1"}, {"qz_delivery", "latest-ack-v1"},
                      {"qz_state", "fixed-fields-v1"}}));
    const Record fixed{{"type", "snapshot"}, {"round", 2}, {"mode", "fugitif"}, {"rules", FUGITIF_RULES}, {"id", "m1"}};
    for (int tick = 1; tick <= 3; ++tick) {
        Record snapshot = fixed;
        snapshot["tick"] = tick;
        worker.link->send_many({alice.session.user_id, bob.session.user_id}, snapshot, false);
        worker.link->flush_realtime();
        ASSERT_TRUE(run_until([&] { return alice.of_type("snapshot").size() == static_cast<std::size_t>(tick); }));
        // The client's input carries its acknowledgement of the basis back.
        alice.link->send_to("server", Record{{"type", "input"}, {"tick", tick}}, false);
        alice.link->flush_realtime();
        settle(0.1);
    }
    for (const auto& snapshot : alice.of_type("snapshot")) {
        EXPECT_EQ(snapshot["round"], 2);
        EXPECT_EQ(snapshot["rules"], FUGITIF_RULES);
        EXPECT_FALSE(snapshot.contains("_qz_ref"));
    }
    EXPECT_TRUE(alice.failures.empty());
}

TEST_F(RealtimeLinkTest, DeliveryAcksOnlyWholeSeqsAfterThePendingInput) {
    join_all();
    struct Case {
        const char* what;
        Record frame;
        bool acked;
    };
    const auto snapshot = [](Record seq) {
        return Record{{"from", "server"}, {"payload", Record{{"type", "snapshot"}}}, {"qz_delivery", Record{{"seq", seq}}}};
    };
    Record begin = snapshot(9);
    begin["payload"]["type"] = "begin";
    const Case cases[] = {{"seq 0", snapshot(0), false},
                          {"seq 12.5", snapshot(12.5), false},
                          {"seq 2147483648", snapshot(2147483648LL), false},
                          {"seq as a text", snapshot("7"), false},
                          {"a begin", begin, false},
                          {"seq 7", snapshot(7), true},
                          {"seq 2147483647", snapshot(2147483647LL), true}};
    for (const auto& c : cases) {
        worker.heard.clear();
        alice.link->send_to("server", Record{{"type", "input"}, {"tick", 1}}, false);
        alice.link->send_to("server", Record{{"type", "input"}, {"tick", 2}}, false);
        ASSERT_TRUE(emit_to(alice, c.frame)) << c.what;
        const std::size_t heard = alice.heard.size();
        ASSERT_TRUE(run_until([&] { return alice.heard.size() > heard; })) << c.what;
        settle(0.25);
        if (c.acked) {
            ASSERT_EQ(worker.heard.size(), 2u) << c.what;
            EXPECT_EQ(worker.heard[0].message, (Record{{"type", "input"}, {"tick", 2}})) << c.what;
            EXPECT_EQ(worker.heard[1].message, (Record{{"type", "snapshot_ack"}, {"seq", c.frame["qz_delivery"]["seq"]}}))
                << c.what;
        } else {
            EXPECT_TRUE(worker.heard.empty()) << c.what;
        }
        alice.link->flush_realtime();  // what is left pending goes now, before the next case
        settle(0.1);
    }
}

// The delivery frames one read brings (a snapshot and the race_aux that left with it) are
// acknowledged once, by the newest seq, after the pending input; a frame of a later read gets its
// own acknowledgement, unless it came within the spacing of the last one: it then waits, and the
// newest of what came meanwhile is acknowledged once the spacing has passed.
TEST_F(RealtimeLinkTest, OneReadOfDeliveryFramesIsAcknowledgedOnceByItsNewestSeq) {
    join_all();
    const auto delivered = [](const char* type, std::int64_t seq) {
        return Record{{"from", "server"}, {"payload", Record{{"type", type}}}, {"qz_delivery", Record{{"seq", seq}}}};
    };
    worker.heard.clear();
    alice.link->send_to("server", Record{{"type", "input"}, {"tick", 1}}, false);
    ASSERT_TRUE(emit_to(alice, delivered("snapshot", 11)));
    ASSERT_TRUE(emit_to(alice, delivered("race_aux", 12)));
    // Both frames wait in the socket before the link reads it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(run_until([&] { return alice.heard.size() >= 2; }));
    settle(0.25);
    ASSERT_EQ(worker.heard.size(), 2u) << ::testing::PrintToString(worker.heard.size());
    EXPECT_EQ(worker.heard[0].message, (Record{{"type", "input"}, {"tick", 1}}));
    EXPECT_EQ(worker.heard[1].message, (Record{{"type", "snapshot_ack"}, {"seq", 12}}));

    worker.heard.clear();
    ASSERT_TRUE(emit_to(alice, delivered("snapshot", 13)));
    ASSERT_TRUE(run_until([&] { return !worker.of_type("snapshot_ack").empty(); }));
    settle(0.1);
    ASSERT_EQ(worker.heard.size(), 1u);
    EXPECT_EQ(worker.heard[0].message, (Record{{"type", "snapshot_ack"}, {"seq", 13}}));

    // The phone's clock stands still: reads within the spacing of an acknowledgement wait.
    double t = clock::monotonic_seconds() + 1000.0;
    alice.link->clock = [&t] { return t; };
    worker.heard.clear();
    ASSERT_TRUE(emit_to(alice, delivered("snapshot", 14)));
    ASSERT_TRUE(run_until([&] { return !worker.of_type("snapshot_ack").empty(); }));
    worker.heard.clear();
    for (std::int64_t seq : {15, 16}) {
        const std::size_t heard = alice.heard.size();
        ASSERT_TRUE(emit_to(alice, delivered("snapshot", seq)));
        ASSERT_TRUE(run_until([&] { return alice.heard.size() > heard; }));
    }
    alice.link->send_to("server", Record{{"type", "input"}, {"tick", 2}}, false);
    t += game::RealtimeMatchLink::ACK_SPACING_SECONDS * 0.9;
    settle(0.25);
    EXPECT_TRUE(worker.heard.empty()) << "within the spacing nothing is acknowledged";
    t += game::RealtimeMatchLink::ACK_SPACING_SECONDS * 0.2;
    ASSERT_TRUE(run_until([&] { return !worker.of_type("snapshot_ack").empty(); }));
    settle(0.1);
    ASSERT_EQ(worker.heard.size(), 2u);
    EXPECT_EQ(worker.heard[0].message, (Record{{"type", "input"}, {"tick", 2}}));
    EXPECT_EQ(worker.heard[1].message, (Record{{"type", "snapshot_ack"}, {"seq", 16}}));
}

TEST_F(RealtimeLinkTest, ClientDropsFramesItMustNotTrust) {
    join_all();
    const auto base64 = [](const std::string& text) { return crypto::base64_encode(text); };
    std::string deep = "{\"from\":\"server\",\"payload\":{\"type\":\"note\",\"v\":";
    for (int i = 0; i < 40; ++i) deep += "[";
    for (int i = 0; i < 40; ++i) deep += "]";
    deep += "}}";
    const std::string filler(65536, 'x');
    const std::string large = "{\"from\":\"server\",\"payload\":{\"type\":\"note\",\"v\":\"" + filler + "\"}}";
    struct Case {
        const char* what;
        Record control;
    };
    const Case cases[] = {
        {"from a player", Record{{"frame", Record{{"from", bob.session.user_id}, {"payload", Record{{"type", "note"}}}}}}},
        {"no sender", Record{{"frame", Record{{"payload", Record{{"type", "note"}}}}}}},
        {"payload not a record", Record{{"frame", Record{{"from", "server"}, {"payload", "note"}}}}},
        {"not Base64", Record{{"data", "%%%"}}},
        {"nested 40 deep", Record{{"data", base64(deep)}}},
        {"over 65536 bytes", Record{{"data", base64(large)}}},
        // Over what an envelope may hold: dropped alone, the socket stays open.
        {"an envelope over 96 KB", Record{{"data", base64(large + std::string(40000, ' '))}}},
        {"a compressed frame that does not decode",
         Record{{"frame", Record{{"from", "server"},
                                 {"payload", Record{{"type", "qz_zip"}, {"codec", "deflate-json-v1"}, {"kind", "snapshot"},
                                                    {"size", 600}, {"data", "AAAA"}}}}}}},
        {"a state reference with the cache off",
         Record{{"frame", Record{{"from", "server"}, {"payload", Record{{"type", "snapshot"}, {"_qz_ref", 1}}}}}}},
    };
    for (const auto& c : cases) {
        Record control = c.control;
        control["op"] = "relay_emit";
        control["match_id"] = match;
        control["uid"] = alice.session.user_id;
        ASSERT_TRUE(server.control(control)) << c.what;
    }
    // A good frame after them all: it arrives, and nothing before it did.
    ASSERT_TRUE(emit_to(alice, Record{{"from", "server"}, {"payload", Record{{"type", "note"}, {"ok", true}}}}));
    ASSERT_TRUE(run_until([&] { return !alice.heard.empty(); }));
    settle(0.2);
    ASSERT_EQ(alice.heard.size(), 1u);
    EXPECT_EQ(alice.heard[0].message["ok"], true);
    EXPECT_GE(alice.link->drop_count("invalid"), static_cast<std::int64_t>(std::size(cases)) - 1);
    EXPECT_TRUE(alice.failures.empty());
    EXPECT_TRUE(alice.link->active);
}

// The instance's link drops an envelope too large for it and goes on with the match: one peer's
// message costs that message only.
TEST_F(RealtimeLinkTest, WorkerDropsAnOversizedEnvelopeAndGoesOn) {
    join_all();
    const std::string huge = "{\"from\":\"" + alice.session.user_id + "\",\"payload\":{\"type\":\"input\",\"v\":\"" +
                             std::string(120000, 'x') + "\"}}";
    const std::string instance = worker.link->session().user_id;
    for (const Record& control : {Record{{"data", crypto::base64_encode(huge)}},
                                  Record{{"frame", Record{{"from", alice.session.user_id},
                                                          {"payload", Record{{"type", "note"}, {"ok", true}}}}}}}) {
        Record emit = control;
        emit["op"] = "relay_emit";
        emit["match_id"] = match;
        emit["uid"] = instance;
        ASSERT_EQ(server.control_reply(emit)["ok"], true);
    }
    ASSERT_TRUE(run_until([&] { return !worker.of_type("note").empty(); }));
    EXPECT_TRUE(worker.of_type("input").empty());
    EXPECT_EQ(worker.link->drop_count("invalid"), 1);
    EXPECT_TRUE(worker.failures.empty());
    EXPECT_TRUE(worker.link->active);
}

// The worker learns its codec peers whatever the join order: clients that joined before it are
// announced once its join is answered, and its snapshots then go compressed.
class JoinOrderTest : public RealtimeLinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(JoinOrderTest, WorkerLearnsItsCodecPeersAndCompresses) {
    const bool clients_first = GetParam();
    assign();
    make(worker);
    make(alice);
    make(bob);
    alice.link->traffic = std::make_shared<game::TrafficMetrics>(true);
    const auto clients_join = [&] {
        alice.link->join_assigned(alice.assignment, alice.session);
        bob.link->join_assigned(bob.assignment, bob.session);
        return run_until([&] { return alice.joins == 1 && bob.joins == 1; });
    };
    if (clients_first) {
        ASSERT_TRUE(clients_join());
    }
    worker.link->open_worker(job);
    ASSERT_TRUE(run_until([&] { return worker.joins == 1; })) << ::testing::PrintToString(worker.failures);
    if (!clients_first) {
        ASSERT_TRUE(clients_join());
    }
    ASSERT_TRUE(run_until([&] { return worker.link->codec_peers().size() == 2; }));

    Record cars = Record::array();
    for (int i = 0; i < 40; ++i) cars.push_back(Record{{"id", i}, {"x", 10.25 * i}, {"y", 3.5}, {"state", "driving"}});
    const Record snapshot{{"type", "snapshot"}, {"cars", cars}};
    worker.link->send_many({alice.session.user_id, bob.session.user_id}, snapshot, false);
    worker.link->flush_realtime();
    ASSERT_TRUE(run_until([&] { return !alice.of_type("snapshot").empty(); }));
    EXPECT_EQ(alice.of_type("snapshot")[0], snapshot);
    EXPECT_TRUE(alice.link->traffic->report()["samples"].contains("decode_us")) << "it came as qz_zip";
}
INSTANTIATE_TEST_SUITE_P(ClientsFirstOrWorkerFirst, JoinOrderTest, ::testing::Bool());

TEST_F(RealtimeLinkTest, CoalescingKeepsTheNewestAndABarrierClearsItsRecipient) {
    join_all();
    const std::string a = alice.session.user_id, b = bob.session.user_id;
    // Two unreliable inputs before a flush: only the second leaves.
    alice.link->send_to("server", Record{{"type", "input"}, {"tick", 1}}, false);
    alice.link->send_to("server", Record{{"type", "input"}, {"tick", 2}}, false);
    alice.link->send_to("server", Record{{"type", "defense"}}, false);  // not a realtime type: at once
    EXPECT_EQ(alice.link->pending_count(), 1u);
    EXPECT_EQ(alice.link->drop_count("coalesced"), 1);
    alice.link->flush_realtime();
    ASSERT_TRUE(run_until([&] { return worker.of_type("input").size() == 1 && worker.of_type("defense").size() == 1; }));
    EXPECT_EQ(worker.of_type("input")[0]["tick"], 2);
    EXPECT_EQ(worker.heard[0].message["type"], "defense") << "the unreliable defense did not wait for the flush";

    // A begin to Alice removes her pending snapshot and heartbeat, not Bob's.
    worker.link->send_many({a, b}, Record{{"type", "snapshot"}, {"tick", 9}}, false);
    worker.link->send_to(a, Record{{"type", "heartbeat"}}, false);
    worker.link->send_to(a, Record{{"type", "begin"}}, true);
    EXPECT_EQ(worker.link->drop_count("barrier"), 2);
    worker.link->flush_realtime();
    ASSERT_TRUE(run_until([&] { return !alice.of_type("begin").empty() && !bob.of_type("snapshot").empty(); }));
    settle(0.2);
    EXPECT_TRUE(alice.of_type("snapshot").empty());
    EXPECT_TRUE(alice.of_type("heartbeat").empty());
}

TEST_F(RealtimeLinkTest, LargeSnapshotsAreCompressedOnceForCodecPeers) {
    join_all();
    Record cars = Record::array();
    for (int i = 0; i < 40; ++i) cars.push_back(Record{{"id", i}, {"x", 10.25 * i}, {"y", 3.5}, {"state", "driving"}});
    const Record snapshot{{"type", "snapshot"}, {"cars", cars}};
    worker.link->send_many({alice.session.user_id, bob.session.user_id}, snapshot, false);
    worker.link->flush_realtime();
    ASSERT_TRUE(run_until([&] { return !alice.of_type("snapshot").empty() && !bob.of_type("snapshot").empty(); }));
    EXPECT_EQ(alice.of_type("snapshot")[0], snapshot);
    EXPECT_EQ(bob.of_type("snapshot")[0], snapshot);
    EXPECT_EQ(worker.link->frames_sent(), 2) << "worker_ready, then one frame for both";
}

TEST_F(RealtimeLinkTest, FrameSizeLimitFailsAReliableMessageAndCountsAnUnreliableOne) {
    join_all();
    const std::string a = alice.session.user_id;
    // {"payload":{"type":"note","v":"…"},"to":"<id>"} of exactly `size` bytes.
    const auto note = [&](std::size_t size) {
        const std::size_t overhead = std::string("{\"payload\":{\"type\":\"note\",\"v\":\"\"},\"to\":\"\"}").size() + a.size();
        return Record{{"type", "note"}, {"v", std::string(size - overhead, 'n')}};
    };
    worker.link->send_to(a, note(48000), false);
    ASSERT_TRUE(run_until([&] { return !alice.of_type("note").empty(); }));
    ASSERT_TRUE(run_until([&] { return worker.link->buffered_bytes() == 0; }));
    worker.link->send_to(a, note(48001), false);
    settle(0.2);
    EXPECT_EQ(alice.of_type("note").size(), 1u);
    EXPECT_EQ(worker.link->drop_count("oversize"), 1);
    EXPECT_TRUE(worker.failures.empty());

    worker.link->send_to(a, note(48001), true);
    ASSERT_EQ(worker.failures.size(), 1u);
    EXPECT_EQ(worker.failures[0], "Connexion au serveur de course interrompue.");
    EXPECT_FALSE(worker.link->active);
    EXPECT_TRUE(worker.link->match_id.empty());
}

TEST_F(RealtimeLinkTest, SilenceIsTheSessionsToJudgeAndReconnectDropsAConnectionStillOpen) {
    join_all();
    ASSERT_TRUE(server.control(Record{{"op", "relay_mute"}, {"match_id", match}, {"uid", alice.session.user_id}}));
    settle(0.2);
    skew += 6.0;  // six seconds pass without a word from the relay
    settle(0.5);
    // The link neither fails nor rejoins on its own: a session that waits for nothing (a result
    // screen) keeps its seat, and one in a round opens its window, with its panel.
    EXPECT_EQ(alice.joins, 1);
    EXPECT_TRUE(alice.failures.empty());
    EXPECT_TRUE(alice.link->active);

    // The session gives up on the silent connection and rejoins without closing it first: the
    // old socket goes, and the same seat comes back under the same ticket.
    const auto generation = alice.link->generation();
    alice.link->reconnect();
    EXPECT_TRUE(alice.link->opening);
    EXPECT_GT(alice.link->generation(), generation);
    alice.link->reconnect();  // while opening: nothing
    ASSERT_TRUE(run_until([&] { return alice.joins == 2; })) << ::testing::PrintToString(alice.failures);
    EXPECT_TRUE(alice.failures.empty()) << "the old socket's close is not this connection's failure";
    EXPECT_EQ(alice.link->match_id, match);
    worker.link->send_to(alice.session.user_id, Record{{"type", "note"}}, true);
    ASSERT_TRUE(run_until([&] { return !alice.of_type("note").empty(); }));

    // After a close, reconnect() rejoins the same seat as well.
    alice.link->close_connection();
    alice.link->reconnect();
    ASSERT_TRUE(run_until([&] { return alice.joins == 3; }));
    EXPECT_TRUE(alice.failures.empty());
}

TEST_F(RealtimeLinkTest, FailuresCarryTheirSentences) {
    assign();
    // A forged ticket.
    make(alice);
    Record forged = alice.assignment;
    forged["ticket"] = "t-forged";
    alice.link->join_assigned(forged, alice.session);
    ASSERT_TRUE(run_until([&] { return !alice.failures.empty(); }));
    EXPECT_EQ(alice.failures[0], "Cette place n’est plus disponible.");
    EXPECT_FALSE(alice.link->active);

    // Nothing listening on the port.
    make(bob);
    bob.link->port = 1;
    bob.link->join_assigned(bob.assignment, bob.session);
    ASSERT_TRUE(run_until([&] { return !bob.failures.empty(); }));
    EXPECT_EQ(bob.failures[0], "Impossible d’ouvrir la connexion à la course.");

    // A worker without an identity.
    unsetenv("QZ_WORKER_DEVICE_ID");
    make(worker);
    worker.link->open_worker(job);
    ASSERT_EQ(worker.failures.size(), 1u);
    EXPECT_EQ(worker.failures[0], "Identité du serveur manquante.");

    // A worker token that is not the match's.
    setenv("QZ_WORKER_DEVICE_ID", "wd-0123456789abcdef0123456789abcdef", 1);
    worker.failures.clear();
    Record wrong = job;
    wrong["worker_token"] = "forged";
    worker.link->open_worker(wrong);
    ASSERT_TRUE(run_until([&] { return !worker.failures.empty(); }));
    EXPECT_EQ(worker.failures[0], "Cette place n’est plus disponible.");

    // Sent before any join: dropped without a word.
    Peer late;
    make(late);
    late.link->send_to("server", Record{{"type", "loaded"}});
    EXPECT_TRUE(late.failures.empty());
    EXPECT_EQ(late.link->frames_sent(), 0);
}

// Any change of the age gate closes a phone's link at once and without a word (its session
// follows the gate itself); a gate that closes without telling its observers is caught at the
// next frame the same way. The worker's link has no gate.
TEST_F(RealtimeLinkTest, AnAgeGateChangeClosesAPhonesLinkWithoutAWord) {
    join_all();
    settle(0.1);
    gate->begin_recovery();  // a published change that still lets the network through
    EXPECT_FALSE(alice.link->active);
    EXPECT_FALSE(bob.link->active);
    EXPECT_TRUE(alice.link->match_id.empty());
    EXPECT_TRUE(alice.link->assignment.empty()) << "closed, not only disconnected";
    alice.link->reconnect();
    settle(0.3);
    EXPECT_EQ(alice.joins, 1) << "nothing left to rejoin";
    EXPECT_TRUE(alice.failures.empty()) << alice.failures[0];
    EXPECT_TRUE(bob.failures.empty());
    gate->end_recovery();

    alice.link->join_assigned(alice.assignment, alice.session);
    ASSERT_TRUE(run_until([&] { return alice.joins == 2; })) << ::testing::PrintToString(alice.failures);
    gate->band_value = "under12";  // not published
    ASSERT_TRUE(run_until([&] { return !alice.link->active; }));
    settle(0.2);
    EXPECT_TRUE(alice.failures.empty()) << alice.failures[0];
    EXPECT_TRUE(worker.failures.empty()) << "the server's own link has no age gate";
    EXPECT_TRUE(worker.link->active);
    gate->band_value = "older";
}

TEST_F(RealtimeLinkTest, NoSecretReachesTheLog) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    join_all();
    Record forged = alice.assignment;
    forged["ticket"] = "t-forged-but-secret";
    Peer carol;
    make(carol);
    carol.session = alice.session;
    carol.link->join_assigned(forged, alice.session);
    run_until([&] { return !carol.failures.empty(); });
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    const std::string secrets[] = {records::get_text(alice.assignment, "ticket"), "t-forged-but-secret",
                                   records::get_text(job, "worker_token"), alice.session.token,
                                   "wd-0123456789abcdef0123456789abcdef", std::string(40, 'a')};
    for (const auto& secret : secrets) {
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(out.find(secret), std::string::npos);
    }
    EXPECT_NE(out.find("link: joined the match"), std::string::npos) << "the log is captured";
}

TEST_F(RealtimeLinkTest, InstanceLinkCarriesTheHostsMessagesBothWays) {
    assign();
    const auto parsed = game::WorkerJob::from_record(job);
    ASSERT_TRUE(parsed.ok()) << parsed.reason();
    auto node = std::make_unique<game::RelayMatchLink>();
    node->realtime().scheme = "ws";
    node->realtime().host = "127.0.0.1";
    node->realtime().port = server.port();
    node->realtime().http_transport = loopback_transport();
    auto* instance = static_cast<game::RelayMatchLink*>(tree->root()->add_child(std::move(node)));
    std::vector<Heard> heard;
    std::vector<std::string> failures, left;
    bool joined = false;
    instance->on_received = [&](const std::string& pid, const Record& m) { heard.push_back({pid, m}); };
    instance->on_failed = [&](const std::string& r) { failures.push_back(r); };
    instance->on_peer_left = [&](const std::string& p) { left.push_back(p); };
    instance->on_joined = [&] { joined = true; };
    ASSERT_TRUE(instance->open(parsed.value()).ok());
    ASSERT_TRUE(run_until([&] { return joined; })) << ::testing::PrintToString(failures);
    make(alice);
    make(bob);
    alice.link->join_assigned(alice.assignment, alice.session);
    bob.link->join_assigned(bob.assignment, bob.session);
    ASSERT_TRUE(run_until([&] { return alice.joins == 1 && bob.joins == 1 && instance->realtime().codec_peers().size() == 2; }));
    // The relay paces phones that decode the codec at 15 snapshots a second.
    EXPECT_DOUBLE_EQ(instance->snapshot_interval({alice.session.user_id}), 4.0 / 60.0);

    // A client's message reaches the host under the client's id.
    alice.link->send_to("server", Record{{"type", "input"}, {"gas", true}, {"brake", false}, {"steering", 0.5}}, false);
    alice.link->flush_realtime();
    ASSERT_TRUE(run_until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0].sender, alice.session.user_id);
    EXPECT_EQ(heard[0].message["steering"], 0.5);

    const std::vector<std::string> both{alice.session.user_id, bob.session.user_id};
    instance->send_many(both, Record{{"type", "snapshot"}, {"tick", 1}}, false);
    instance->flush_realtime();
    instance->send_many(both, Record{{"type", "result"}, {"id", records::get_text(job, "id")}, {"epoch", 1}, {"facts", Record::array()}},
                        true);
    ASSERT_TRUE(run_until([&] { return !alice.of_type("result").empty() && !bob.of_type("result").empty(); }));
    EXPECT_EQ(alice.of_type("snapshot").size(), 1u);
    EXPECT_TRUE(alice.of_type("result")[0]["xp"].is_object()) << "the relay adds each seat's receipt";

    bob.link->close();
    ASSERT_TRUE(run_until([&] { return !left.empty(); }));
    EXPECT_EQ(left[0], bob.session.user_id);
    instance->close();
    EXPECT_TRUE(failures.empty());

    // Without a device identity the job is refused at once, with its sentence.
    unsetenv("QZ_WORKER_DEVICE_ID");
    game::RelayMatchLink lonely;
    const auto refused = lonely.open(parsed.value());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), "Identité du serveur manquante.");
}

}  // namespace
}  // namespace velkstra::test_support
