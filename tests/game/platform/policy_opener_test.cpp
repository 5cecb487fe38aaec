// The privacy pages open through the desktop's URL opener: the privacy screen's policy button, its
// deletion button while the safety service is off (the only way to ask for a deletion then) and the
// age screen's privacy button each hand the web site's page to the opener (a stand-in on PATH that
// records the address), and none leaves the "could not open" message behind.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/platform/age_screen.hpp"
#include "game/platform/privacy_screen.hpp"
#include "game/platform/safety_service.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/age_access.hpp"
#include "game/services/update_channel.hpp"
#include "support/stand_in_opener.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::test_support {
namespace {

TEST(PolicyOpener, EachPrivacyButtonOpensItsPageOnTheDesktop) {
    TempDir data;
    StandInOpener opener;
    const std::string site = game::update_channel::settings().download_origin;
    ASSERT_EQ(site.rfind("https://", 0), 0u);
    struct Case {
        const char* button;
        const char* path;
    };
    for (const Case& c : {Case{"PrivacyPolicy", "/confidentialite"}, Case{"DeletionRequest", "/suppression-compte"}}) {
        SCOPED_TRACE(c.button);
        SceneTree tree;
        UiHarness ui(tree, {1280, 720});
        // No status yet: the service is off, so the deletion button leads to the web page.
        game::PrivacyScreen* screen = game::PrivacyScreen::open(*tree.root(), nullptr, Record::object(), "home");
        ui.layout();
        // The deletion card may stand below the fold: the press itself, as a tap gives it.
        auto* button = ui.find_as<Button>(c.button);
        ASSERT_NE(button, nullptr);
        ASSERT_FALSE(button->disabled());
        button->pressed.emit();
        ui.frame();  // the screen runs its buttons' actions after the press
        EXPECT_EQ(opener.opened(), site + c.path);
        EXPECT_EQ(screen->service->message, "");
    }

    game::profiles::reset_state();
    game::age_access::reset();
    ASSERT_TRUE(game::ok(game::profiles::prepare_installation()));
    SceneTree tree;
    UiHarness ui(tree, {1280, 720});
    tree.root()->add(std::make_unique<game::AgeScreen>());
    ui.layout();
    ASSERT_TRUE(ui.tap("AgePrivacy"));
    ui.frame();
    EXPECT_EQ(opener.opened(), site + "/confidentialite");
    game::age_access::reset();
    game::profiles::reset_state();
}

}  // namespace
}  // namespace velkstra::test_support
