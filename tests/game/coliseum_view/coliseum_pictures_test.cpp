// Headless pictures of the Coliseum on each of its four floors: the lab menu over the circling
// arena, a round in progress with its HUD, and the lab results. Each must draw without a GL error
// and not come out flat; the pictures go to VELKSTRA_COLISEUM_SHOTS when it is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"
#include "arena_round_support.hpp"

namespace velkstra::game {
namespace {

constexpr int W = 1280, H = 720;

class ColiseumPictures : public test_support::GlTest {
protected:
    ColiseumPictures() : GlTest(W, H) {}

    // One drawn frame of `round`, saved as `name`; the frame is checked for GL errors and spread.
    void picture(test_arena::Round& round, const std::string& name) {
        std::vector<std::string> errors;
        const int token = log::add_sink([&](log::Level level, std::string_view m) {
            if (level == log::Level::Error) errors.emplace_back(m);
        });
        attach_ui(round.tree, *renderer);
        round.tree.iteration(1.0 / 60.0);
        const auto frame = renderer->capture_frame();
        log::remove_sink(token);
        ASSERT_TRUE(frame) << name;
        EXPECT_TRUE(errors.empty()) << name << ": " << (errors.empty() ? "" : errors.front());
        EXPECT_GT(test_support::spread(*frame), 8.0) << name << ": a flat picture";
        const char* dir = std::getenv("VELKSTRA_COLISEUM_SHOTS");
        const std::filesystem::path path = std::filesystem::path(dir ? dir : shots.path().string()) / (name + ".png");
        EXPECT_TRUE(frame->save_png(path)) << path;
    }

    test_support::TempDir shots;
};

TEST_F(ColiseumPictures, TheLabMenuARoundWithItsHudAndTheResultsOnEveryFloor) {
    for (const char* floor : {"earth", "glacier", "dune", "promontoire"}) {
        {
            test_arena::Round menu(8);
            ASSERT_TRUE(menu.scene->select_surface(floor));
            menu.hud().sync_choices();
            menu.frames(30);
            picture(menu, std::string("lab_menu_") + floor);
        }
        {
            test_arena::Round racing(8, Record(), false);
            ASSERT_TRUE(racing.scene->select_surface(floor));
            ASSERT_TRUE(racing.scene->start_match(8, 1));
            racing.seconds(4.0);
            racing.view->next_spectator();
            racing.frames(2);
            ASSERT_EQ(racing.scene->phase(), MatchPhase::Racing);
            picture(racing, std::string("round_") + floor);
        }
        {
            test_arena::Round results(6);
            ASSERT_TRUE(results.scene->select_surface(floor));
            ASSERT_TRUE(results.scene->start_match(6, 1));
            results.seconds(3.5);
            results.knock_out({1, 2, 3, 4, 5});
            results.seconds(4.0);  // the announcement (3.5 s) has revealed the panel
            ASSERT_NE(results.hud().overlay, nullptr) << floor;
            ASSERT_TRUE(results.hud().overlay->is_visible_in_tree()) << floor;
            picture(results, std::string("results_") + floor);
        }
    }
}

}  // namespace
}  // namespace velkstra::game
