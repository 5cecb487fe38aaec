// Fugitif drawn headless the way the program draws it, saved as pictures into the build folder
// (screens/fugitif_*.png) for a look: the truck garage with its preview, the dressed truck, a round with both mirrors
// and the HUD, and the results screen. Checked for what only drawing shows: the preview and the
// mirrors draw into their own textures, at their own rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "tests/game/fugitif/fugitif_match_probe.hpp"
#include "game/fugitif_view/fugitif_hud.hpp"
#include "game/fugitif_view/fugitif_presentation.hpp"
#include "game/fugitif_view/rear_views.hpp"
#include "game/fugitif_view/truck_garage.hpp"
#include "game/fugitif_view/truck_preview.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"
#include "game/fugitif/truck_autopilot_support.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

constexpr int W = 1280, H = 720;

std::filesystem::path picture_path(const std::string& name) { return test_support::picture_path("screens", name); }

// The part of a frame inside a control's rectangle, for a look at what that control shows.
Image crop(const Image& frame, const Rect2& r) {
    const int x0 = std::max(0, static_cast<int>(r.position.x)), y0 = std::max(0, static_cast<int>(r.position.y));
    const int x1 = std::min(frame.width(), static_cast<int>(r.position.x + r.size.x));
    const int y1 = std::min(frame.height(), static_cast<int>(r.position.y + r.size.y));
    Image out(std::max(0, x1 - x0), std::max(0, y1 - y0));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.set_pixel(x - x0, y - y0, frame.get_pixel(x, y));
    return out;
}

struct FugitifGl : test_support::GlTest {
    FugitifGl() : GlTest(W, H) { translation::set_locale("fr"); }
};

TEST_F(FugitifGl, TheTruckGarageDrawsItsPreviewOnce) {
    test_support::TempDir dir;
    SceneTree tree;
    attach_ui(tree, *renderer);
    auto* garage = tree.root()->add(std::make_unique<TruckGarage>());
    for (int i = 0; i < 4; ++i) tree.iteration(1.0 / 60.0);
    const Image frame = *renderer->capture_frame();
    ASSERT_TRUE(frame.save_png(picture_path("fugitif_garage.png")));
    ASSERT_NE(garage->preview, nullptr);
    const std::uint64_t drawn = garage->preview->viewport->render_count();
    EXPECT_GE(drawn, 1u) << "the preview drew into its own texture";
    for (int i = 0; i < 10; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_EQ(garage->preview->viewport->render_count(), drawn) << "nothing changed, nothing drawn";
    EXPECT_GT(test_support::spread(frame), 8.0) << "not a blank page";
}

// The dressed truck seen from behind (the headboard carries the marking): the look changes the
// picture, and dressing back to the defaults gives the first picture again.
TEST_F(FugitifGl, TheDressedTruckFromBehind) {
    test_support::TempDir dir;
    SceneTree tree;
    attach_ui(tree, *renderer);
    auto* preview = tree.root()->add(std::make_unique<TruckPreview>());
    preview->set_position({0, 0});
    preview->set_size({float(W), float(H)});
    preview->enable_rotation();
    preview->drag(320.0, 0.0);  // half a turn
    const auto picture = [&](const Record& card) {
        preview->show_pilot(card);
        for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60.0);
        return *renderer->capture_frame();
    };
    const Image plain = picture(Record::object());
    const Image dressed =
        picture(Record{{"paint", "blue"}, {"livery", "checks"}, {"sticker", "flame"}, {"marking", "sticker"}, {"number", 7}});
    ASSERT_TRUE(dressed.save_png(picture_path("fugitif_truck_dressed.png")));
    const Image numbered = picture(Record{{"paint", "green"}, {"livery", "stripes"}, {"marking", "number"}, {"number", 42}});
    ASSERT_TRUE(numbered.save_png(picture_path("fugitif_truck_numbered.png")));
    const Image again = picture(Record::object());
    int changed = 0, drift = 0;
    for (int y = 0; y < H; y += 4)
        for (int x = 0; x < W; x += 4) {
            const Color a = plain.get_pixel(x, y), b = dressed.get_pixel(x, y), c = again.get_pixel(x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.1f;
            drift += std::abs(a.r - c.r) + std::abs(a.g - c.g) + std::abs(a.b - c.b) > 0.02f;
        }
    EXPECT_GT(changed, 500) << "the look shows";
    EXPECT_EQ(drift, 0) << "dressing back to the defaults restores the picture";
}

TEST_F(FugitifGl, ARoundWithItsMirrorsAndHudThenItsResults) {
    test_support::TempDir dir;
    SceneTree tree;
    attach_ui(tree, *renderer);
    auto made = std::make_unique<FugitifMatch>();
    FugitifSetup setup;
    setup.session_id = "picture-round";
    made->configure(std::move(setup));
    FugitifMatch* match = tree.root()->add(std::move(made));
    auto view = std::make_unique<FugitifPresentation>(*match);
    view->player_drives = false;
    view->uses_pilot_file = false;
    FugitifPresentation* presentation = match->add(std::move(view));
    steady_trucks(*match, DriveInput{true, false, 0.0});
    // Straight into the race: drawing every frame of the countdown would only cost time.
    tree.iteration(1.0 / 60.0);
    FugitifMatchProbe::countdown(*match) = 0.0;
    FugitifMatchProbe::phase(*match) = MatchPhase::Racing;
    match->set_paused(false);
    for (int i = 0; i < 30; ++i) tree.iteration(1.0 / 60.0);
    RearViews& mirrors = *presentation->hud->rear_views;
    const std::uint64_t before = mirrors.mirrors[0].viewport->render_count();
    for (int i = 0; i < 60; ++i) tree.iteration(1.0 / 60.0);
    const std::uint64_t in_a_second = mirrors.mirrors[0].viewport->render_count() - before;
    EXPECT_GE(in_a_second, 18u);
    EXPECT_LE(in_a_second, 21u) << "20 pictures a second, not one a frame";
    EXPECT_EQ(mirrors.mirrors[1].viewport->render_count() - before, in_a_second);
    const Image round = *renderer->capture_frame();
    ASSERT_TRUE(round.save_png(picture_path("fugitif_round.png")));
    EXPECT_GT(test_support::spread(round), 8.0);
    // Both mirrors stand on screen and show the world behind the truck, not a flat colour.
    for (const RearViews::Mirror& m : mirrors.mirrors) {
        const Rect2 r = m.picture->global_rect();
        EXPECT_GE(r.position.x, 0.0f);
        EXPECT_LE(r.position.x + r.size.x, float(W));
        EXPECT_GT(test_support::spread(crop(round, r.grow(-2.0f))), 8.0) << m.viewport->name() << " draws the world";
    }

    match->abort("left", 0);
    for (int i = 0; i < 3; ++i) tree.iteration(1.0 / 60.0);
    const std::uint64_t frozen = mirrors.mirrors[0].viewport->render_count();
    const Image results = *renderer->capture_frame();
    ASSERT_TRUE(results.save_png(picture_path("fugitif_results.png")));
    for (int i = 0; i < 10; ++i) tree.iteration(1.0 / 60.0);
    EXPECT_EQ(mirrors.mirrors[0].viewport->render_count(), frozen) << "after the result the mirrors stay still";
}

}  // namespace
