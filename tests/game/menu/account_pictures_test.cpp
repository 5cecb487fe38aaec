// Pictures of the account page and the store's season pass drawn headless, saved under the build
// folder ("menu_pictures/account_*.png", "store_*.png"): a signed-in Google account with its
// journal, the store's packs, the starter pack's detail, in French and in English, at 1280 × 720 and at a phone's 844 × 390.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/ui/canvas_layer.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/account/account_activity.hpp"
#include "game/account/account_fixture.hpp"
#include "game/core/settings_writer.hpp"
#include "game/localization/english_translation.hpp"
#include "game/menu/garage_menu.hpp"
#include "support/gl_test.hpp"
#include "menu_pictures.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Renders four pages in French and in English at one window size and saves each as a PNG, eight
// pictures per call. The gate, the profiles and the journal are prepared once; each language then
// opens its own garage, and the signed-in account is written into its service. Each picture is
// also checked for more than a flat colour and for differing from those before it. The gate,
// sessions, profiles and locale are shared by the process, so they are put back at the end.
void shoot(int w, int h, const std::string& tag) {
    std::string why;
    auto renderer = test_support::headless_renderer(w, h, &why);
    if (!renderer) {
        // Both macros return from this function, so nothing below runs without a renderer. On a
        // developer's machine that counts as a skip, in CI as a failure.
        if (test_support::in_ci()) FAIL() << "GL unavailable in CI: " << why;
        GTEST_SKIP() << "GL unavailable: " << why;
    }
    test_support::TempDir data;
    auto gate = std::make_shared<test_support::TestGate>();
    account_session::reset();
    secure_session::reset();
    set_access_gate(gate);
    profiles::reset_state();
    profiles::prepare_installation();
    // One pilot is selected and a second is created beside it, so the pictures show a list and not
    // a lone entry.
    profiles::select(profiles::create("Camille"));
    profiles::create("Dominique");
    ConfigFile journal;
    Record events = Record::array();
    for (const char* action : {"guest_connected", "google_linked", "google_sign_in"})
        events.push_back(Record{{"action", action}, {"at", 1767571200LL}});
    journal.set_value("activity", "events", events);
    ASSERT_TRUE(ok(profiles::save_config(journal, account_activity::file_name("u-picture"))));
    auto english = std::make_shared<EnglishTranslation>();
    translation::add(english);
    // Declared outside both loops, so a picture is compared with those of the other language as
    // well as those of its own.
    std::set<std::size_t> hashes;
    for (const char* locale : {"fr", "en"}) {
        SCOPED_TRACE(locale);
        translation::set_locale(locale);
        // A fresh scene for each language, opened after the locale is set.
        test_support::RenderScene3D s;
        auto* garage = test_support::open_garage_menu(s, *renderer);
        // Once the service has started: it would drop a session it did not open itself.
        for (int i = 0; i < 4; ++i) s.tree.iteration(1.0 / 60.0);
        net::GameServerSession session;
        session.user_id = "u-picture";
        session.token = "t";
        garage->store_account->session = session;
        garage->store_account->google_linked = true;
        garage->store_account->email = "ca***@example.org";
        for (const char* shot : {"account", "store_pass", "store_packs", "store_detail"}) {
        const std::string name = shot;
        if (name == "account") garage->navigate("account");
        else if (name == "store_pass") garage->open_store("track", "");
        else if (name == "store_packs") garage->open_store("packs", "");
        else garage->open_store("starter", "");
        // Lets the page just opened settle for four frames before the capture.
        for (int i = 0; i < 4; ++i) s.tree.iteration(1.0 / 60.0);
        const auto frame = renderer->capture_frame();
        ASSERT_TRUE(frame);
        const auto path = test_support::menu_picture_dir() / (std::string(shot) + "_" + locale + "_" + tag + ".png");
        EXPECT_TRUE(frame->save_png(path)) << path;
        std::set<int> shades;
        // The hash is coarse, and the same call fills shades with the distinct tones it met.
        const std::size_t hash = test_support::coarse_hash(*frame, &shades);
        EXPECT_GT(shades.size(), 4u) << "the page draws more than a flat colour";
        // insert() reports false for a hash already present, which happens when a page failed to
        // change or kept its former language.
        EXPECT_TRUE(hashes.insert(hash).second) << "each page and language reads differently";
        }
    }
    translation::set_locale("fr");
    translation::remove(english.get());
    set_access_gate(nullptr);
    secure_session::reset();
    account_session::reset();
    profiles::reset_state();
}

}  // namespace

TEST(AccountPictures, DesktopWindow) { shoot(1280, 720, "1280x720"); }
TEST(AccountPictures, PhoneInLandscape) { shoot(844, 390, "844x390"); }
