// The pause panel, the results screen and the badge browser drawn headless the way the program
// draws them, saved as pictures into the build folder (screens/*.png) for a look, and checked for
// what only drawing shows: the backdrop blurs what lies behind it, the panel picture and its
// drawn buttons land where the hit buttons are, the cards show their artwork.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/badges/badge_browser.hpp"
#include "game/round/match_state.hpp"
#include "game/screens/pause_panel.hpp"
#include "game/screens/round_results.hpp"
#include "support/gl_test.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The frame is 1280 by 720, so the samples taken at y = 360 below lie at half height.
constexpr int W = 1280, H = 720;

std::filesystem::path picture_path(const std::string& name) { return test_support::picture_path("screens", name); }

Color at(const Image& frame, Vector2 p) { return test_support::color_at(frame, p); }

// Black and white stripes 8 px wide: a sharp picture to blur.
void stripes(Node& root) {
    // Layer 1 lies under the pause panel's layer 9, which gives the backdrop something to blur.
    auto* layer = root.emplace_child<CanvasLayer>("Race", 1);
    // One white bar every 16 px makes 1280 / 16 = 80 bars. The 8 px gaps are not drawn at all, so
    // the caller's background has to be black for the contrast.
    for (int x = 0; x < W; x += 16) {
        auto* r = layer->emplace_child<ColorRect>("Stripe", Color(1, 1, 1));
        r->set_offsets(static_cast<float>(x), 0, static_cast<float>(x + 8), static_cast<float>(H));
    }
}

struct ScreensGl : test_support::GlTest {
    ScreensGl() : GlTest(W, H) {}
    // Runs two frames of 1/60 s before reading the picture back, so the tree must be complete and
    // the UI attached by the time this is called. The capture is dereferenced directly and must
    // hold an image.
    Image draw(test_support::RenderScene3D& s) {
        s.tree.iteration(1.0 / 60.0);
        s.tree.iteration(1.0 / 60.0);
        return *renderer->capture_frame();
    }
};

}  // namespace

TEST_F(ScreensGl, ThePausePanelBlursTheRaceAndShowsItsPicture) {
    test_support::RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = Color(0, 0, 0);
    stripes(*s.root);
    auto* layer = s.root->emplace_child<CanvasLayer>("Pause", 9);
    auto* panel = layer->emplace_child<PausePanel>();
    attach_ui(s.tree, *renderer);
    panel->open();
    const Image frame = draw(s);
    // Saved before the colour checks, so a run that fails them still leaves its picture to look
    // at.
    ASSERT_TRUE(frame.save_png(picture_path("pause_panel.png")));

    // Left of the panel the stripes are blurred into greys: neighbouring columns differ little.
    float biggest_step = 0;
    // The 40 pairs from x = 20 to 60 cross five stripe edges (24, 32, 40, 48 and 56). Unblurred,
    // red would jump by 1.0 at each of them, far over the 0.25 allowed.
    for (int x = 20; x < 60; ++x) biggest_step = std::max(biggest_step, std::abs(at(frame, {float(x), 360}).r - at(frame, {float(x + 1), 360}).r));
    EXPECT_LT(biggest_step, 0.25f) << "the backdrop blurs what lies behind it";
    // The drawn resume button is orange under its hit button.
    const Color resume = at(frame, panel->resume_button->global_rect().center() + Vector2(-150, 0));
    // Both bounds are needed: white paper would pass the red one, but its blue is near 1 and fails
    // the next.
    EXPECT_GT(resume.r, 0.8f);
    EXPECT_LT(resume.b, 0.4f);
    // The mask rounds the picture's corners: the very corner shows the backdrop, not paper.
    const Rect2 picture = panel->find_control("PausePicture")->global_rect();
    const Color corner = at(frame, picture.position + Vector2(2, 2));
    // White sums to 3.0 over the three channels and an even mix of the black and white stripes to
    // about 1.5, so 2.0 separates paper from backdrop.
    EXPECT_LT(corner.r + corner.g + corner.b, 2.0f);
}

TEST_F(ScreensGl, TheResultsScreenAndTheBadgeBrowser) {
    {
        // Each block builds its own scene, so nothing of the results screen is left when the badge
        // browser is drawn.
        test_support::RenderScene3D s;
        s.environment->background_mode = BackgroundMode::Color;
        s.environment->background_color = Color::hex("#33475b");
        auto* layer = s.root->emplace_child<CanvasLayer>("Results", 4);
        auto* results = layer->emplace_child<RoundResults>();
        attach_ui(s.tree, *renderer);
        MatchState m;
        m.phase = MatchPhase::Finished;
        m.round_number = 2;
        m.target_wins = 3;
        // The totals are twice the per-round figures in the history below: 2 x 16.25 = 32.5, 2 x
        // 10.5 = 21, 2 x 4.5 = 9 and 2 x 2 = 4. Change both together.
        m.scores = {32.5, 21, 9, 4};
        m.victories = {1, 1, 0, 0};
        m.round_winners = {0};
        for (int round = 0; round < 2; ++round) {
            Record scores = Record::array();
            // Only 16.25 exceeds 16, so the first player alone gets the 20 victory points in each
            // round.
            for (const double total : {16.25, 10.5, 4.5, 2.0})
                scores.push_back({{"total", total}, {"victory", total > 16 ? 20 : 0},
                                  {"telemetry", {{"attempts", 6}, {"boardings", 3}, {"defenses", 1}, {"occupied", total / 2}}}});
            m.history.push_back({{"winners", {0}}, {"scores", scores}, {"reason", "hold"}});
        }
        // Set before display is called. The four models pair with the four names passed there.
        results->context_source = [] { return Record{{"track", "Docks"}, {"models", {3, 1, 11, 2}}}; };
        results->display(m, {"Pilote", "Rita", "Oskar", "Nadia"}, 4);
        // The detail adds up to the gain: 40 + 60 + 30 + 15 = 145.
        results->show_progression(Record{{"error", "ok"},
                                         {"new", {"v2_ramp_rounds_1"}},
                                         {"xp",
                                          {{"gain", 145},
                                           {"detail", {{"round", 40}, {"win", 60}, {"actions", 30}, {"badges", 15}}},
                                           {"after", {{"level", 4}, {"current", 130}, {"needed", 250}}}}}});
        const Image frame = draw(s);
        ASSERT_TRUE(frame.save_png(picture_path("round_results.png")));
        const Color card = at(frame, results->card->global_rect().position + Vector2(40, 200));
        // The background's red is 0x33, or 0.2, so a value above 0.85 can only come from something
        // drawn over it.
        EXPECT_GT(card.r, 0.85f) << "the paper card";
    }
    {
        test_support::RenderScene3D s;
        auto* layer = s.root->emplace_child<CanvasLayer>("Menu", 5);
        auto* page = layer->emplace_child<BadgeBrowser>();
        page->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 16);
        // The page gets its data through these callbacks, so they are all in place before setup
        // and refresh. This ledger holds one unlocked badge and an empty career.
        page->ledger_of = [](const std::string&) {
            return Record{{"unlocked", {{"v2_ramp_rounds_1", "2026-03-02T18:00:00"}}},
                          {"career_v2", Record::object()}};
        };
        page->metric = [](const Record&, std::string_view key) {
            return key == "v2.ramp.rounds" ? 12.0 : key == "v2.ramp.successes" ? 2.0 : 0.0;
        };
        page->objective_sentence = [](const Record&, const std::string&, bool) { return std::string("Gagne 3 manches en King."); };
        page->equipped_badge = [](const Record&, const std::string&) { return std::string(); };
        page->active_pilot = [] { return std::string("0123456789abcdef"); };
        BadgeBrowserOwner owner;
        attach_ui(s.tree, *renderer);
        page->setup(owner);
        page->refresh();
        const Image frame = draw(s);
        ASSERT_TRUE(frame.save_png(picture_path("badge_browser.png")));
        // An assertion and not an expectation, because front() on the next line needs a child to
        // exist.
        ASSERT_GT(page->grid->children().size(), 3u);
        const Control* first = dynamic_cast<const Control*>(page->grid->children().front().get());
        ASSERT_NE(first, nullptr);
        // This also puts the artwork sample below, 60 px down from the card's top, well inside the
        // card.
        EXPECT_GT(first->size().y, 200.0f) << "a card is as tall as its contents";
        const Color art = at(frame, first->global_rect().position + Vector2(first->size().x / 2, 60));
        const Color page_colour = Color::hex("#101c2d");
        // Sums the difference over the three channels. The bare page colour would give 0, and 0.2
        // leaves room for small rounding differences.
        EXPECT_GT(std::abs(art.r - page_colour.r) + std::abs(art.g - page_colour.g) + std::abs(art.b - page_colour.b), 0.2f)
            << "the artwork shows over the page";
    }
}
