/*
 * Checks where containers, anchors, design frames and scroll areas put their children, using boxes
 * whose minimum size the test fixes. A test usually builds a Screen, adds containers and boxes,
 * sets their fields, runs a layout and compares rectangles with numbers worked out by hand. Sizes
 * flow up the tree as combined minimums, and rectangles flow down from the screen size. Spacings
 * not set by a test are the containers' default of 4 px, which many expected values include.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/ui_harness.hpp"

using namespace velkstra;

namespace {

// A fixed-size box: the minimum size is what the test says it is.
Control* box(Node* parent, const std::string& name, Vector2 min, int hflags = size_flags::Fill, int vflags = size_flags::Fill,
             float ratio = 1.0f) {
    // With the default flags a box fills the cell it is given but claims no share of spare space;
    // for that a test has to pass ExpandFill.
    auto* c = parent->emplace_child<Control>(name);
    c->set_custom_minimum_size(min);
    c->size_flags_horizontal = hflags;
    c->size_flags_vertical = vflags;
    c->size_flags_stretch_ratio = ratio;
    return c;
}

// A tree whose current scene is a single Control stretched over a 400x300 screen. Tests hang their
// containers under root, and a call to ui.resize changes the space that root hands down.
struct Screen {
    SceneTree tree;
    UiHarness ui{tree, {400, 300}};
    Control* root = nullptr;
    Screen() {
        // The path "." asks the new scene for itself as a Control. If that yields nothing, the
        // next line takes the tree's current scene instead, since every test relies on root.
        root = tree.set_current_scene_now(std::make_unique<Control>("Screen"))->get_node_as<Control>(".");
        if (!root) root = dynamic_cast<Control*>(tree.current_scene());
        root->set_anchors_preset(LayoutPreset::FullRect);
    }
};

}  // namespace

TEST(BoxLayout, SharesExtraSpaceByStretchRatioAndRespectsMinimums) {
    struct Case {
        const char* what;
        float width;
        std::vector<float> mins;
        std::vector<int> flags;
        std::vector<float> ratios;
        std::vector<float> expected_x;
        std::vector<float> expected_w;
    };
    const int F = size_flags::Fill, E = size_flags::ExpandFill;
    // The 4 px gap comes off first. At 300 wide the lone expander gets 300 - 50 - 4 = 246; at 404
    // the ratio 3:1 splits 400 into 300 and 100. In the fifth case an even split would give 150
    // each, but the first child needs 200, so it keeps that and the other gets the remaining 100.
    // In the last one 80 + 4 + 80 = 164 exceeds 100 and the row simply overflows.
    const std::vector<Case> cases = {
        {"no expander: packed at the start", 300, {50, 60}, {F, F}, {1, 1}, {0, 54}, {50, 60}},
        {"one expander takes the rest", 300, {50, 60}, {F, E}, {1, 1}, {0, 54}, {50, 246}},
        {"equal ratios split evenly", 304, {0, 0}, {E, E}, {1, 1}, {0, 154}, {150, 150}},
        {"ratio 3:1", 404, {0, 0}, {E, E}, {3, 1}, {0, 304}, {300, 100}},
        {"an expander below its minimum keeps it, the other gets the rest", 304, {200, 0}, {E, E}, {1, 1}, {0, 204}, {200, 100}},
        {"too narrow: everyone at minimum, overflowing", 100, {80, 80}, {E, E}, {1, 1}, {0, 84}, {80, 80}},
    };
    for (const Case& c : cases) {
        Screen s;
        // The screen takes the case's width first, and the full-rect row then gets exactly that
        // much to share out.
        s.ui.resize({c.width, 100});
        auto* row = s.root->emplace_child<HBoxContainer>("Row");
        row->set_anchors_preset(LayoutPreset::FullRect);
        std::vector<Control*> kids;
        for (std::size_t i = 0; i < c.mins.size(); ++i)
            kids.push_back(box(row, "k" + std::to_string(i), {c.mins[i], 10}, c.flags[i], size_flags::Fill, c.ratios[i]));
        s.ui.layout();
        for (std::size_t i = 0; i < kids.size(); ++i) {
            EXPECT_FLOAT_EQ(kids[i]->position().x, c.expected_x[i]) << c.what << " child " << i;
            EXPECT_FLOAT_EQ(kids[i]->size().x, c.expected_w[i]) << c.what << " child " << i;
            // The boxes ask for a height of 10 but have the Fill flag, so they are stretched to
            // the row's 100.
            EXPECT_FLOAT_EQ(kids[i]->size().y, 100) << c.what << " fills the cross axis";
        }
    }
}

TEST(BoxLayout, MinimumSizeSumsChildrenAndSkipsHiddenOnes) {
    Screen s;
    auto* col = s.root->emplace_child<VBoxContainer>("Col");
    col->separation = 10;
    box(col, "a", {30, 20});
    Control* b = box(col, "b", {50, 40});
    box(col, "c", {10, 5});
    // Across the column the widest child counts, here 50; along it the heights add up, with one
    // gap between each pair.
    EXPECT_EQ(col->get_combined_minimum_size(), Vector2(50, 20 + 40 + 5 + 2 * 10));
    b->hide();
    // The hidden child takes its gap with it: two children are left and so one gap of 10, and the
    // width falls back to 30.
    EXPECT_EQ(col->get_combined_minimum_size(), Vector2(30, 20 + 5 + 10));
    // Nested: a margin around the column adds to its minimum.
    auto* margin = s.root->emplace_child<MarginContainer>("M");
    margin->set_margin_all(8);
    box(margin, "inner", {100, 30});
    // The margin of 8 counts on both sides, so each dimension grows by 16.
    EXPECT_EQ(margin->get_combined_minimum_size(), Vector2(116, 46));
}

// A control that counts how often its minimum size is measured.
class Measured : public Control {
public:
    explicit Measured(std::string name, Vector2 size) : Control(std::move(name)), size_(size) {}
    Vector2 get_minimum_size() const override {
        // Counting inside the measuring call reveals whether a layout reused a stored size or
        // asked again. The counter is mutable because measuring is const.
        ++measures;
        return size_;
    }
    // The new size has to be announced with update_minimum_size, or the sizes stored by the
    // ancestors would stay in use.
    void resize_content(Vector2 size) {
        size_ = size;
        update_minimum_size();
    }
    mutable int measures = 0;

private:
    Vector2 size_;
};

// A change re-measures its control and the ancestors only: the HUD's texts change every frame,
// and every other screen's sizes stay as they were measured.
TEST(MinimumSize, AChangeReMeasuresItsControlAndItsAncestorsOnly) {
    Screen s;
    auto* col = s.root->emplace_child<VBoxContainer>("Col");
    col->set_anchors_preset(LayoutPreset::FullRect);
    auto* row = col->emplace_child<HBoxContainer>("Row");
    auto* changing = row->emplace_child<Measured>("Changing", Vector2(30, 20));
    auto* beside = row->emplace_child<Measured>("Beside", Vector2(40, 10));
    auto* other = col->emplace_child<Measured>("Other", Vector2(10, 10));
    s.ui.layout();
    // The counts are taken after the first layout, because how often that one measures does not
    // matter; what matters is that the second adds nothing.
    const int beside_before = beside->measures, other_before = other->measures;
    changing->resize_content({30, 50});
    s.ui.layout();
    EXPECT_EQ(beside->measures, beside_before) << "a sibling keeps its size";
    EXPECT_EQ(other->measures, other_before) << "another branch keeps its size";
    EXPECT_EQ(row->get_combined_minimum_size(), Vector2(30 + 4 + 40, 50));
    // The row is now 74 wide and 50 high. The column takes the wider of 74 and 10, and stacks 50,
    // a gap of 4 and the other box's 10.
    EXPECT_EQ(col->get_combined_minimum_size(), Vector2(74, 50 + 4 + 10));
    EXPECT_EQ(other->global_rect().position.y, 54) << "the column placed the row's new height";

    // A child joining, leaving or hiding re-measures the containers above it.
    auto* late = row->emplace_child<Measured>("Late", Vector2(6, 70));
    s.ui.layout();
    EXPECT_EQ(col->get_combined_minimum_size(), Vector2(74 + 4 + 6, 70 + 4 + 10));
    late->hide();
    // No layout runs between hiding and asking: the minimum is brought up to date on request.
    EXPECT_EQ(col->get_combined_minimum_size(), Vector2(74, 64));
    row->remove_child(late);
    // The custom minimum and the measured size combine per axis by taking the larger. The width
    // stays at the measured 40 while the height rises from 10 to 90.
    beside->set_custom_minimum_size({0, 90});
    EXPECT_EQ(col->get_combined_minimum_size(), Vector2(74, 90 + 4 + 10));
}

// Plain fields set without telling (a spacing, a column count) still reach every container
// above by the next layout; so does a child anchored elsewhere inside a content-measuring parent.
TEST(MinimumSize, FieldsSetWithoutTellingReachTheAncestorsByTheNextLayout) {
    Screen s;
    auto* col = s.root->emplace_child<VBoxContainer>("Col");
    auto* grid = col->emplace_child<GridContainer>("Grid");
    grid->columns = 2;
    for (int i = 0; i < 4; ++i) box(grid, "cell" + std::to_string(i), {20, 10});
    s.ui.layout();
    // Two columns of 20 and two rows of 10, each with one gap of 4.
    EXPECT_EQ(col->get_combined_minimum_size(), Vector2(44, 24));
    struct Case {
        const char* what;
        std::function<void()> change;
        Vector2 expected;
    };
    // The cases build on one another, so their order matters. One column gives 4 * 10 + 3 * 4 = 52
    // high, dropping the vertical gap leaves 40, and going back to two columns keeps that zero
    // gap, hence 20 and not 24.
    const std::vector<Case> cases = {
        {"columns", [&] { grid->columns = 1; }, Vector2(20, 4 * 10 + 3 * 4)},
        {"separation", [&] { grid->v_separation = 0; }, Vector2(20, 40)},
        {"back to two columns", [&] { grid->columns = 2; }, Vector2(44, 20)},
    };
    for (const Case& c : cases) {
        c.change();
        // Assigning a plain field notifies nobody, so this layout is what has to notice the
        // change.
        s.ui.layout();
        EXPECT_EQ(col->get_combined_minimum_size(), c.expected) << c.what;
        // The column is not stretched by anchors, so its size follows its minimum, downwards as
        // well as upwards.
        EXPECT_EQ(col->size(), c.expected) << c.what;
    }

    auto* holder = s.root->emplace_child<Control>("Holder");
    class Tall : public Control {
    public:
        using Control::Control;
        // As tall as its children reach from the top.
        Vector2 get_minimum_size() const override {
            float h = 0;
            // Children that are not Controls have no offsets or minimum size, so the cast skips
            // them.
            for (const auto& child : children())
                if (auto* c = dynamic_cast<Control*>(child.get())) h = std::max(h, c->offset(Side::Top) + c->get_combined_minimum_size().y);
            return {0, h};
        }
    };
    auto* tall = holder->emplace_child<Tall>("Tall");
    Control* inner = box(tall, "inner", {10, 30});
    EXPECT_EQ(tall->get_combined_minimum_size().y, 30);
    inner->set_offset(Side::Top, 50);
    // The child's own minimum is still 30, but its top now lies at 50. Moving it has to discard
    // the parent's stored size, even though no layout runs in between.
    EXPECT_EQ(tall->get_combined_minimum_size().y, 80) << "a moved child re-measures its parent";
}

// A hidden subtree is not laid out (the menus behind a round would be measured every frame);
// shown again, it is placed by the next layout, at its anchors, with its children.
TEST(Layout, AHiddenSubtreeIsPlacedOnceShown) {
    Screen s;
    auto* page = s.root->emplace_child<Control>("Page");
    page->set_anchors_preset(LayoutPreset::FullRect);
    auto* col = page->emplace_child<VBoxContainer>("Col");
    col->set_anchors_preset(LayoutPreset::FullRect);
    Control* a = box(col, "a", {30, 20});
    // Hidden before the first layout, so the page has never had a size, which is why it reads 0x0
    // below.
    page->hide();
    s.ui.layout();
    EXPECT_EQ(page->size(), Vector2(0, 0)) << "hidden: not laid out";
    page->show();
    s.ui.layout();
    EXPECT_EQ(page->size(), Vector2(400, 300));
    // The box fills the column's 400 px width and keeps its minimum height of 20. The full
    // rectangle also shows that the layout reached down to the grandchild.
    EXPECT_EQ(a->global_rect(), Rect2(0, 0, 400, 20));
    // Hidden after it was placed: it keeps its place, and a resize reaches it once it shows.
    page->hide();
    s.ui.resize({200, 100});
    s.ui.layout();
    // The screen is now 200x100, but the hidden page still has the size from its last layout.
    EXPECT_EQ(page->size(), Vector2(400, 300));
    page->show();
    s.ui.layout();
    EXPECT_EQ(a->global_rect(), Rect2(0, 0, 200, 20));
}

TEST(BoxLayout, ShrinkFlagsPlaceTheChildInItsCell) {
    struct Case {
        int vflags;
        float expected_y;
        float expected_h;
    };
    // A 20 px child in a 100 px cell leaves 80 px free. Fill uses it up, and the shrink flags keep
    // the height at 20 and put all, half or none of the free space below the child.
    const std::vector<Case> cases = {{size_flags::Fill, 0, 100}, {size_flags::ShrinkBegin, 0, 20}, {size_flags::ShrinkCenter, 40, 20},
                                     {size_flags::ShrinkEnd, 80, 20}};
    for (const Case& c : cases) {
        Screen s;
        s.ui.resize({200, 100});
        auto* row = s.root->emplace_child<HBoxContainer>("Row");
        row->set_anchors_preset(LayoutPreset::FullRect);
        Control* k = box(row, "k", {10, 20}, size_flags::Fill, c.vflags);
        s.ui.layout();
        EXPECT_FLOAT_EQ(k->position().y, c.expected_y) << c.vflags;
        EXPECT_FLOAT_EQ(k->size().y, c.expected_h) << c.vflags;
    }
}

TEST(GridLayout, ColumnsTakeTheirWidestChildAndExpandingColumnsShareTheRest) {
    Screen s;
    s.ui.resize({300, 200});
    auto* grid = s.root->emplace_child<GridContainer>("Grid");
    grid->set_anchors_preset(LayoutPreset::FullRect);
    grid->columns = 2;
    grid->h_separation = 10;
    grid->v_separation = 5;
    // Five boxes in two columns make three rows, filled from left to right: a b, c d, e.
    Control* a = box(grid, "a", {40, 20});
    // One expanding child is enough to make its whole column expand; the box below it has no such
    // flag.
    Control* b = box(grid, "b", {30, 25}, size_flags::ExpandFill);
    Control* c = box(grid, "c", {60, 10});
    box(grid, "d", {20, 10});
    Control* e = box(grid, "e", {10, 10});  // third row, first column only
    // The column widths are those of the widest members, 60 and 30, and the row heights those of
    // the tallest, 25, 10 and 10.
    EXPECT_EQ(grid->get_combined_minimum_size(), Vector2(60 + 10 + 30, 25 + 10 + 10 + 2 * 5));
    s.ui.layout();
    EXPECT_EQ(a->rect(), Rect2(0, 0, 60, 25));
    // The second column gets everything left beside the first: 300 - 60 - 10 = 230. The rows do
    // not expand, so the spare height of the screen stays empty.
    EXPECT_EQ(b->rect(), Rect2(70, 0, 230, 25));
    EXPECT_EQ(c->rect(), Rect2(0, 30, 60, 10));
    // The row tops add up as 25 + 5 + 10 + 5 = 45. This box asks for a width of 10 but fills its
    // 60 px column.
    EXPECT_EQ(e->rect(), Rect2(0, 45, 60, 10));
}

TEST(FlowLayout, WrapsWhenTheNextChildDoesNotFit) {
    Screen s;
    s.ui.resize({100, 200});
    auto* flow = s.root->emplace_child<FlowContainer>("Flow");
    flow->set_anchors_preset(LayoutPreset::FullRect);
    flow->h_separation = 4;
    flow->v_separation = 6;
    std::vector<Control*> k;
    for (int i = 0; i < 5; ++i) k.push_back(box(flow, "k" + std::to_string(i), {30, 20}, size_flags::Fill, size_flags::Fill));
    s.ui.layout();
    EXPECT_EQ(flow->line_count(), 2);  // 30+4+30+4+30 = 98 fits, the fourth wraps
    EXPECT_EQ(k[2]->rect(), Rect2(68, 0, 30, 20));
    // The second line starts one line height and one vertical gap down, at 20 + 6 = 26.
    EXPECT_EQ(k[3]->rect(), Rect2(0, 26, 30, 20));
    // As tall as its lines at this width, as wide as its widest child.
    EXPECT_EQ(flow->get_combined_minimum_size(), Vector2(30, 46));
}

TEST(FlowLayout, AWrappedFlowInAColumnPushesTheNextChildBelowItsLines) {
    Screen s;
    s.ui.resize({100, 300});
    auto* col = s.root->emplace_child<VBoxContainer>("Col");
    // Anchored along the top, the column takes its width from the screen and its height from its
    // content, so its size shows how high the wrapped flow came out.
    col->set_anchors_preset(LayoutPreset::TopWide);
    col->separation = 0;
    auto* flow = col->emplace_child<FlowContainer>("Flow");
    flow->h_separation = 4;
    flow->v_separation = 6;
    for (int i = 0; i < 7; ++i) box(flow, "k" + std::to_string(i), {30, 20});
    Control* below = box(col, "below", {10, 10});
    s.ui.layout();
    EXPECT_EQ(flow->line_count(), 3);
    EXPECT_EQ(flow->rect(), Rect2(0, 0, 100, 72));  // 3 lines of 20 and 2 gaps of 6
    EXPECT_EQ(below->position(), Vector2(0, 72));
    // The flow's 72 plus the 10 px box below it, with no gap between them.
    EXPECT_EQ(col->size(), Vector2(100, 82));
    // Widening lets it unwrap, and the column closes up the next layout.
    s.ui.resize({200, 300});
    s.ui.layout();
    // At 200 wide six boxes fit exactly, 6 * 30 + 5 * 4 = 200, and the seventh goes to a second
    // line. The flow is then 20 + 6 + 20 = 46 high.
    EXPECT_EQ(flow->line_count(), 2);
    EXPECT_EQ(below->position(), Vector2(0, 46));
}

TEST(CenterAndPanelLayout, CenterKeepsMinimumAndPanelInsetsByContentMargins) {
    Screen s;
    s.ui.resize({200, 100});
    auto* center = s.root->emplace_child<CenterContainer>("C");
    center->set_anchors_preset(LayoutPreset::FullRect);
    Control* k = box(center, "k", {50, 21});
    auto* panel = s.root->emplace_child<PanelContainer>("P");
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_content_margin(Side::Left, 16);
    style->set_content_margin(Side::Right, 16);
    style->set_content_margin(Side::Top, 10);
    style->set_content_margin(Side::Bottom, 10);
    panel->set_style(style);
    Control* inner = box(panel, "inner", {40, 20});
    s.ui.layout();
    // Half of the spare width is 75. Half of the spare height would be 39.5, and the position is
    // rounded down to a whole pixel.
    EXPECT_EQ(k->rect(), Rect2(75, 39, 50, 21));
    // The child's 40x20 plus 16 on the left and right and 10 above and below. Nothing stretches
    // the panel, so it stays at that minimum.
    EXPECT_EQ(panel->size(), Vector2(72, 40));
    EXPECT_EQ(inner->rect(), Rect2(16, 10, 40, 20));
}

TEST(Anchors, FollowTheParentOnResize) {
    struct Case {
        const char* what;
        LayoutPreset preset;
        float margin;
        Rect2 at_400x300;
        Rect2 at_800x600;
    };
    // The margin is kept to the edges the preset anchors to. Bottom right at 400x300 gives x = 400
    // - 20 - 50 = 330 and y = 300 - 20 - 40 = 240, and the centre preset gives (400 - 50) / 2 =
    // 175. On the larger screen the 50x40 boxes move without growing.
    const std::vector<Case> cases = {
        {"full rect with margin", LayoutPreset::FullRect, 10, Rect2(10, 10, 380, 280), Rect2(10, 10, 780, 580)},
        {"bottom right corner", LayoutPreset::BottomRight, 20, Rect2(330, 240, 50, 40), Rect2(730, 540, 50, 40)},
        {"centre", LayoutPreset::Center, 0, Rect2(175, 130, 50, 40), Rect2(375, 280, 50, 40)},
        {"top wide", LayoutPreset::TopWide, 5, Rect2(5, 5, 390, 40), Rect2(5, 5, 790, 40)},
    };
    for (const Case& c : cases) {
        Screen s;
        Control* k = s.root->emplace_child<Control>("k");
        k->set_custom_minimum_size({50, 40});
        // The minimum size is set before the preset is applied, and it supplies the 50x40 seen in
        // the corner and centre cases.
        k->set_anchors_and_offsets_preset(c.preset, c.margin);
        // No layout is called here: the resize alone has to bring the rectangle up to date.
        s.ui.resize({400, 300});
        EXPECT_EQ(k->rect(), c.at_400x300) << c.what;
        s.ui.resize({800, 600});
        EXPECT_EQ(k->rect(), c.at_800x600) << c.what;
    }
}

TEST(Anchors, AControlNeverShrinksBelowItsMinimumAndGrowsInItsGrowDirection) {
    Screen s;
    s.ui.resize({100, 100});
    Control* k = s.root->emplace_child<Control>("k");
    k->set_anchors(1, 0, 1, 0);
    // Both side anchors sit on the parent's right edge at 100, so the offsets ask for 70..90.
    k->set_offsets(-30, 0, -10, 10);  // 20 wide, asks for 50
    k->set_custom_minimum_size({50, 10});
    k->grow_horizontal = GrowDirection::Begin;
    s.ui.layout();
    // Growing towards the beginning keeps the right edge at 90 and moves the left one to 40.
    EXPECT_EQ(k->rect(), Rect2(40, 0, 50, 10));
    k->grow_horizontal = GrowDirection::Both;
    s.ui.layout();
    // Growing both ways keeps the centre at 80, giving 55..105. The result may stick out of the
    // 100 px parent; it is not pushed back in.
    EXPECT_EQ(k->rect(), Rect2(55, 0, 50, 10));
}

TEST(DesignFrame, LetterboxCentresTheDesignAndExpandWidensIt) {
    SceneTree tree;
    UiHarness ui(tree, {1920, 1200});
    auto* layer = tree.root()->emplace_child<CanvasLayer>("Hud", 10);
    layer->set_design_frame({1280, 720}, DesignFitMode::Letterbox);
    auto* full = layer->emplace_child<Control>("Full");
    full->set_anchors_preset(LayoutPreset::FullRect);
    ui.layout();
    // Size is in design units and stays at the design's own 1280x720, while global_rect is in
    // screen pixels and carries the scale.
    EXPECT_EQ(full->size(), Vector2(1280, 720));
    EXPECT_EQ(full->global_rect(), Rect2(0, 60, 1920, 1080));  // 1.5x, bars top and bottom
    layer->set_design_frame({1280, 720}, DesignFitMode::Expand);
    ui.layout();
    // The scale is the smaller of 1920 / 1280 = 1.5 and 1200 / 720 = 1.67. Where letterboxing
    // leaves bars, expanding gives the spare height to the design: 1200 / 1.5 = 800 units.
    EXPECT_EQ(full->size(), Vector2(1280, 800));
    EXPECT_EQ(full->global_rect(), Rect2(0, 0, 1920, 1200));
}

TEST(ScrollLayout, ContentFillsDisabledAxesAndOffsetsStayInRange) {
    Screen s;
    s.ui.resize({200, 100});
    auto* scroll = s.root->emplace_child<ScrollContainer>("S");
    scroll->set_anchors_preset(LayoutPreset::FullRect);
    scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    Control* content = box(scroll, "content", {50, 350});
    s.ui.layout();
    // The content leaves the bar's strip free along the right edge.
    const float strip = scroll->strip_width();
    ASSERT_GT(strip, 0.0f);
    EXPECT_EQ(content->size(), Vector2(200 - strip, 350));
    // The range is the content length less the page: 350 - 100.
    EXPECT_FLOAT_EQ(scroll->max_scroll(1), 250);
    EXPECT_TRUE(scroll->overflow(1));
    EXPECT_FALSE(scroll->overflow(0));
    scroll->set_scroll_vertical(1000);
    // Offsets outside the range are clamped at both ends instead of being refused, and the content
    // moves by the negative offset.
    EXPECT_EQ(scroll->scroll_vertical(), 250);
    EXPECT_EQ(content->position(), Vector2(0, -250));
    scroll->set_scroll_vertical(-5);
    EXPECT_EQ(scroll->scroll_vertical(), 0);
    // The minimum size asks for nothing along a scrolling axis.
    EXPECT_EQ(scroll->get_combined_minimum_size(), Vector2(50, 0));
    // Shrinking the content pulls the offset back into the new range.
    scroll->set_scroll_vertical(250);
    content->set_custom_minimum_size({50, 150});
    s.ui.layout();
    // The content is now 150 high on a 100 px page, so 250 is no longer a valid offset and the
    // layout clamps it to 50.
    EXPECT_EQ(scroll->scroll_vertical(), 50);
}

// While a bar shows, the content ends before the strip it is drawn in, so neither the bar nor
// the arrows at its ends cover a right-aligned value; a page that fits, or a bar never drawn,
// keeps the whole width.
TEST(ScrollLayout, AShownBarKeepsItsStripFreeOfTheContent) {
    using M = ScrollContainer::ScrollMode;
    struct Case {
        const char* what;
        M horizontal, vertical;
        float thickness;
        Vector2 content_min;
        bool vertical_bar, horizontal_bar;
    };
    const std::vector<Case> cases = {
        {"a tall list", M::Disabled, M::Auto, 6, {50, 350}, true, false},
        {"a list that fits", M::Disabled, M::Auto, 6, {50, 80}, false, false},
        {"a bar never shown", M::Disabled, M::NeverShow, 6, {50, 350}, false, false},
        {"a bar of no thickness", M::Disabled, M::Auto, 0, {50, 350}, false, false},
        {"a bar always shown", M::Disabled, M::AlwaysShow, 6, {50, 80}, true, false},
        {"a wide strip of cards", M::Auto, M::Disabled, 6, {500, 60}, false, true},
        // Exactly as tall as the page: the horizontal bar's strip makes it overflow too.
        {"wide and as tall as the page", M::Auto, M::Auto, 6, {500, 100}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.ui.resize({200, 100});
        auto* scroll = s.root->emplace_child<ScrollContainer>("S");
        scroll->set_anchors_preset(LayoutPreset::FullRect);
        scroll->horizontal_scroll_mode = c.horizontal;
        scroll->vertical_scroll_mode = c.vertical;
        scroll->bar_thickness = c.thickness;
        auto* content = scroll->emplace_child<VBoxContainer>("Content");
        // Expanding makes the content as wide as the page, which gives the right-aligned value an
        // edge to be measured against.
        content->size_flags_horizontal = size_flags::ExpandFill;
        content->set_custom_minimum_size(c.content_min);
        Control* value = box(content, "Value", {40, 20}, size_flags::ShrinkEnd);
        s.ui.layout();
        // The checks read the result of a second layout, so they hold even where the choice of
        // visible bars takes two passes to settle.
        s.ui.layout();
        const float strip = scroll->strip_width();
        const bool shown_v = c.vertical_bar && c.thickness > 0, shown_h = c.horizontal_bar && c.thickness > 0;
        // Each visible bar takes its strip from the other dimension: a vertical bar narrows the
        // page and a horizontal one makes it lower.
        EXPECT_EQ(scroll->page_size(), Vector2(200 - (shown_v ? strip : 0), 100 - (shown_h ? strip : 0)));
        if (c.horizontal == M::Disabled) {
            EXPECT_FLOAT_EQ(content->size().x, scroll->page_size().x);
            // A right-aligned value ends where the page does.
            EXPECT_FLOAT_EQ(value->global_rect().end().x, scroll->global_rect().position.x + scroll->page_size().x);
        }
        if (c.vertical == M::Disabled) {
            EXPECT_FLOAT_EQ(content->size().y, scroll->page_size().y);
        }
        // Scrolled to the middle, both arrows and the bar show; none reaches the content.
        scroll->set_scroll_offset({scroll->max_scroll(0) / 2, scroll->max_scroll(1) / 2});
        // The page as seen from the scroll container's own corner, the same space in which the bar
        // and arrow rectangles are given.
        const Rect2 inside(Vector2(), scroll->page_size());
        for (int axis = 0; axis < 2; ++axis) {
            if (!scroll->bar_visible(axis) || c.thickness <= 0) continue;
            // An arrow that is not shown has no area and is skipped.
            for (const Rect2& r : {scroll->bar_rect(axis), scroll->hint_rect(axis, false), scroll->hint_rect(axis, true)})
                if (r.has_area()) {
                    EXPECT_FALSE(r.intersects(inside)) << "axis " << axis << " at " << r.position.x << "," << r.position.y;
                }
        }
    }
}

TEST(ScrollLayout, FollowFocusScrollsAFocusedRowIntoViewAndLeavesVisibleOnesAlone) {
    Screen s;
    s.ui.resize({200, 100});
    auto* scroll = s.root->emplace_child<ScrollContainer>("S");
    scroll->set_anchors_preset(LayoutPreset::FullRect);
    scroll->follow_focus = true;
    auto* list = scroll->emplace_child<VBoxContainer>("List");
    list->separation = 0;
    list->size_flags_horizontal = size_flags::ExpandFill;
    std::vector<Control*> rows;
    for (int i = 0; i < 10; ++i) {
        Control* row = box(list, "row" + std::to_string(i), {50, 40});
        row->focus_mode = FocusMode::All;
        rows.push_back(row);
    }
    s.ui.layout();
    // Ten rows of 40 make 400 on a 100 px page.
    ASSERT_FLOAT_EQ(scroll->max_scroll(1), 300);
    rows[1]->grab_focus();
    EXPECT_EQ(scroll->scroll_vertical(), 0) << "a row already on the page does not scroll";
    rows[5]->grab_focus();  // rows 200..240: its bottom edge comes to the page's bottom
    // The list scrolls just far enough: the row ends at 240, and 240 - 100 = 140.
    EXPECT_EQ(scroll->scroll_vertical(), 140);
    rows[2]->grab_focus();  // rows 80..120, above the page: its top edge comes to the top
    // The page showed 140..240, so a row above it is brought in by its top edge, at 80.
    EXPECT_EQ(scroll->scroll_vertical(), 80);
    scroll->follow_focus = false;
    rows[9]->grab_focus();
    // The last row spans 360..400 and would need an offset of 300; with the flag off the focus
    // moves and the page stays.
    EXPECT_EQ(scroll->scroll_vertical(), 80);
}

TEST(TextureRectLayout, StretchModesPlaceAndCropTheTexture) {
    // A 40x20 texture in a 100x100 rectangle.
    auto texture = std::make_shared<Texture2D>(Image(40, 20));
    struct Case {
        const char* what;
        TextureRect::Stretch mode;
        Rect2 dest, source;
    };
    using S = TextureRect::Stretch;
    // Fitting uses the smaller scale, 100 / 40 = 2.5, giving 100x50 with 50 px to spare, or 25
    // above when centred. Covering uses the larger, 100 / 20 = 5, at which only 100 / 5 = 20 of
    // the 40 texture columns fit, so 10 are cropped on either side. The source rectangle is in
    // texture pixels, the destination in the control's.
    const std::vector<Case> cases = {
        {"scale fills, distorting", S::Scale, Rect2(0, 0, 100, 100), Rect2(0, 0, 40, 20)},
        {"keep: natural size at the corner", S::Keep, Rect2(0, 0, 40, 20), Rect2(0, 0, 40, 20)},
        {"keep centred", S::KeepCentered, Rect2(30, 40, 40, 20), Rect2(0, 0, 40, 20)},
        {"keep aspect fits the width at the top", S::KeepAspect, Rect2(0, 0, 100, 50), Rect2(0, 0, 40, 20)},
        {"keep aspect centred", S::KeepAspectCentered, Rect2(0, 25, 100, 50), Rect2(0, 0, 40, 20)},
        {"covered crops the sides", S::KeepAspectCovered, Rect2(0, 0, 100, 100), Rect2(10, 0, 20, 20)},
    };
    for (const Case& c : cases) {
        TextureRect rect;
        rect.set_texture(texture);
        rect.stretch_mode = c.mode;
        // These controls are in no tree and no layout runs, so the size is set directly.
        rect.set_size({100, 100});
        Rect2 dest, source;
        rect.draw_geometry(dest, source);
        EXPECT_EQ(dest, c.dest) << c.what;
        EXPECT_EQ(source, c.source) << c.what;
    }
    TextureRect rect;
    rect.set_texture(texture);
    EXPECT_EQ(rect.get_combined_minimum_size(), Vector2(40, 20));
    rect.ignore_texture_size = true;
    // The flag is a plain field and no layout follows, so the stored minimum has to be discarded
    // by hand before it is read again.
    rect.update_minimum_size();
    EXPECT_EQ(rect.get_combined_minimum_size(), Vector2(0, 0));
}
