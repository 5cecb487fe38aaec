// Pictures of the pilot's pages drawn headless, saved under the build folder
// ("menu_pictures/pages_*.png"): the home page and its play chooser, the pilots page and its name
// dialog, the profile page and its avatar drawer, the statistics and the rules, at a phone's
// landscape size and at 1280 × 720. Each must show something and differ from the others.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/home_page.hpp"
#include "game/menu/pilots_page.hpp"
#include "game/menu/profile_page.hpp"
#include "game/progression/achievements.hpp"
#include "game/progression/player_statistics.hpp"
#include "game/progression/profiles.hpp"
#include "game/progression/statistics_storage.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"
#include "menu_pictures.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Gives one pilot enough history for the profile and statistics pages to have figures to draw. The
// ledger is loaded, changed in one field and saved back whole, so whatever else it held is kept.
void plant_career(const std::string& pilot) {
    Record ledger = achievements::data(pilot);
    ledger["xp"]["total"] = 3650;
    achievements::save(pilot, ledger);
    for (int i = 0; i < 6; ++i) {
        // The six rounds differ on purpose: rounds 0, 2 and 4 are won and the others lost, 0 to 2
        // run on the docks and 3 to 5 in the canyon, and defenses add up to 0+1+2+3+4+5 = 15. The
        // index in the id keeps the events distinct.
        const Record event{{"pilot_id", pilot}, {"id", "solo:ramp:" + std::to_string(i)}, {"kind", "round"}, {"mode", "ramp"},
                           {"source", "solo"}, {"variant", "standard"}, {"status", "resolved"}, {"won", i % 2 == 0},
                           {"escaped", false}, {"draw", false}, {"trial", false}, {"complete", false},
                           {"context", {{"track", i < 3 ? "docks" : "canyon"}}}, {"metrics", {{"defenses", i}, {"occupied", 4.5 * i}}},
                           {"at", "2026-12-31T10:00:00"}};
        // The statistics are read again in each pass, not once before the loop, so a round is
        // committed against the current figures.
        player_statistics::commit(pilot, event, player_statistics::data(pilot));
    }
}

// Draws the whole series at one size. The tag ends the picture names, so the two sizes do not
// overwrite each other.
void shoot(int w, int h, const std::string& tag) {
    std::string why;
    auto renderer = test_support::headless_renderer(w, h, &why);
    if (!renderer) {
        // FAIL and GTEST_SKIP both return from this function, and the tests do nothing after
        // calling it. Without GL, a CI run therefore fails while a developer's machine skips.
        if (test_support::in_ci()) FAIL() << "GL unavailable in CI: " << why;
        GTEST_SKIP() << "GL unavailable: " << why;
    }
    test_support::TempDir data;
    profiles::reset_state();
    profiles::prepare_installation();
    const std::string pilot = profiles::create("Camille");
    profiles::select(pilot);
    profiles::create("Dominique");
    plant_career(pilot);
    test_support::RenderScene3D s;
    auto* garage = test_support::open_garage_menu(s, *renderer);
    // The order matters: the chooser, the name dialog and the avatar drawer are opened on the page
    // that the entry before them navigated to.
    const std::vector<std::pair<const char*, std::function<void()>>> shots = {
        {"home", [&] { garage->navigate("home"); }},
        {"home_play", [&] { garage->arcade_home->open_play(); }},
        {"pilots", [&] { garage->navigate("profiles"); }},
        {"pilot_name", [&] { garage->progression_pages->rename_pressed(); }},
        {"profile", [&] { garage->navigate("profile"); }},
        {"profile_icons", [&] { garage->profile_page->open_icons(); }},
        {"statistics", [&] { garage->navigate("statistics"); }},
        {"rules", [&] { garage->navigate("rules"); }},
    };
    std::set<std::size_t> hashes;
    for (const auto& [name, arrange] : shots) {
        SCOPED_TRACE(name);
        arrange();
        for (int i = 0; i < 3; ++i) s.tree.iteration(1.0 / 60.0);
        const auto frame = renderer->capture_frame();
        // An ASSERT, because the frame is dereferenced below. The later checks are EXPECTs, so one
        // poor picture does not stop the rest from being saved.
        ASSERT_TRUE(frame);
        const auto path = test_support::menu_picture_dir() / ("pages_" + std::string(name) + "_" + tag + ".png");
        EXPECT_TRUE(frame->save_png(path)) << path;
        std::set<int> shades;
        const std::size_t hash = test_support::coarse_hash(*frame, &shades);
        EXPECT_GT(shades.size(), 4u) << "the page draws more than a flat colour";
        // The set outlives the loop, so a page is compared with all the earlier ones of this size,
        // not just the previous one.
        EXPECT_TRUE(hashes.insert(hash).second) << "each page looks different";
    }
    profiles::reset_state();
}

}  // namespace

TEST(PagePictures, DesktopWindow) { shoot(1280, 720, "1280x720"); }
TEST(PagePictures, PhoneInLandscape) { shoot(1168, 540, "phone_1168x540"); }
