// The screens around the game walked in English: the login screen (its two ways and a failed
// Google sign-in), the age gate, the privacy screen, the required-update notice and the friends lobby
// (a host with a join request, and a room heard nearby).
#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "game/account/account_fixture.hpp"
#include "game/language/language.hpp"
#include "engine/net/udp_socket.hpp"
#include "game/lan/lan_access.hpp"
#include "game/lan/lan_discovery.hpp"
#include "game/lan/lan_identity.hpp"
#include "game/login/login_screen.hpp"
#include "game/menu/friends_lobby.hpp"
#include "tests/game/network/room_session_access.hpp"
#include "game/network/room_session.hpp"
#include "game/room/online_endpoint.hpp"
#include "game/platform/access_controller.hpp"
#include "game/platform/age_screen.hpp"
#include "game/platform/privacy_screen.hpp"
#include "game/platform/update_notice.hpp"
#include "english_screens_support.hpp"

namespace velkstra::test_support {
namespace {

// Fixture for the login screen. The base SetUp comes first, then the English words and the
// server's address are set before the service is added, so the service never starts without them.
// Two frames then run before a test touches the tree.
class ScreensInEnglishLogin : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        words.install_english();
        use_server(server);
        service = add_service();
        run_frames(2);
    }
    // Nothing reads this object; it is a member so that it lives as long as the fixture.
    const EnglishLocale english;
    EnglishWords words;
    LocalGameServer server;
    // Borrowed: it is null until SetUp fills it with what add_service returns.
    AccountService* service = nullptr;
};

TEST_F(ScreensInEnglishLogin, TwoWaysAndAFailedGoogleSignIn) {
    // The service was built while the server was up; stopping the server now is what makes the
    // Google sign-in below fail.
    server.stop();
    ASSERT_TRUE(profiles::update_registry([](ConfigFile& r) {
        r.set_value("pilots", "empty_intentional", true);
        return Status::Ok;
    }) == Status::Ok);
    auto made = std::make_unique<LoginScreen>();
    // The service is handed over before the screen joins the tree, because the tree takes
    // ownership on the next line and its frames follow.
    made->service = service;
    auto* screen = static_cast<LoginScreen*>(tree->root()->add_child(std::move(made)));
    run_frames(1);
    words.check(tree->root(), "the two ways");
    screen->find_child_as<Button>("ContinueGoogle")->pressed.emit();
    // The failure takes an unknown number of frames to arrive, so the phase is polled; checking at
    // once could read the previous texts again.
    ASSERT_TRUE(run_until([&] { return screen->phase == "error"; }));
    words.check(tree->root(), "a failed Google sign-in");
}

}  // namespace
}  // namespace velkstra::test_support

namespace velkstra::game {
namespace {

// A bare tree for screens that need no account service. Members are destroyed in reverse order, so
// the tree and its screens go first, while the locale and the temporary folder still exist.
struct EnglishShell {
    test_support::TempDir dir;
    const test_support::EnglishLocale english;
    test_support::EnglishWords words;
    SceneTree tree;

    EnglishShell() { words.install_english(); }
    // Runs n frames of a sixtieth of a second; the default of 3 is 0.05 s of tree time.
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) tree.iteration(1.0 / 60.0);
    }
    void check(const std::string& stop) { words.check(tree.root(), stop); }
};

TEST(ScreensInEnglish, AgeGateAndPrivacy) {
    EnglishShell s;
    profiles::reset_state();
    age_access::reset();
    ASSERT_TRUE(ok(profiles::prepare_installation()));
    // The language is stored before the Language node is added below, so the node joins with "en"
    // already saved.
    ASSERT_TRUE(Language::save("en"));
    s.tree.service<Input>();
    s.tree.add_global(std::make_unique<Language>(false));
    // The callable stands in for a login and answers "guest" each time. The tree owns the
    // controller; the pointer kept here is only for calling it.
    auto* controller = static_cast<AccessController*>(s.tree.add_global(std::make_unique<AccessController>([] { return std::string("guest"); })));
    s.frames();
    controller->show_age_screen();
    s.frames();
    // Fatal on purpose, since the lines below dereference the screen.
    ASSERT_NE(controller->screen(), nullptr);
    s.check("age screen");
    controller->screen()->select("25_34");
    s.frames(1);
    s.check("age screen, a range chosen");
    controller->screen()->privacy();
    s.frames(1);
    s.check("age screen, the policy asked");
    // Each check walks from the root, so the age screen is closed and given frames to go before
    // the privacy screen is read.
    controller->screen()->close();
    s.frames();

    PrivacyScreen::open(*s.tree.root(), nullptr);
    s.frames(1);
    s.check("privacy screen");
    // The notice has two wordings, one per value of `startup`. Each is dismissed and given two
    // frames before the next is attached, so that the two are not read together.
    for (const bool startup : {false, true}) {
        UpdateNotice* notice = UpdateNotice::attach(*s.tree.root(), startup);
        ASSERT_NE(notice, nullptr);
        s.frames(1);
        s.check(startup ? "required update, at start" : "required update, a page refused");
        notice->dismiss();
        s.frames(2);
    }
    age_access::reset();
    profiles::reset_state();
}

// Builds one member of the room. The pid is 32 copies of one letter, 'a' moved on by the name's
// length in bytes: "Hôte" takes 5 bytes in UTF-8, which gives 'f'.
Record seat(const std::string& name, int vehicle, bool ready, bool connected) {
    return {{"name", name}, {"vehicle", vehicle}, {"pid", std::string(32, 'a' + static_cast<char>(name.size()))},
            {"ready", ready}, {"connected", connected}};
}

TEST(ScreensInEnglish, FriendsLobby) {
    EnglishShell s;
    // These names hold accents and French words that would fail the check as ordinary text, so
    // they are registered before the first one.
    for (const char* name : {"Hôte", "Prête", "Partie", "Zoé"}) s.words.add_names(name);
    RoomSession session;
    session.active = true;
    session.is_host = true;
    session.phase = RoomSession::Phase::Lobby;
    // The state is written straight into the session, with no network. Three members for four
    // places, the last neither ready nor connected, put several seat states on one screen.
    RoomSessionAccess::options(session) = Record{{"participants", 4}};
    RoomSessionAccess::members(session) = Record::array({seat("Hôte", 1, true, true), seat("Prête", 2, true, true), seat("Partie", 3, false, false)});
    RoomSessionAccess::request(session, "2", Record{{"name", "Zoé"}});
    auto* lobby = s.tree.root()->add(std::make_unique<FriendsLobby>());
    lobby->bind(&session);
    s.frames(1);
    s.check("host with a join request");
    // The same session becomes a guest's. Its fields are changed directly, so `changed` has to be
    // emitted by hand for the lobby to hear of it, after Zoé's request is cleared.
    session.is_host = false;
    RoomSessionAccess::clear_requests(session);
    session.changed.emit();
    s.frames(1);
    s.check("guest in the room");
    // Besides showing the lobby without a room, this drops its pointer to the session, which is
    // declared after the shell and so destroyed before the lobby.
    lobby->bind(nullptr);
    s.frames(1);
    s.check("no room");
    lobby->invitation_toggle->pressed.emit();
    s.frames(1);
    s.check("no room, the invitation box shown");
}

// The online mode of private rooms (switched on for the test): both of its pages.
TEST(ScreensInEnglish, FriendsLobbyOnlineMode) {
    EnglishShell s;
    s.words.add_names("Lou");
    // It needs a name: an unnamed temporary would end at the semicolon, before the lobby is built.
    online_endpoint::EnabledForTest on;
    RoomSession session;
    session.discovery_enabled = false;
    session.my_profile = Record{{"name", "Lou"}, {"vehicle", 1}};
    auto* lobby = s.tree.root()->add(std::make_unique<FriendsLobby>());
    lobby->bind(&session);
    lobby->open("online");
    s.frames(1);
    s.check("online join page");
    EXPECT_EQ(translation::translate(lobby->title->text()), "ONLINE WITH FRIENDS");
    // A starts-with test: rfind from position 0 returns 0 only when the text opens with the
    // prefix. The vehicle's name after it is left free.
    EXPECT_EQ(lobby->vehicle_button->text().rfind("YOUR VEHICLE: ", 0), 0u) << lobby->vehicle_button->text();
    lobby->create_tab->pressed.emit();
    s.frames(1);
    s.check("online create page");
    lobby->bind(nullptr);
}

TEST(ScreensInEnglish, FriendsLobbyNearbyRooms) {
    EnglishShell s;
    lan_access::Override access{[] { return true; }, [] { return 0u; }};
    RoomSession session;
    ASSERT_TRUE(session.discovery->start(0, {{"127.0.0.1", 9}}, "127.0.0.1"));
    // One identity serves both passes, so the second advert describes the room already heard and
    // must update its entry, not add another.
    const auto room = lan_identity::create();
    const Record options{{"mode", "king"}, {"track", 1}, {"participants", 4}, {"difficulty", 1}, {"rounds", 3}, {"duration", 60}};
    net::UdpSocket sender;
    ASSERT_TRUE(sender.bind("127.0.0.1", 0));
    // One room of another build, then the same room of this one.
    for (const bool compatible : {false, true}) {
        SCOPED_TRACE(compatible ? "a room of this build" : "a room of another build");
        Record advert{{"app", "qz-local-2"}, {"build", compatible ? lan_identity::wire_build() : std::string("qz-lan-dtls-v9-torvane-app-1")},
                      {"room", lan_identity::invitation("127.0.0.1:28909", room, false)}, {"players", 2}, {"capacity", 4},
                      {"options", options}};
        sender.send_to("127.0.0.1", session.discovery->local_port(), advert.dump());
        // The fallback is the opposite of the expected value, so an entry without a "compatible"
        // field does not count as heard.
        auto heard = [&] { return session.discovery->peers().size() == 1 && session.discovery->peers()[0].value("compatible", !compatible) == compatible; };
        // At most 20 steps of 0.05, one second of session time, ending as soon as the advert is
        // heard.
        for (int i = 0; i < 20 && !heard(); ++i) session.discovery->step(0.05);
        ASSERT_TRUE(heard());
        // The room's code (hex letters) is a name; the word before it is the lobby's own.
        const std::string name = session.discovery->peers()[0].value("name", std::string());
        // Keeps what follows the first space, so "ROOM AB12" would give "AB12". With no space,
        // npos + 1 wraps to 0 and the whole name is kept.
        s.words.add_names(name.substr(name.find(' ') + 1));
        auto* lobby = s.tree.root()->add(std::make_unique<FriendsLobby>());
        lobby->bind(&session);
        s.frames(1);
        s.check("nearby room");
        lobby->bind(nullptr);
        // Removal is deferred, so a frame runs before the next pass adds its own lobby; otherwise
        // both could be read.
        lobby->queue_free();
        s.frames(1);
    }
}

}  // namespace
}  // namespace velkstra::game
