// A window's UI keeps its last draw lists while nothing changes: each kind of change (a setter, a
// plain field, the tree's shape, a layer, the focus, input, the viewport) makes the next frame
// build them again and show the change; a look changed behind the marks' back is still shown
// within the rebuild period.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/ui_root.hpp"

using namespace velkstra;

namespace {

constexpr double FRAME = 1.0 / 60.0;

// What the draw lists put on screen, as numbers (positions, colours, clips, textures, layers).
std::vector<double> picture(const UiRoot& ui) {
    // Two pictures are equal only if each number matches in order. Textures go in by address, so
    // only their identity is compared, not their pixels.
    std::vector<double> out;
    for (const CanvasLayerDraw& layer : ui.draw_lists()) {
        out.push_back(layer.layer);
        for (const CanvasCommand& c : layer.list.commands()) {
            out.push_back(static_cast<double>(c.kind));
            out.push_back(static_cast<double>(reinterpret_cast<std::uintptr_t>(c.texture.get())));
            for (const CanvasVertex& v : c.vertices)
                for (float f : {v.position.x, v.position.y, v.uv.x, v.uv.y, v.color.r, v.color.g, v.color.b, v.color.a})
                    out.push_back(f);
            for (float f : {c.clip.position.x, c.clip.position.y, c.clip.size.x, c.clip.size.y}) out.push_back(f);
        }
    }
    return out;
}

// A control that draws a private colour nobody marks when it changes.
class Unmarked : public Control {
public:
    Unmarked() : Control("Unmarked") {}
    // A plain member: writing to it tells the UI nothing, unless queue_redraw is called as well.
    Color shade{0, 0, 1, 1};

protected:
    void draw() override { draw_rect(Rect2({}, size()), shade); }
};

struct HeldScreen : ::testing::Test {
    SceneTree tree;
    // Members are initialized in declaration order, so the tree has to stay above this reference,
    // which is taken from it.
    UiRoot& ui = tree.service<UiRoot>();
    Node* scene = nullptr;
    ColorRect* screen = nullptr;
    ColorRect* box = nullptr;
    ColorRect* under = nullptr;
    Label* label = nullptr;
    LineEdit* field = nullptr;
    CanvasLayer* layer = nullptr;
    Unmarked* unmarked = nullptr;

    void SetUp() override {
        ui.hold_unchanged = true;
        ui.set_viewport_size({400, 300});
        scene = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
        screen = scene->emplace_child<ColorRect>("Screen", Color(0.1f, 0.1f, 0.1f, 1));
        screen->set_anchors_preset(LayoutPreset::FullRect);
        // Holding depends on this flag: when the cover is off, each frame is built again, as the
        // last test shows.
        screen->covers_view = true;
        under = screen->emplace_child<ColorRect>("Under", Color(0, 1, 0, 1));
        under->set_offsets(10, 10, 60, 60);
        box = screen->emplace_child<ColorRect>("Box", Color(1, 0, 0, 1));
        // Overlaps Under between 30 and 60 on both axes and comes after it in the tree, so a
        // change of z index alters what is drawn.
        box->set_offsets(30, 30, 80, 80);
        label = screen->emplace_child<Label>("Label", "Un");
        label->set_offsets(100, 10, 200, 40);
        field = screen->emplace_child<LineEdit>("Field");
        field->set_offsets(100, 60, 300, 90);
        unmarked = screen->emplace_child<Unmarked>();
        unmarked->set_offsets(300, 200, 340, 240);
        layer = scene->emplace_child<CanvasLayer>("Top", 2);
        layer->emplace_child<ColorRect>("Badge", Color(1, 1, 0, 1))->set_offsets(0, 0, 20, 20);
    }

    // Frames until the screen is held (layout settles within a couple of frames).
    void settle() {
        bool held = false;
        // Allows up to four frames and stops at the first held one.
        for (int i = 0; i < 4 && !held; ++i) {
            tree.iteration(FRAME);
            held = ui.held();
        }
        tree.iteration(FRAME);
        // The extra frame above must be held as well, so one held frame by chance is not enough. A
        // failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(held && ui.held()) << "an unchanged screen keeps its draw lists";
    }
};

TEST_F(HeldScreen, EachKindOfChangeIsDrawnOnTheNextFrame) {
    struct Case {
        const char* what;
        std::function<void(HeldScreen&)> change;
        bool looks_different;  // false: the frame is built again, the picture may stay the same
    };
    const std::vector<Case> cases = {
        {"a text through its setter", [](HeldScreen& s) { s.label->set_text("Deux"); }, true},
        {"a colour field", [](HeldScreen& s) { s.box->color = Color(0, 0, 1, 1); }, true},
        {"a label colour field", [](HeldScreen& s) { s.label->font_color = Color(1, 0, 0, 1); }, true},
        {"modulate", [](HeldScreen& s) { s.box->modulate = Color(1, 1, 1, 0.5f); }, true},
        {"rotation", [](HeldScreen& s) { s.box->rotation = 0.3f; }, true},
        {"scale", [](HeldScreen& s) { s.box->scale = Vector2(2, 2); }, true},
        {"z index", [](HeldScreen& s) { s.box->z_index = -1; }, true},
        {"placement", [](HeldScreen& s) { s.box->set_offset(Side::Left, 0); }, true},
        {"visibility", [](HeldScreen& s) { s.box->hide(); }, true},
        {"a colour field of a control that was hidden when the tree last changed shape",
         [](HeldScreen& s) {
             // The control is hidden when the tree changes shape, then shown, with a settled
             // screen after each step. By the time the colour is written nothing else is pending,
             // so only that write can cause the rebuild.
             auto* late = s.screen->emplace_child<ColorRect>("Late", Color(1, 1, 1, 1));
             late->set_offsets(0, 200, 50, 250);
             late->hide();
             s.settle();
             late->show();
             s.settle();
             late->color = Color(0, 0, 1, 1);
         },
         true},
        {"a node added", [](HeldScreen& s) { s.screen->emplace_child<ColorRect>("New", Color(1, 1, 1, 1))->set_offsets(0, 200, 50, 250); }, true},
        {"a node removed", [](HeldScreen& s) { s.screen->remove_child(s.under); s.under = nullptr; }, true},
        {"a hidden layer", [](HeldScreen& s) { s.layer->visible = false; }, true},
        {"a layer renumbered", [](HeldScreen& s) { s.layer->layer = 5; }, true},
        {"the focus", [](HeldScreen& s) { s.field->grab_focus(); }, false},
        {"queue_redraw", [](HeldScreen& s) { s.unmarked->shade = Color(1, 0, 1, 1); s.unmarked->queue_redraw(); }, true},
        {"the viewport", [](HeldScreen& s) { s.ui.set_viewport_size({500, 300}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture already ran this once before the test body. Running it again replaces the
        // current scene, points the members at the new nodes and puts the viewport back to 400 x
        // 300.
        SetUp();  // a new screen for each change
        settle();
        const std::vector<double> before = picture(ui);
        c.change(*this);
        tree.iteration(FRAME);
        // Exactly one frame has run since the change, so a rebuild that came later would fail
        // here.
        EXPECT_FALSE(ui.held()) << "a change builds the frame again";
        if (c.looks_different) {
            EXPECT_NE(picture(ui), before) << "and the change is in it";
        }
        // The changed screen must come to rest again: one change may not keep the UI building each
        // frame from then on.
        settle();
    }
}

TEST_F(HeldScreen, TypedTextIsDrawn) {
    field->grab_focus();
    // Taking the focus causes a rebuild of its own. Settling first leaves the typed text as the
    // only reason for the next one.
    settle();
    const std::vector<double> before = picture(ui);
    InputEvent typed = InputEvent::text_input("abc");
    ui.gui_input(typed);
    tree.iteration(FRAME);
    EXPECT_FALSE(ui.held());
    EXPECT_EQ(field->text(), "abc");
    EXPECT_NE(picture(ui), before);
}

TEST_F(HeldScreen, AnUnmarkedChangeIsDrawnWithinTheRebuildPeriod) {
    settle();
    const std::vector<double> before = picture(ui);
    // No queue_redraw here, unlike the case in the table, so only the periodic rebuild can bring
    // the new colour up.
    unmarked->shade = Color(1, 0, 1, 1);
    bool shown = false;
    // Runs for the rebuild period plus two frames of slack and stops as soon as the picture
    // differs.
    for (double t = 0; t <= UiRoot::REBUILD_SECONDS + 2 * FRAME && !shown; t += FRAME) {
        tree.iteration(FRAME);
        shown = picture(ui) != before;
    }
    EXPECT_TRUE(shown);
}

TEST_F(HeldScreen, WithoutAFullCoverEveryFrameIsBuilt) {
    screen->covers_view = false;
    // Four frames are as many as settle() allows for a covered screen to become held, so layout
    // still settling does not explain the rebuilds.
    for (int i = 0; i < 4; ++i) {
        tree.iteration(FRAME);
        EXPECT_FALSE(ui.held()) << "the 3D view behind may move";
    }
}

}  // namespace
