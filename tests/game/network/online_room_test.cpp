// A private online room between two phones in one process, each a headless King scene with its
// room session, through the local game server's relay on loopback. The rooms are switched off in
// the program; these tests turn the switch on for their length. Real time: every wait is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/files.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/room_transport.hpp"
#include "game/network/room_session.hpp"
#include "game/room/online_endpoint.hpp"
#include "game/room/protocol.hpp"
#include "game/scene/game_shell.hpp"
#include "game/services/age_access.hpp"
#include "game/services/online_requirement.hpp"
#include "support/local_game_server.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

struct Phone {
    SceneTree tree;
    GameShell* scene = nullptr;
    RoomSession* session = nullptr;
    test_support::TempDir home;  // its own installation, so its own device id

    explicit Phone(const std::filesystem::path& results) {
        auto made = std::make_unique<GameShell>();
        made->run_profile.display = RunProfile::Display::Headless;
        scene = static_cast<GameShell*>(tree.set_current_scene_now(std::move(made)));
        session = scene->room_session;
        session->discovery_enabled = false;
        session->results_path = results.string();
    }
};

Record profile(const std::string& name, int vehicle = 1) { return {{"name", name}, {"vehicle", vehicle}}; }
Record settings() { return {{"mode", "king"}, {"participants", 3}, {"track", 0}, {"rounds", 1}}; }

class OnlineRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        online_requirement::reset();
        setenv("VELKSTRA_SERVER_KEY", test_support::LocalGameServer::SERVER_KEY, 1);
        developer_ = os::has_feature("developer_routes");
        os::set_feature("developer_routes", true);
        os::set_user_args({"--qz-private-local=" + std::to_string(server.port())});
        // Network play needs a declared adult; the declaration is held in memory once made, so each
        // test starts from none.
        files::set_user_data_dir(data.path());
        age_access::reset();
        ASSERT_EQ(age_access::declare_range("25_34"), Status::Ok);
    }
    void TearDown() override {
        os::set_user_args({});
        os::set_feature("developer_routes", developer_);
        files::set_user_data_dir({});
        age_access::reset();
    }

    // Steps both phones until `done`, at most `seconds` of real time.
    bool run(const std::function<bool()>& done, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            for (Phone* p : {&host, &guest}) p->tree.iteration(SceneTree::PHYSICS_DELTA);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Runs `open` with the phone's own installation, whose device id its link signs in with.
    void as(Phone& p, const std::function<void()>& open) {
        files::set_user_data_dir(p.home.path());
        open();
        files::set_user_data_dir(data.path());
    }

    std::string pending_peer() const { return host.session->host().requests().empty() ? "" : host.session->host().requests().begin()->first; }

    test_support::LocalGameServer server;
    test_support::TempDir data;
    lan_access::Override access{[] { return true; }, [] { return std::uint64_t{7}; }};
    Phone host{data / "host_results.json"};
    Phone guest{data / "guest_results.json"};
    bool developer_ = false;
};

}  // namespace

// Switched off, as in the program: nothing opens and the player hears that online play comes later.
TEST_F(OnlineRoomTest, SwitchedOffEveryWayInSaysOnlinePlayComesLater) {
    ASSERT_FALSE(online_endpoint::enabled());
    const std::string later(online_endpoint::ONLINE_MESSAGE);
    host.session->create_online_room(profile("Hôte"), settings());
    EXPECT_FALSE(host.session->active);
    EXPECT_EQ(host.session->status, later);
    const std::string invitation = protocol::invitation(online_endpoint::invitation_endpoint("m1", "h1"), std::string(32, 'a'));
    guest.session->join_room(invitation, profile("Invitée"));
    EXPECT_FALSE(guest.session->active);
    EXPECT_EQ(guest.session->status, later);
    EXPECT_EQ(host.session->transport->open_online(online_endpoint::endpoint(), true), Status::Unavailable);
}

// Switched on: the host opens its room on the game server and shares its invitation; a guest who
// pastes it asks to join with the invitation's key and is admitted by hand, as on the Wi-Fi. A
// guest with another key is turned away.
TEST_F(OnlineRoomTest, AGuestJoinsByTheInvitationAndAWrongKeyIsTurnedAway) {
    online_endpoint::EnabledForTest on;
    as(host, [&] { host.session->create_online_room(profile("Hôte"), settings()); });
    ASSERT_TRUE(host.session->active) << host.session->status;
    EXPECT_EQ(host.session->transport->kind(), "online");
    ASSERT_TRUE(run([&] { return host.session->phase_text() == "lobby"; })) << host.session->status;
    EXPECT_EQ(host.session->status, "Salon ouvert. Partage l’invitation avec tes amis.");
    const Record parsed = protocol::parse_invitation(host.session->invitation);
    ASSERT_FALSE(parsed.empty()) << host.session->invitation;
    EXPECT_EQ(parsed["endpoint"], host.session->transport->invitation_endpoint());
    EXPECT_EQ(parsed["key"], host.session->secret);

    // The right invitation with another key: the host refuses the hello.
    std::string forged = host.session->invitation;
    forged.back() = forged.back() == '0' ? '1' : '0';
    as(guest, [&] { guest.session->join_room(forged, profile("Intrus")); });
    ASSERT_TRUE(guest.session->active) << guest.session->status;
    ASSERT_TRUE(run([&] { return !guest.session->active; })) << guest.session->status;
    EXPECT_EQ(guest.session->status, "Invitation incorrecte ou expirée.");
    EXPECT_TRUE(host.session->host().requests().empty());

    as(guest, [&] { guest.session->join_room(host.session->invitation, profile("Invitée", 2)); });
    ASSERT_TRUE(run([&] { return !pending_peer().empty(); })) << guest.session->status;
    EXPECT_EQ(guest.session->status, "En attente de l’accord de l’hôte…");
    host.session->admit(pending_peer());
    ASSERT_TRUE(run([&] { return guest.session->phase_text() == "lobby" && !guest.session->local_pid.empty(); })) << guest.session->status;
    EXPECT_EQ(guest.session->members().size(), 2u);
    EXPECT_EQ(guest.session->local_slot(), 1);

    // The host closes: the guest is told, and its lobby would open on the online page.
    host.session->leave();
    ASSERT_TRUE(run([&] { return !guest.session->active; }));
    EXPECT_EQ(guest.session->status, "L’hôte a fermé le salon.");
    EXPECT_TRUE(guest.session->online_room());
}
