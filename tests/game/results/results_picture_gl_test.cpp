// The round-end announcement, the participants table and a pilot detail popup drawn headless the
// way the program draws them, saved into the build folder (screens/*.png) for a look, and checked
// for what only drawing shows: the announcement's shade darkens the left of the screen more than
// the right, the local row's orange ground, the popup's shade over what lies beneath.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/results/participants_table.hpp"
#include "game/results/pilot_card.hpp"
#include "game/results/round_end_transition.hpp"
#include "game/scene/result_pictures.hpp"
#include "support/gl_test.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Used both for the render target and for the sample points, so the corners that are measured
// follow the size of the picture.
constexpr int W = 1280, H = 720;

std::filesystem::path picture_path(const std::string& name) { return test_support::picture_path("screens", name); }

// Weighs the channels by how bright they look to the eye. The weights add up to 1, so black gives
// 0 and white gives 1, and the limits used below are on that scale.
float luminance(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

Color at(const Image& frame, Vector2 p) { return test_support::color_at(frame, p); }

const Record ROSTER = Record::array({Record{{"name", "Alix"}, {"avatar", "helmet"}, {"level", 12}, {"number", 5}},
                                     Record{{"name", "Rita"}, {"bot", true}}, Record{{"name", "Oskar"}, {"bot", true}}});

// A single round for three seats, with slot 0 in the lead. The time on board falls by 3 per seat,
// giving 9.5, 6.5 and 3.5, and the third score has two decimals so that the picture shows a
// rounded cell.
Record round_rows() {
    Record rows = Record::array();
    // Indexed by slot, so it needs one entry for each row made below.
    const double points[] = {24.5, 3.0, 1.25};
    for (int slot = 0; slot < 3; ++slot)
        rows.push_back(Record{{"slot", slot}, {"rank", slot + 1}, {"state", "resolved"}, {"wins", slot == 0 ? 1 : 0},
                              {"points", points[slot]}, {"boardings", 3 - slot}, {"attempts", 7}, {"defenses", slot},
                              {"occupied", 9.5 - slot * 3}});
    return Record::array({Record{{"number", 1}, {"rows", rows}, {"resolved", true}}});
}

struct ResultsGl : test_support::GlTest {
    ResultsGl() : GlTest(W, H) {}
    // Runs two steps before the capture so that deferred rebuilds and the layout that follows them
    // are in the picture. It also moves every animation on by a thirtieth of a second.
    Image draw(test_support::RenderScene3D& s) {
        s.tree.iteration(1.0 / 60.0);
        s.tree.iteration(1.0 / 60.0);
        return *renderer->capture_frame();
    }
};

}  // namespace

TEST_F(ResultsGl, TheAnnouncementTheTableAndAPilotPopup) {
    result_pictures::install();
    test_support::RenderScene3D s;
    // A flat colour gives both corners of the screen the same starting brightness, so a difference
    // between them comes from the announcement's shade.
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = Color::hex("#8aa7bd");
    auto* hud_layer = s.root->emplace_child<CanvasLayer>("Hud", 1);
    auto* hud = hud_layer->emplace_child<Control>("GameUI");
    hud->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* screens = s.root->emplace_child<CanvasLayer>("Screens", 10);
    auto* results = screens->emplace_child<ColorRect>("Results", Color::hex("#F4F0E5"));
    results->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* table = results->emplace_child<ParticipantsTable>();
    // The margin of 40 leaves a band of bare page around the table, which the popup check samples
    // later.
    table->set_anchors_and_offsets_preset(LayoutPreset::FullRect, 40);
    auto* transition = s.root->emplace_child<RoundEndTransition>();
    attach_ui(s.tree, *renderer);
    table->configure("ramp", round_rows(), ROSTER, 0, false);

    ASSERT_TRUE(transition->play(Record{{"id", "m:1"}, {"mode", "VIVO ZA DOV ORIR"}, {"number", 1}, {"total", 3},
                                        {"title", "VICTOIRE !"}, {"names", "Alix"}, {"pilot", ROSTER[0]},
                                        {"subtitle", "remporte la manche"}, {"reason", "Maintien validé · 5 secondes"}},
                                 hud, results));
    // Forty steps are two thirds of a second, so the announcement is caught while it is still
    // running.
    for (int i = 0; i < 40; ++i) s.tree.iteration(1.0 / 60.0);
    Image frame = draw(s);
    ASSERT_TRUE(frame.save_png(picture_path("round_end_announcement.png")));
    // Compares the bottom left corner with the top right one. The margin of 0.15 demands a clear
    // difference and not just noise.
    EXPECT_LT(luminance(at(frame, {20, H - 20.0f})) + 0.15f, luminance(at(frame, {W - 20.0f, 20})))
        << "the shade is darker on the left";

    while (transition->elapsed() < 1.1) s.tree.iteration(1.0 / 60.0);
    // The skip comes only once the announcement has run for 1.1 seconds. The thirty steps after
    // it, half a second, must be enough for it to finish.
    transition->skip();
    for (int i = 0; i < 30; ++i) s.tree.iteration(1.0 / 60.0);
    // Stops the test if the announcement is still up, since the samples below would then measure
    // it and not the table.
    ASSERT_FALSE(transition->running());
    frame = draw(s);
    ASSERT_TRUE(frame.save_png(picture_path("participants_table.png")));
    Control* mine = table->rows_box->find_control("ParticipantRow0");
    ASSERT_TRUE(mine);
    // Taken six pixels from the right edge at mid-height, to hit the row's ground and not its
    // text.
    const Color ground = at(frame, mine->global_rect().position + Vector2(mine->size().x - 6, mine->size().y / 2));
    EXPECT_GT(ground.r, 0.9f);
    // Blue is the channel that decides: the local row's #FFE2BF has about 0.75, while the page's
    // #F4F0E5 has about 0.90 and would fail. Red is high in both.
    EXPECT_LT(ground.b, 0.85f) << "the local row's light orange ground";

    pilot_card::PilotDetail* popup = pilot_card::detail(*table, ROSTER[0]);
    ASSERT_TRUE(popup);
    frame = draw(s);
    ASSERT_TRUE(frame.save_png(picture_path("pilot_detail.png")));
    // This point lies in the bare band outside the table, where the page alone has a luminance of
    // about 0.94, so only the shade can bring it under 0.2.
    EXPECT_LT(luminance(at(frame, {30, 30})), 0.2f) << "the popup's shade covers the table";
    const Rect2 box = dynamic_cast<Control*>(popup->find_child("PilotDetailPanel"))->global_rect();
    // Near the right edge again, to read the panel's own colour beside its content. The panel has
    // to stay bright although the shade around it is dark, so it must be drawn above that shade.
    const Color panel = at(frame, box.position + Vector2(box.size.x - 8, box.size.y / 2));
    EXPECT_GT(luminance(panel), 0.6f) << "its paper panel in the middle";
}
