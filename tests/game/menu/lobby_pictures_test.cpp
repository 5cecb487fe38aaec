// Pictures of the friends lobby drawn headless over the garage menu, saved under the build folder
// ("menu_pictures/lobby_*.png"): the local room list, and the online mode's join and create pages
// (private online rooms switched on for the test), in French and English, at 1280 × 720 and at a
// phone's 844 × 390. Each must show something and differ from the others.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "engine/ui/button.hpp"
#include "game/localization/english_screens_support.hpp"
#include "game/menu/friends_lobby.hpp"
#include "game/network/room_session.hpp"
#include "game/progression/profiles.hpp"
#include "game/room/online_endpoint.hpp"
#include "menu_pictures.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// It returns void because FAIL, GTEST_SKIP and ASSERT_TRUE all return from the function they stand
// in. A missing GL is an error in CI and a skip elsewhere.
void shoot(int w, int h, const std::string& tag, bool english) {
    std::string why;
    auto renderer = test_support::headless_renderer(w, h, &why);
    if (!renderer) {
        if (test_support::in_ci()) FAIL() << "GL unavailable in CI: " << why;
        GTEST_SKIP() << "GL unavailable: " << why;
    }
    // Optionals let the English setup exist for the English run alone and still last to the end of
    // the function, past the last capture.
    std::optional<test_support::EnglishLocale> locale;
    std::optional<test_support::EnglishWords> words;
    if (english) {
        locale.emplace();
        words.emplace();
        words->install_english();
    }
    online_endpoint::EnabledForTest on;
    test_support::TempDir data;
    profiles::reset_state();
    profiles::prepare_installation();
    profiles::select(profiles::create("Camille"));
    test_support::RenderScene3D s;
    auto* garage = test_support::open_garage_menu(s, *renderer);
    RoomSession session;
    session.discovery_enabled = false;
    session.my_profile = Record{{"name", "Camille"}, {"vehicle", 1}};
    auto* lobby = garage->menu_root->add(std::make_unique<FriendsLobby>());
    lobby->garage = garage;
    lobby->bind(&session);
    // The order matters: the create shot presses a tab of the page that the join shot has just
    // opened.
    const std::vector<std::pair<const char*, std::function<void()>>> shots = {
        {"local", [&] { lobby->open("local"); }},
        {"online_join", [&] { lobby->open("online"); }},
        {"online_create", [&] { lobby->create_tab->pressed.emit(); }},
    };
    std::set<std::size_t> hashes;
    for (const auto& [name, arrange] : shots) {
        SCOPED_TRACE(name);
        arrange();
        for (int i = 0; i < 3; ++i) s.tree.iteration(1.0 / 60.0);
        const auto frame = renderer->capture_frame();
        ASSERT_TRUE(frame);
        const auto path = test_support::menu_picture_dir() / ("lobby_" + std::string(name) + "_" + tag + (english ? "_en" : "_fr") + ".png");
        EXPECT_TRUE(frame->save_png(path)) << path;
        // coarse_hash() also fills this set with the shades it meets, and at least five are needed
        // to pass.
        std::set<int> shades;
        const std::size_t hash = test_support::coarse_hash(*frame, &shades);
        EXPECT_GT(shades.size(), 4u) << "the lobby draws more than a flat colour";
        // insert() reports false for a hash already present. The set is new on each call, so pages
        // are compared within one size and language.
        EXPECT_TRUE(hashes.insert(hash).second) << "each page looks different";
    }
    // The session is destroyed before the scene that owns the lobby, as locals go in reverse
    // order, so the lobby must let go of it first.
    lobby->bind(nullptr);
    profiles::reset_state();
}

}  // namespace

TEST(LobbyPictures, DesktopWindow) {
    // The tag and the language both go into the file name, so the runs do not overwrite each
    // other's pictures.
    shoot(1280, 720, "1280x720", false);
    shoot(1280, 720, "1280x720", true);
}
TEST(LobbyPictures, PhoneInLandscape) {
    shoot(844, 390, "phone_844x390", false);
    shoot(844, 390, "phone_844x390", true);
}
