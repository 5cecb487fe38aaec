/*
 * Draws style boxes and controls into canvas draw lists and checks what the lists contain, without
 * a GPU. The style box tests rasterize a list into a small colour grid and read single pixels, so
 * they hold however the box is cut into triangles. The layer and control tests go through
 * UiHarness instead: they build a tree, call layout() and then inspect the order, colours, clips
 * and positions of the commands. Draw lists reflect the last layout(), so a change to the tree has
 * to be followed by another one before it is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/ui_harness.hpp"

using namespace velkstra;

namespace {

// Paints the untextured triangles of a draw list into a small colour grid (pixel centres,
// no blending beyond "last one wins"), enough to see where fills and borders land.
struct Raster {
    int w, h;
    std::vector<Color> px;
    // Pixels are stored row by row and start fully transparent, so an alpha of 0 later means that
    // nothing was painted there. at() does no range check: x and y must lie inside the grid.
    Raster(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_ * h_), Color(0, 0, 0, 0)) {}
    Color at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }

    void paint(const CanvasDrawList& list) {
        for (const CanvasCommand& c : list.commands()) {
            // Clip commands and textured triangles are skipped, so text does not appear in the
            // grid and clipping has no effect on it.
            if (c.kind != CanvasCommand::Kind::Triangles || c.texture) continue;
            for (std::size_t i = 0; i + 2 < c.indices.size(); i += 3) {
                const CanvasVertex& a = c.vertices[c.indices[i]];
                const CanvasVertex& b = c.vertices[c.indices[i + 1]];
                const CanvasVertex& d = c.vertices[c.indices[i + 2]];
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const Vector2 p(x + 0.5f, y + 0.5f);
                        // Each cross product tells on which side of one edge the pixel centre
                        // lies. Mixed signs mean outside; all of one sign means inside, whichever
                        // way the triangle winds. A zero counts for neither sign, so a centre
                        // exactly on an edge is painted.
                        const float d1 = (b.position - a.position).cross(p - a.position);
                        const float d2 = (d.position - b.position).cross(p - b.position);
                        const float d3 = (a.position - d.position).cross(p - d.position);
                        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
                        if (neg && pos) continue;
                        // The first vertex's colour stands for the whole triangle, which suits
                        // flat fills but not gradients. Triangles with an alpha of 0.5 or less
                        // leave the pixel as it was.
                        if (a.color.a > 0.5f) px[static_cast<std::size_t>(y * w + x)] = a.color;
                    }
            }
        }
    }
};

const Color FILL = Color::hex("#F4F0E5");
const Color BORDER = Color::hex("#FF6B35");

}  // namespace

TEST(StyleBoxFlat, BordersFillAndRoundedCornersLandOnTheRightPixels) {
    StyleBoxFlat s;
    s.bg_color = FILL;
    s.border_color = BORDER;
    s.set_border_width(Side::Left, 1);
    s.set_border_width(Side::Top, 1);
    s.set_border_width(Side::Right, 1);
    // The bottom border is thicker than the others, so mixed-up sides would show.
    s.set_border_width(Side::Bottom, 4);
    s.set_corner_radius_all(8);
    CanvasDrawList list;
    s.draw(list, Rect2(2, 2, 40, 30));
    // The box covers columns 2 to 41 and rows 2 to 31; the grid leaves an empty margin around it
    // so that drawing outside the box can be seen.
    Raster r(46, 36);
    r.paint(list);
    EXPECT_EQ(r.at(20, 16), FILL) << "centre";
    EXPECT_EQ(r.at(20, 2), BORDER) << "top edge";
    EXPECT_EQ(r.at(2, 16), BORDER) << "left edge";
    // The box ends at 2 + 30 = 32, so a 4 px border fills rows 28 to 31 and row 27 is the last one
    // of the fill.
    for (int y = 28; y < 32; ++y) EXPECT_EQ(r.at(20, y), BORDER) << "4 px bottom border, row " << y;
    EXPECT_EQ(r.at(20, 27), FILL);
    // The corner arc is centred at (10, 10) with radius 8. The pixel's centre (2.5, 2.5) is about
    // 10.6 away, so it lies outside.
    EXPECT_EQ(r.at(2, 2).a, 0.0f) << "the rounded corner leaves the corner pixel empty";
    EXPECT_EQ(r.at(1, 16).a, 0.0f) << "nothing outside the rectangle";
    EXPECT_EQ(s.content_margin(Side::Bottom), 4.0f) << "margins default to the border widths";
}

TEST(StyleBoxFlat, AnExpandMarginDrawsAroundTheRectangleWithoutChangingItsMargins) {
    StyleBoxFlat ring;
    ring.draw_center = false;
    ring.border_color = BORDER;
    ring.set_border_width_all(2);
    // The drawn box grows from 4..24 to 2..26 on both axes. A 2 px border inside that fills
    // columns 2, 3, 24 and 25 and stops just short of the rectangle itself.
    ring.expand_margin = 2;
    CanvasDrawList list;
    ring.draw(list, Rect2(4, 4, 20, 20));
    Raster r(28, 28);
    r.paint(list);
    for (int x : {2, 3}) EXPECT_EQ(r.at(x, 14), BORDER) << "2 px ring left of the rectangle, column " << x;
    for (int x : {24, 25}) EXPECT_EQ(r.at(x, 14), BORDER) << "right of it, column " << x;
    EXPECT_EQ(r.at(14, 3), BORDER) << "above it";
    EXPECT_EQ(r.at(4, 14).a, 0.0f) << "the rectangle's own edge stays clear";
    EXPECT_EQ(r.at(1, 14).a, 0.0f);
    EXPECT_EQ(ring.content_margin(Side::Left), 2.0f) << "margins still follow the border";
    // The content is inset from the rectangle as given, not from the expanded one: 4 + 2 = 6, and
    // 20 - 2 * 2 = 16.
    EXPECT_EQ(ring.content_rect(Rect2(4, 4, 20, 20)), Rect2(6, 6, 16, 16));
}

TEST(StyleBoxFlat, RadiiShrinkToFitAndTheShadowFallsBelow) {
    StyleBoxFlat s;
    s.set_corner_radius_all(16);
    // Two radii of 16 need 32 px on a side that is 20 px high, so they are scaled by 20 / 32 to
    // 10.
    const auto r = s.fitted_radii({100, 20});
    for (float v : r) EXPECT_FLOAT_EQ(v, 10.0f);
    // The first two radii need 40 px of a 20 px width, so they are halved to 15 and 5. Scaling
    // them together, and not clamping each one, keeps their ratio of 3.
    s.corner_radius = {30, 10, 0, 0};
    const auto uneven = s.fitted_radii({20, 100});
    EXPECT_FLOAT_EQ(uneven[0] + uneven[1], 20.0f);
    EXPECT_FLOAT_EQ(uneven[0] / uneven[1], 3.0f);

    StyleBoxFlat shadowed;
    shadowed.bg_color = FILL;
    shadowed.shadow_color = Color(0.1f, 0.14f, 0.19f, 0.9f);
    shadowed.shadow_size = 3;
    // The box ends at row 23. Moved down by 3, the shadow reaches row 26 even before its size is
    // added, so row 25 shows the shadow alone.
    shadowed.shadow_offset = {0, 3};
    CanvasDrawList list;
    shadowed.draw(list, Rect2(4, 4, 20, 20));
    Raster px(30, 34);
    px.paint(list);
    EXPECT_EQ(px.at(14, 25), shadowed.shadow_color) << "below the box: the offset shadow";
    EXPECT_EQ(px.at(14, 2).a, 0.0f) << "above the box: nothing (offset down)";
    EXPECT_EQ(px.at(14, 14), FILL);
}

TEST(CanvasLayers, DrawListsComeInLayerOrderAndSkipHiddenLayers) {
    SceneTree tree;
    UiHarness ui(tree, {200, 100});
    // Fills a new layer with one colour and returns it so the test can change it later. The
    // full-rect fill gives each layer something to draw; a layer without any drawing gets no list.
    auto add_layer = [&](const std::string& name, int number, Color c) {
        auto* layer = tree.root()->emplace_child<CanvasLayer>(name, number);
        auto* rect = layer->emplace_child<ColorRect>("Fill", c);
        rect->set_anchors_preset(LayoutPreset::FullRect);
        return layer;
    };
    // Added in the order 120, 4, 60, so sorted lists cannot come from tree order.
    add_layer("Pause", 120, Color(1, 0, 0));
    add_layer("Hud", 4, Color(0, 1, 0));
    CanvasLayer* hidden = add_layer("Dialog", 60, Color(0, 0, 1));
    hidden->visible = false;
    auto* plain = tree.root()->emplace_child<ColorRect>("World", Color(1, 1, 1));  // default layer 0
    plain->set_anchors_preset(LayoutPreset::FullRect);
    ui.layout();
    const auto& lists = ui.ui().draw_lists();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].layer, 0);
    EXPECT_EQ(lists[1].layer, 4);
    EXPECT_EQ(lists[2].layer, 120);
    hidden->visible = true;
    ui.layout();
    ASSERT_EQ(ui.ui().draw_lists().size(), 4u);
    EXPECT_EQ(ui.ui().draw_lists()[2].layer, 60);

    // The layers found are kept between frames: a renumbered layer, a layer added or removed
    // and a screen moved onto a layer all show in the next frame's lists.
    const auto numbers = [&] {
        std::vector<int> out;
        for (const CanvasLayerDraw& d : ui.ui().draw_lists()) out.push_back(d.layer);
        return out;
    };
    hidden->layer = 2;
    ui.layout();
    EXPECT_EQ(numbers(), (std::vector<int>{0, 2, 4, 120}));
    CanvasLayer* late = add_layer("Toast", 90, Color(1, 1, 0));
    ui.layout();
    EXPECT_EQ(numbers(), (std::vector<int>{0, 2, 4, 90, 120}));
    // remove_child hands over ownership of the node. It has to be moved into the new parent, or
    // the control would be destroyed when the pointer goes out of scope.
    std::unique_ptr<Node> moved = tree.root()->remove_child(plain);
    late->add_child(std::move(moved));
    ui.layout();
    EXPECT_EQ(numbers(), (std::vector<int>{2, 4, 90, 120})) << "the default layer has nothing left to draw";
    // The returned owner is dropped here, which destroys the layer together with the control moved
    // onto it; neither pointer may be used after this.
    tree.root()->remove_child(late);
    ui.layout();
    EXPECT_EQ(numbers(), (std::vector<int>{2, 4, 120}));
}

TEST(ControlDrawing, ModulateMultipliesDownTheTreeAndClipWrapsTheChildren) {
    SceneTree tree;
    UiHarness ui(tree, {200, 100});
    auto* layer = tree.root()->emplace_child<CanvasLayer>("Hud", 4);
    layer->set_design_frame({100, 50});  // 2x into the 200 x 100 window
    auto* parent = layer->emplace_child<ColorRect>("Parent", Color(1, 1, 1, 1));
    // The offsets are left, top, right and bottom, so the box is 50 x 30 at (10, 10). Doubled by
    // the design frame it becomes the clip rectangle (20, 20, 100, 60).
    parent->set_offsets(10, 10, 60, 40);
    parent->modulate = Color(1, 1, 1, 0.5f);
    parent->self_modulate = Color(0, 1, 1, 1);
    parent->clip_contents = true;
    auto* child = parent->emplace_child<ColorRect>("Child", Color(1, 0.5f, 1, 1));
    // The offsets are relative to the parent: 10 + 5 = 15 in the design frame, which is 30 in the
    // window.
    child->set_offsets(5, 5, 25, 15);
    ui.layout();
    const CanvasDrawList& list = ui.ui().draw_lists().at(0).list;
    std::vector<const CanvasCommand*> kinds;
    for (const auto& c : list.commands()) kinds.push_back(&c);
    ASSERT_EQ(kinds.size(), 4u);  // parent fill, push clip, child fill, pop clip
    // White times modulate (1, 1, 1, 0.5) times self_modulate (0, 1, 1, 1). The child below takes
    // only the first factor, so its red stays 1 while its alpha is halved.
    EXPECT_EQ(kinds[0]->vertices[0].color, Color(0, 1, 1, 0.5f)) << "self_modulate only on the parent";
    EXPECT_EQ(kinds[1]->kind, CanvasCommand::Kind::PushClip);
    EXPECT_EQ(kinds[1]->clip, Rect2(20, 20, 100, 60)) << "clip in window pixels";
    EXPECT_EQ(kinds[0]->vertices[0].position, Vector2(20, 20)) << "the design frame scales positions";
    EXPECT_EQ(kinds[2]->vertices[0].color, Color(1, 0.5f, 1, 0.5f)) << "the child inherits modulate, not self_modulate";
    EXPECT_EQ(kinds[2]->vertices[0].position, Vector2(30, 30));
    EXPECT_EQ(kinds[3]->kind, CanvasCommand::Kind::PopClip);
}

// A focus style that fills its box (an opaque copy of the normal one with a coloured border)
// still leaves the focused button's label on top.
TEST(ControlDrawing, AFocusedButtonKeepsItsLabelAboveAnOpaqueFocusStyle) {
    SceneTree tree;
    UiHarness ui(tree, {200, 100});
    auto* b = tree.root()->emplace_child<Button>("Play", "JOUER");
    b->set_offsets(10, 10, 150, 60);
    b->focus_mode = FocusMode::All;
    const Color fill(0.9f, 0.4f, 0.1f, 1);
    auto normal = std::make_shared<StyleBoxFlat>();
    normal->bg_color = fill;
    // The focus box keeps the normal fill colour, so drawn after the text it would cover the
    // label, and the colour search below finds either box.
    auto focus = normal->duplicate_flat();
    focus->border_color = Color(1, 0.6f, 0, 1);
    focus->set_border_width_all(3);
    b->style_normal = normal;
    b->style_focus = focus;
    b->grab_focus();
    ui.layout();
    ASSERT_TRUE(b->has_focus());
    const auto& commands = ui.ui().draw_lists().at(0).list.commands();
    // commands.size() stands for no glyph found, since no index can reach it.
    std::size_t last_fill = 0, first_glyph = commands.size();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const CanvasCommand& c = commands[i];
        if (c.kind != CanvasCommand::Kind::Triangles) continue;
        // Textured triangles are taken for the label's glyphs. Untextured ones in the fill colour
        // are a style box, and the last of them is the one that matters.
        if (c.texture) first_glyph = std::min(first_glyph, i);
        else if (!c.vertices.empty() && c.vertices[0].color == fill) last_fill = i;
    }
    // Has to come before the order check: with no glyph found, first_glyph would be past the last
    // command and the next line would pass for nothing.
    ASSERT_LT(first_glyph, commands.size()) << "the label is drawn";
    EXPECT_GT(first_glyph, last_fill) << "the focus box is drawn under the text, not over it";
}
