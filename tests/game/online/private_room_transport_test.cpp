// The private online room transport against the local game server's plain relay over loopback:
// a host creates a room and a guest joins it by its invitation endpoint (each phone with its own
// installation id), the codec announcements, the star's rules, the size limit, a guest turned
// away, and the openings that fail with their sentences. The transport is switched off in the
// program; only these tests open it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/files.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/online/private_room_transport.hpp"
#include "game/room/online_endpoint.hpp"
#include "support/local_game_server.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::test_support {
namespace {

using game::PrivateRoomTransport;

struct Phone {
    PrivateRoomTransport* room = nullptr;
    std::vector<std::pair<std::string, Record>> heard;
    std::vector<std::string> failures, left;
    std::string key;
    bool connected = false;
};

class PrivateRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        setenv("VELKSTRA_SERVER_KEY", LocalGameServer::SERVER_KEY, 1);
        os::set_user_args({});
    }
    void TearDown() override {
        tree.reset();
        files::set_user_data_dir({});
    }

    void make(Phone& phone) {
        auto node = std::make_unique<PrivateRoomTransport>();
        node->scheme = "ws";
        node->host = "127.0.0.1";
        node->port = server.port();
        node->http_transport = loopback_transport();
        phone.room = static_cast<PrivateRoomTransport*>(tree->root()->add_child(std::move(node)));
        phone.room->received.connect([&phone](std::string s, Record m) { phone.heard.emplace_back(std::move(s), std::move(m)); });
        phone.room->failed.connect([&phone](std::string r) { phone.failures.push_back(std::move(r)); });
        phone.room->peer_left.connect([&phone](std::string p) { phone.left.push_back(std::move(p)); });
        phone.room->connected.connect([&phone](std::string, std::string, std::string key) {
            phone.connected = true;
            phone.key = std::move(key);
        });
    }

    // Opens on the phone with its own installation (its own data folder, so its own id).
    void open(Phone& phone, const TempDir& home, const std::string& endpoint, bool create, const std::string& key = "") {
        files::set_user_data_dir(home.path());
        phone.room->open(endpoint, create, key);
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
    void settle(double seconds = 0.3) { run_until([] { return false; }, seconds); }

    void host_and_guest() {
        make(host);
        make(guest);
        open(host, host_home, game::online_endpoint::endpoint(), true);
        ASSERT_TRUE(run_until([&] { return host.connected; })) << ::testing::PrintToString(host.failures);
        EXPECT_EQ(host.key.size(), 32u);
        open(guest, guest_home, host.room->invitation_endpoint, false, host.key);
        ASSERT_TRUE(run_until([&] {
            return guest.connected && host.room->codec_peer(guest.room->local_id) && guest.room->codec_peer(host.room->local_id);
        })) << ::testing::PrintToString(guest.failures);
    }

    LocalGameServer server;
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    TempDir host_home, guest_home;
    Phone host, guest;
};

TEST_F(PrivateRoomTest, HostAndGuestMeetAndTalkThroughTheStar) {
    host_and_guest();
    EXPECT_EQ(guest.key, host.key);
    EXPECT_EQ(guest.room->host_id, host.room->local_id);
    EXPECT_NE(PrivateRoomTransport::device_id(), "");

    // A large snapshot leaves deflated for the codec peer and arrives whole.
    Record cars = Record::array();
    for (int i = 0; i < 60; ++i) cars.push_back(Record{{"id", i}, {"x", 1.5 * i}, {"state", "driving"}});
    const Record snapshot{{"type", "snapshot"}, {"cars", cars}};
    Record encoded = Record::object();
    ASSERT_TRUE(host.room->send_many({guest.room->local_id, host.room->local_id}, snapshot, false, encoded));
    EXPECT_TRUE(encoded.contains("private_codec"));
    EXPECT_LT(encoded["private_codec"].get<std::string>().size(), encoded["private_payload"].get<std::string>().size());
    ASSERT_TRUE(run_until([&] { return !guest.heard.empty(); }));
    EXPECT_EQ(guest.heard[0].first, host.room->local_id);
    EXPECT_EQ(guest.heard[0].second, snapshot);

    // A guest talks to the host only.
    EXPECT_TRUE(guest.room->send_to(host.room->local_id, Record{{"type", "hello"}}));
    EXPECT_FALSE(guest.room->send_to("someone-else", Record{{"type", "hello"}}));
    ASSERT_TRUE(run_until([&] { return !host.heard.empty(); }));
    EXPECT_EQ(host.heard[0].first, guest.room->local_id);

    // One byte over the packet limit: nothing is sent and the room stays open.
    const std::size_t overhead = std::string(R"({"type":"note","v":""})").size();
    EXPECT_FALSE(host.room->send_to(guest.room->local_id, Record{{"type", "note"}, {"v", std::string(32769 - overhead, 'n')}}));
    EXPECT_TRUE(host.room->send_to(guest.room->local_id, Record{{"type", "note"}, {"v", std::string(32768 - overhead, 'n')}}));
    ASSERT_TRUE(run_until([&] { return guest.heard.size() == 2; }));
    EXPECT_TRUE(host.room->active);
    EXPECT_TRUE(host.failures.empty());

    // The guest leaves: the host is told.
    const std::string gone = guest.room->local_id;
    guest.room->close();
    ASSERT_TRUE(run_until([&] { return !host.left.empty(); }));
    EXPECT_EQ(host.left[0], gone);
    EXPECT_FALSE(host.room->knows(gone));
}

TEST_F(PrivateRoomTest, AGuestTurnedAwayIsNoLongerHeard) {
    host_and_guest();
    const std::string id = guest.room->local_id;
    host.room->disconnect_peer(id);
    EXPECT_FALSE(host.room->send_to(id, Record{{"type", "note"}}));
    EXPECT_TRUE(guest.room->send_to(host.room->local_id, Record{{"type", "hello"}}));
    settle(0.3);
    EXPECT_TRUE(host.heard.empty());
    guest.room->disconnect_peer(host.room->local_id);  // a guest cannot turn anyone away
    EXPECT_TRUE(guest.room->knows(host.room->local_id));
}

TEST_F(PrivateRoomTest, OpeningsThatFailSayWhy) {
    make(host);
    // Creating with an invitation instead of the endpoint fails before any request.
    open(host, host_home, game::online_endpoint::invitation_endpoint("m.1", "s-1"), true);
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0], "Invitation en ligne invalide.");
    open(host, host_home, "wss://elsewhere/qz-match/", false);
    ASSERT_EQ(host.failures.size(), 2u);
    EXPECT_EQ(host.failures[1], "Invitation en ligne invalide.");

    // A match that does not exist.
    open(host, host_home, game::online_endpoint::invitation_endpoint("no-such-match", "s-1"), false);
    ASSERT_TRUE(run_until([&] { return host.failures.size() == 3; }));
    EXPECT_EQ(host.failures[2], "Salon introuvable ou invitation expirée.");

    // A real room whose named host is not in it.
    make(guest);
    open(guest, guest_home, game::online_endpoint::endpoint(), true);
    ASSERT_TRUE(run_until([&] { return guest.connected; }));
    open(host, host_home, game::online_endpoint::invitation_endpoint(guest.room->match_id, "not-the-host"), false);
    ASSERT_TRUE(run_until([&] { return host.failures.size() == 4; }));
    EXPECT_EQ(host.failures[3], "Le téléphone hôte a quitté le salon.");
    EXPECT_FALSE(host.room->active);
}

}  // namespace
}  // namespace velkstra::test_support
