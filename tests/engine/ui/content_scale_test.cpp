// The content scale: the UI lays out in logical pixels and its drawing is scaled to the frame,
// so a phone's dense screen keeps the proportions its points give.
#include <gtest/gtest.h>

#include "engine/ui/color_rect.hpp"
#include "engine/ui/ui_harness.hpp"
#include "engine/ui/ui_runtime.hpp"

using namespace velkstra;

TEST(ContentScale, TheScreensDensityAndAMinimumLogicalHeight) {
    struct Case {
        Vector2 pixels, points;
        float scale;
    };
    // The density is pixels over points, never below 1, and is then lowered when the logical
    // height would be under 540. For 2532 x 1170 pixels at 844 x 390 points it is 3, and 3 * 390 /
    // 540 = 2.17 makes 1170 pixels 540 logical ones. A density of 0.5 (800 over 1600) gives 1, and
    // so do points of zero.
    for (const Case& c : {Case{{1280, 720}, {1280, 720}, 1.0f}, Case{{2532, 1170}, {844, 390}, 3.0f * 390 / 540},
                          Case{{844, 390}, {844, 390}, 390.0f / 540}, Case{{1280, 540}, {1280, 540}, 1.0f},
                          Case{{2560, 1440}, {1280, 720}, 2.0f}, Case{{800, 600}, {1600, 1200}, 1.0f},
                          Case{{1280, 720}, {0, 0}, 1.0f}})
        EXPECT_FLOAT_EQ(UiRuntime::content_scale_for(c.pixels, c.points), c.scale) << c.pixels.x << " / " << c.points.x;
}

TEST(ContentScale, LogicalLayoutIsDrawnAtFramePixels) {
    SceneTree tree;
    UiHarness ui(tree, {844, 390});
    ui.ui().content_scale = 3.0f;
    auto* panel = tree.root()->emplace_child<ColorRect>("Right", Color(1, 0, 0));
    panel->set_anchors_and_offsets_preset(LayoutPreset::RightWide);
    // The right edge stays at 844, so an offset of -100 puts the left edge at 744.
    panel->set_offset(Side::Left, -100);
    ui.layout();
    EXPECT_EQ(panel->global_rect(), Rect2(744, 0, 100, 390)) << "laid out in logical pixels";
    const CanvasDrawList& list = ui.ui().draw_lists().at(0).list;
    ASSERT_FALSE(list.commands().empty());
    // The bounds start inside out, so the first vertex replaces both.
    Vector2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
    for (const CanvasVertex& v : list.commands()[0].vertices) {
        lo = Vector2(std::min(lo.x, v.position.x), std::min(lo.y, v.position.y));
        hi = Vector2(std::max(hi.x, v.position.x), std::max(hi.y, v.position.y));
    }
    // Three times the logical corners: 744 becomes 2232, 844 becomes 2532 and 390 becomes 1170.
    EXPECT_EQ(lo, Vector2(2232, 0));
    EXPECT_EQ(hi, Vector2(2532, 1170));
}
