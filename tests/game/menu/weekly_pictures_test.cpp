// Pictures of the weekly pages and the podium dialog drawn headless, saved under the build folder
// ("menu_pictures/weekly_*.png"), in French and English, in a desktop window and a phone held in
// landscape: the service holds week 12 of the campaign as the server would state it, a page of
// the leaderboard and one podium award.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "engine/core/clock.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/home_style.hpp"
#include "game/menu/weekly_page.hpp"
#include "game/menu/weekly_reward_dialog.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/progression/profiles.hpp"
#include "game/weekly/schedule.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"
#include "menu_pictures.hpp"

namespace velkstra::game {
namespace {

Record board_page() {
    Record rows = Record::array();
    const char* names[] = {"Camille", "Dominique", "Alix", "Sacha", "Noa"};
    for (int i = 0; i < 5; ++i)
        rows.push_back({{"rank", i + 1}, {"name", names[i]}, {"self", i == 2},
                        {"score", {{"ranked", true}, {"place", i + 1}, {"eliminations", 5 - i}, {"damage_centi", 45000 - i * 3100}}}});
    return {{"rows", rows}, {"own", {{"rank", 3}, {"score", rows[2]["score"]}}}, {"offset", 0}, {"next_offset", 20},
            {"total", 45},
            {"schedule", {{"week", 12}, {"ends_at", 1775433600}, {"finalizes_at", 1775433780}, {"frozen", false},
                          {"challenge", {{"title", {{"fr", "Bataille des dunes"}, {"en", "Dune battle"}}}}}}},
            {"reward", {{"state", "pending"}, {"gain", 0}}}};
}

void shoot(int w, int h, const std::string& tag, const char* locale) {
    std::string why;
    auto renderer = test_support::headless_renderer(w, h, &why);
    if (!renderer) {
        if (test_support::in_ci()) FAIL() << "GL unavailable in CI: " << why;
        GTEST_SKIP() << "GL unavailable: " << why;
    }
    translation::set_locale(locale);
    test_support::TempDir data;
    profiles::reset_state();
    profiles::prepare_installation();
    profiles::select(profiles::create("Camille"));
    test_support::RenderScene3D s;
    auto* garage = test_support::open_garage_menu(s, *renderer);
    WeeklyService& service = *garage->weekly_service;
    Record week = schedule::window(1767571200, 1774832400);
    week["available"] = true;
    week["anchor"] = 1767571200;
    const std::vector<std::pair<const char*, std::function<void()>>> shots = {
        {"challenge", [&] {
             garage->navigate("weekly");
             service.schedule = week;
             service.received_ticks = clock::monotonic_msec();
             service.changed.emit();
         }},
        {"board", [&] {
             garage->navigate("weekly_board");
             service.board = board_page();
             service.selected_week = 12;
             service.board_busy = false;
             service.changed.emit();
         }},
        {"podium", [&] {
             garage->navigate("home");
             auto dialog = std::make_unique<WeeklyRewardDialog>();
             dialog->receipt = {{"id", "podium:o:p"}, {"rank", 1}, {"week", 4}, {"gain", 325}, {"podium_xp", 300},
                                {"badge_xp", 25}, {"new_badges", Record::array({"v2.weekly.wins.1"})}};
             garage->menu_root->add_child(std::move(dialog));
         }},
    };
    std::set<std::size_t> hashes;
    for (const auto& [name, arrange] : shots) {
        SCOPED_TRACE(name);
        arrange();
        for (int i = 0; i < 3; ++i) s.tree.iteration(1.0 / 60.0);
        const auto frame = renderer->capture_frame();
        ASSERT_TRUE(frame);
        const auto path = test_support::menu_picture_dir() / ("weekly_" + std::string(name) + "_" + tag + ".png");
        EXPECT_TRUE(frame->save_png(path)) << path;
        EXPECT_TRUE(hashes.insert(test_support::coarse_hash(*frame)).second) << "each picture differs";
        if (std::string(name) == "challenge") {
            // Down the gap between the two panels (x 784 of the 1856 × 846 frame) the page shows its
            // own plain ground, nothing of a picture or a page behind it.
            const float k = std::min(w / 1856.0f, h / 846.0f);
            const int x = static_cast<int>((w - 1856.0f * k) * 0.5f + 784.0f * k);
            int foreign = 0;
            for (int y = static_cast<int>((h - 846.0f * k) * 0.5f + 150.0f * k); y < static_cast<int>(h * 0.5f + 300.0f * k); ++y) {
                const Color c = frame->get_pixel(x, y), dark = home::DARK;
                if (std::abs(c.r - dark.r) + std::abs(c.g - dark.g) + std::abs(c.b - dark.b) > 0.04f) ++foreign;
            }
            EXPECT_EQ(foreign, 0) << "pixels of something else down the gap at x " << x;
        }
    }
    translation::set_locale("fr");
    profiles::reset_state();
}

}  // namespace

TEST(WeeklyPictures, DesktopInFrench) { shoot(1280, 720, "1280x720_fr", "fr"); }
TEST(WeeklyPictures, PhoneInEnglish) { shoot(844, 390, "844x390_en", "en"); }
TEST(WeeklyPictures, PhoneInFrench) { shoot(844, 390, "844x390_fr", "fr"); }

}  // namespace velkstra::game
