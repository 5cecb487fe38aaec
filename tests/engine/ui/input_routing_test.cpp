/*
 * Drives touches, mouse clicks, wheel steps and keys through small scenes built in memory, and
 * checks which control reacts and how. Each test builds its own SceneTree with a UiHarness on top.
 * The harness turns coordinates or node names into input events, and the results are read from
 * signal counters, control state or scroll offsets. The scroll tests share one list of twenty
 * buttons. Most expected numbers depend on that list's row height and page size, so changing its
 * geometry changes what those tests prove.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/h_slider.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/ui_harness.hpp"

using namespace velkstra;

namespace {

// Counts what a button reports.
struct Presses {
    int pressed = 0, down = 0, up = 0;
    // The three lambdas capture this, so the counter must stay at one address for as long as the
    // button can still emit.
    void watch(BaseButton* b) {
        b->pressed.connect([this] { ++pressed; });
        b->button_down.connect([this] { ++down; });
        b->button_up.connect([this] { ++up; });
    }
};

// A control that keeps every pointer event it receives (a pedal, a joystick zone).
class Pad : public Control {
public:
    using Control::Control;
    std::vector<InputEvent> events;
    bool held = false;
    int finger = -1;

protected:
    // Stores a copy before accepting, so the recorded event shows the state in which it arrived.
    // Drags are recorded too but leave held and finger alone, since those two change on a
    // ScreenTouch press or release.
    void gui_input(InputEvent& e) override {
        events.push_back(e);
        if (e.type == InputEventType::ScreenTouch) {
            held = e.pressed;
            finger = e.pressed ? e.index : -1;
        }
        accept_event();
    }
    // A cancelled pointer clears held but leaves finger at its last index, so finger means
    // something only while held is true.
    void pointer_cancelled() override { held = false; }
};

// The one name serves as both node name and caption, which lets a test find the button by the text
// it shows. The offsets are edges, not a size: Rect2(100, 100, 200, 60) becomes left 100, top 100,
// right 300, bottom 160.
Button* place_button(Node* parent, const std::string& name, Rect2 r) {
    auto* b = parent->emplace_child<Button>(name, name);
    b->set_offsets(r.position.x, r.position.y, r.end().x, r.end().y);
    return b;
}

// Twenty rows of 60 px make 1200 px of content on a 300 px page, so rows 0 to 4 are in view at
// first and the list can scroll by 900. The tree is declared before the harness because the
// harness is initialised from it.
struct ScrollList {
    SceneTree tree;
    UiHarness ui{tree, {400, 300}};
    ScrollContainer* scroll = nullptr;
    VBoxContainer* column = nullptr;
    std::vector<Button*> rows;
    // Sized in full before any row is watched: the buttons' lambdas point into these elements, and
    // a vector growing by push_back would move them.
    std::vector<Presses> presses = std::vector<Presses>(20);

    ScrollList() {
        scroll = tree.root()->emplace_child<ScrollContainer>("List");
        scroll->set_anchors_preset(LayoutPreset::FullRect);
        scroll->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
        column = scroll->emplace_child<VBoxContainer>("Rows");
        // Without gaps row i starts at exactly 60 * i, which keeps the positions in the tests easy
        // to work out.
        column->separation = 0;
        for (int i = 0; i < 20; ++i) {
            auto* b = column->emplace_child<Button>("Row" + std::to_string(i), "Ligne " + std::to_string(i));
            b->set_custom_minimum_size({0, 60});
            rows.push_back(b);
            presses[static_cast<std::size_t>(i)].watch(b);
        }
        // Rows get their rectangles here, so a test can ask for a row's centre straight away. A
        // test that adds something to the column has to lay out again itself.
        ui.layout();
    }
};

}  // namespace

TEST(PointerRouting, ATapReachesTheTopmostControlThatStopsIt) {
    struct Case {
        MouseFilter overlay_filter;
        int expected_presses;
        int expected_unhandled;
    };
    const std::vector<Case> cases = {
        {MouseFilter::Stop, 0, 0},    // the overlay swallows the tap
        {MouseFilter::Pass, 0, 1},    // passed on, nobody above takes it: the scene gets it
        {MouseFilter::Ignore, 1, 0},  // transparent: the button under it is pressed
    };
    for (const Case& c : cases) {
        SceneTree tree;
        UiHarness ui(tree, {400, 300});
        Button* play = place_button(tree.root(), "Play", Rect2(100, 100, 200, 60));
        Presses p;
        p.watch(play);
        // The shade sits on a canvas layer of its own and covers the whole screen, so it is the
        // first candidate for any touch, and its filter alone decides how far the touch travels.
        auto* top = tree.root()->emplace_child<CanvasLayer>("Overlay", 20);
        auto* shade = top->emplace_child<Control>("Shade");
        shade->set_anchors_preset(LayoutPreset::FullRect);
        shade->mouse_filter = c.overlay_filter;
        int unhandled = 0;
        // Adds 1 for a touch press and 0 for anything else, so the release that ends the same tap
        // does not count as a second unhandled event.
        ui.input().unhandled_input.connect([&](InputEvent& e) { unhandled += e.type == InputEventType::ScreenTouch && e.pressed; });
        ui.tap("Play");
        EXPECT_EQ(p.pressed, c.expected_presses) << static_cast<int>(c.overlay_filter);
        EXPECT_EQ(unhandled, c.expected_unhandled) << static_cast<int>(c.overlay_filter);
    }
}

TEST(PointerRouting, LabelsOverAButtonLetTheTapThroughAndHiddenLayersTakeNothing) {
    SceneTree tree;
    UiHarness ui(tree, {400, 300});
    Button* b = place_button(tree.root(), "Go", Rect2(0, 0, 200, 100));
    auto* caption = b->emplace_child<Label>("Caption", "Départ");
    caption->set_anchors_preset(LayoutPreset::FullRect);
    Presses p;
    p.watch(b);
    auto* layer = tree.root()->emplace_child<CanvasLayer>("Popup", 50);
    auto* panel = layer->emplace_child<Panel>("Blocker");
    panel->set_anchors_preset(LayoutPreset::FullRect);
    layer->visible = false;
    // The tap is aimed at the label, which covers its parent button completely, yet it is the
    // button that has to report the press.
    ui.tap("Caption");
    EXPECT_EQ(p.pressed, 1);
    layer->visible = true;
    // The middle of the 200x100 button, now under the visible panel. The count staying at 1 means
    // the panel took this tap.
    ui.tap_at({100, 50});
    EXPECT_EQ(p.pressed, 1);
}

TEST(PointerRouting, AReleaseOutsideTheButtonOrACancelledOneDoesNotPress) {
    SceneTree tree;
    UiHarness ui(tree, {400, 300});
    Button* b = place_button(tree.root(), "Ok", Rect2(0, 0, 100, 50));
    Presses p;
    p.watch(b);
    ui.press({50, 25});
    EXPECT_TRUE(b->is_pressing());
    // The button keeps the touch that began on it even when the finger leaves its 100x50 area. Its
    // look follows the finger, while the press itself stays open until the release.
    ui.move({300, 200});
    EXPECT_EQ(b->draw_mode(), BaseButton::DrawMode::Normal);  // shown released while the finger is outside
    ui.release({300, 200});
    EXPECT_EQ(p.pressed, 0);
    // button_up pairs with button_down even when no press results, so a listener that starts
    // something on down can rely on up to end it.
    EXPECT_EQ(p.up, 1);

    ui.press({50, 25});
    // The finger is back inside the button, so the position alone would make this a press; the
    // cancelled flag is what prevents it.
    ui.release({50, 25}, 0, /*canceled=*/true);
    EXPECT_EQ(p.pressed, 0);
    // The counters run on from the first half: two downs, two ups and still no press.
    EXPECT_EQ(p.down, 2);
    EXPECT_EQ(p.up, 2);
    EXPECT_FALSE(b->is_pressing());
}

TEST(PointerRouting, LosingFocusReleasesEveryHeldTouchWithoutPressing) {
    SceneTree tree;
    UiHarness ui(tree, {400, 300});
    Button* b = place_button(tree.root(), "Ok", Rect2(0, 0, 100, 50));
    Presses p;
    p.watch(b);
    ui.press({50, 25}, 3);
    ASSERT_TRUE(ui.input().is_touch_held(3));
    // No release event is ever sent for finger 3. Losing focus has to end the touch by itself,
    // both in the input's list of held touches and in the button.
    ui.input().notify_focus(false);
    EXPECT_FALSE(b->is_pressing());
    EXPECT_FALSE(ui.input().is_touch_held(3));
    EXPECT_EQ(p.pressed, 0);
    EXPECT_EQ(p.up, 1);
}

TEST(PointerRouting, TouchEmulatedMouseEventsDoNotPressTwice) {
    SceneTree tree;
    UiHarness ui(tree, {400, 300});
    Button* b = place_button(tree.root(), "Ok", Rect2(0, 0, 100, 50));
    Presses p;
    p.watch(b);
    ui.press({50, 25});
    // The emulated mouse press and release are interleaved with the real touch at the same point.
    // Without the emulated flag being honoured, one tap would count as two presses.
    ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, {50, 25}, true, /*emulated=*/true));
    ui.release({50, 25});
    ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, {50, 25}, false, /*emulated=*/true));
    EXPECT_EQ(p.pressed, 1);
    // A real mouse click presses it too.
    ui.click("Ok");
    EXPECT_EQ(p.pressed, 2);
}

TEST(MultiTouch, TwoPedalsAndAJoystickEachFollowTheirOwnFinger) {
    SceneTree tree;
    UiHarness ui(tree, {1280, 720});
    auto* hud = tree.root()->emplace_child<CanvasLayer>("Hud", 4);
    auto add = [&](const std::string& name, Rect2 r) {
        auto* pad = hud->emplace_child<Pad>(name);
        pad->set_offsets(r.position.x, r.position.y, r.end().x, r.end().y);
        return pad;
    };
    Pad* joystick = add("Joystick", Rect2(20, 400, 440, 280));
    Pad* brake = add("Brake", Rect2(900, 500, 150, 200));
    Pad* gas = add("Gas", Rect2(1100, 500, 150, 200));
    ui.layout();

    // The fingers land in a different order from the one the pads were created in, so a pad
    // matched to a finger by creation order would show up as a wrong index.
    ui.press({1175, 600}, 0);  // gas
    ui.press({240, 540}, 1);   // joystick
    ui.press({975, 600}, 2);   // brake
    EXPECT_TRUE(gas->held);
    EXPECT_TRUE(brake->held);
    EXPECT_TRUE(joystick->held);
    EXPECT_EQ(gas->finger, 0);
    EXPECT_EQ(joystick->finger, 1);
    EXPECT_EQ(brake->finger, 2);

    // The steering finger slides over the brake pedal: the joystick keeps it.
    ui.move({600, 540}, 1);
    // This point lies inside the brake, which spans 900..1050 by 500..700, so routing by position
    // instead of by captured finger would send the drag to the wrong pad.
    ui.move({950, 600}, 1);
    ASSERT_FALSE(joystick->events.empty());
    EXPECT_EQ(joystick->events.back().type, InputEventType::ScreenDrag);
    EXPECT_EQ(joystick->events.back().position, Vector2(950, 600));
    for (const InputEvent& e : brake->events) EXPECT_EQ(e.index, 2) << "the brake only sees its own finger";

    ui.release({975, 600}, 2);
    EXPECT_FALSE(brake->held);
    EXPECT_TRUE(gas->held);
    EXPECT_TRUE(joystick->held);
    // Fingers 0 and 1 remain. Lifting the brake finger must not disturb the touches of the other
    // two pads.
    EXPECT_EQ(ui.input().touches().size(), 2u);
}

TEST(TouchScroll, ADragBeyondTheDeadZoneScrollsAndDoesNotPress) {
    ScrollList s;
    // Row3 spans 180..240 at the start, so the drag runs from y 210 up to y 110 in ten steps and
    // stays on the page throughout.
    const Vector2 on_row3 = s.ui.center_of("Row3");
    s.ui.drag(on_row3, on_row3 - Vector2(0, 100), 10);
    // The offset equals the full finger travel: the pixels spent leaving the dead zone are not
    // lost.
    EXPECT_EQ(s.scroll->scroll_vertical(), 100);
    EXPECT_EQ(s.presses[3].pressed, 0);
    EXPECT_EQ(s.presses[3].down, 1);
    EXPECT_EQ(s.presses[3].up, 1);  // the press was cancelled when the drag began
    for (std::size_t i = 0; i < s.presses.size(); ++i) EXPECT_EQ(s.presses[i].pressed, 0) << i;
}

TEST(TouchScroll, DeadZoneCases) {
    struct Case {
        const char* what;
        std::vector<Vector2> moves;  // relative to the press
        int expected_scroll;
        int expected_presses;
    };
    // The edge lies between 8 and 9 px, and the first move beyond it scrolls by its whole length,
    // hence 9 rather than 1. Once a drag has begun, returning to the start brings the offset back
    // to 0 but does not restore the tap. The sideways case shows that the press is dropped even
    // along an axis that cannot scroll.
    const std::vector<Case> cases = {
        {"still tap", {}, 0, 1},
        {"8 px is still a tap", {{0, -8}}, 0, 1},
        {"9 px is a drag", {{0, -9}}, 9, 0},
        {"a drag that comes back is still not a tap", {{0, -30}, {0, 0}}, 0, 0},
        {"sideways drag on a vertical list: no scroll, no press", {{-40, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        ScrollList s;
        const Vector2 start = s.ui.center_of("Row2");
        s.ui.press(start);
        for (const Vector2& m : c.moves) s.ui.move(start + m);
        // Releasing where the last move ended keeps the release from adding any travel of its own.
        const Vector2 end = c.moves.empty() ? start : start + c.moves.back();
        s.ui.release(end);
        EXPECT_EQ(s.scroll->scroll_vertical(), c.expected_scroll) << c.what;
        EXPECT_EQ(s.presses[2].pressed, c.expected_presses) << c.what;
    }
}

TEST(TouchScroll, AStripThatCannotScrollVerticallyHandsTheDragToTheOuterList) {
    ScrollList s;
    auto* strip = s.column->emplace_child<ScrollContainer>("Strip");
    // The strip is appended after the twenty rows and then moved to the top, so that it and its
    // chips are on the first page and can be touched.
    s.column->move_child(strip, 0);
    strip->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    strip->set_custom_minimum_size({0, 80});
    auto* chips = strip->emplace_child<HBoxContainer>("Chips");
    for (int i = 0; i < 10; ++i) chips->emplace_child<Button>("Chip" + std::to_string(i), "Filtre")->set_custom_minimum_size({120, 60});
    s.ui.layout();
    // Ten chips of 120 px need at least 1200 px on a 400 px screen. Without this overflow the
    // sideways drag below would have nothing to scroll.
    ASSERT_TRUE(strip->overflow(0));

    const Vector2 on_chip = s.ui.center_of("Chip1");
    s.ui.drag(on_chip, on_chip + Vector2(-50, 0), 5);
    EXPECT_EQ(strip->scroll_horizontal(), 50);
    EXPECT_EQ(s.scroll->scroll_vertical(), 0);

    // The chip moved 50 px to the left with the strip, so its centre has to be asked for again.
    const Vector2 again = s.ui.center_of("Chip1");
    s.ui.drag(again, again + Vector2(0, -70), 7);
    // A mostly vertical drag on the same chip now moves the outer list, while the strip keeps the
    // 50 it had.
    EXPECT_EQ(s.scroll->scroll_vertical(), 70);
    EXPECT_EQ(strip->scroll_horizontal(), 50);
}

// Buttons stop the pointer, yet the wheel over them still scrolls the list around them; a strip
// that cannot scroll vertically turns the wheel sideways and, at its end, leaves it to the page.
TEST(ScrollWheel, TheWheelScrollsThroughButtonsAndStripsHandItOnAtTheirEnd) {
    ScrollList s;
    auto* strip = s.column->emplace_child<ScrollContainer>("Strip");
    s.column->move_child(strip, 0);
    strip->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    strip->set_custom_minimum_size({0, 80});
    auto* chips = strip->emplace_child<HBoxContainer>("Chips");
    // Wider than the list's page (its width less the bar's strip) by one to two wheel steps.
    for (int i = 0; i < 4; ++i) chips->emplace_child<Button>("Chip" + std::to_string(i), "Filtre")->set_custom_minimum_size({116, 60});
    s.ui.layout();
    // One wheel step is 48 px, so the range must hold one full step but not two. Four chips of 116
    // and three gaps of 4 make 476, against a page a little under 400, which leaves something over
    // 76.
    ASSERT_GT(strip->max_scroll(0), 48.0f);
    ASSERT_LT(strip->max_scroll(0), 96.0f);

    // With the 80 px strip on top Row3 spans 260..320, so its centre at y 290 is still on the 300
    // px page.
    s.ui.wheel(s.ui.center_of("Row3"), MouseButton::WheelDown);
    EXPECT_EQ(s.scroll->scroll_vertical(), 48) << "over a button";
    s.ui.wheel(s.ui.center_of("Row3"), MouseButton::WheelUp);
    EXPECT_EQ(s.scroll->scroll_vertical(), 0);

    const Vector2 on_chip = s.ui.center_of("Chip1");
    s.ui.wheel(on_chip, MouseButton::WheelDown);
    EXPECT_EQ(strip->scroll_horizontal(), 48) << "the strip turns the wheel sideways";
    EXPECT_EQ(s.scroll->scroll_vertical(), 0);
    // The second step finds less than 48 left and stops at the end of the range. The list must not
    // receive the remainder, or it would not stand at exactly 48 after the third step.
    s.ui.wheel(on_chip, MouseButton::WheelDown);
    EXPECT_EQ(strip->scroll_horizontal(), static_cast<int>(strip->max_scroll(0)));
    s.ui.wheel(on_chip, MouseButton::WheelDown);
    EXPECT_EQ(s.scroll->scroll_vertical(), 48) << "at its end the strip leaves the wheel to the page";
    // Wheel steps are button events too, but no row may take one for the start of a press.
    for (std::size_t i = 0; i < s.presses.size(); ++i) EXPECT_EQ(s.presses[i].down, 0) << i;
}

// The arrows that tell more lies beyond an edge follow the offset.
TEST(ScrollWheel, EdgeArrowsShowWhereMoreContentLies) {
    ScrollList s;
    // The first argument is the axis, 1 being vertical, and the second picks the end: false for
    // the start, true for the far end. A rectangle without area means that no arrow shows.
    EXPECT_FALSE(s.scroll->hint_rect(1, false).has_area()) << "nothing above at the top";
    EXPECT_TRUE(s.scroll->hint_rect(1, true).has_area()) << "more below";
    // Along the bar, clear of the content but for its last pixels: centred, it covered a row.
    const Rect2 below = s.scroll->hint_rect(1, true);
    EXPECT_GE(below.position.x, s.scroll->size().x - 20.0f);
    EXPECT_LE(below.position.x + below.size.x, s.scroll->size().x);
    EXPECT_LE(below.position.y + below.size.y, s.scroll->size().y);
    s.scroll->set_scroll_vertical(100);
    EXPECT_TRUE(s.scroll->hint_rect(1, false).has_area());
    EXPECT_TRUE(s.scroll->hint_rect(1, true).has_area());
    // Far beyond the range, so the offset is clamped to its end at 900.
    s.scroll->set_scroll_vertical(100000);
    EXPECT_TRUE(s.scroll->hint_rect(1, false).has_area());
    EXPECT_FALSE(s.scroll->hint_rect(1, true).has_area()) << "nothing below at the end";
    EXPECT_FALSE(s.scroll->hint_rect(0, true).has_area()) << "a disabled axis shows none";
    s.scroll->edge_hints = false;
    // The upper arrow did show at this same offset a few lines earlier, so it is the switch that
    // hides it.
    EXPECT_FALSE(s.scroll->hint_rect(1, false).has_area());
}

TEST(TouchScroll, ASliderInsideAListKeepsItsOwnDrag) {
    ScrollList s;
    auto* slider = s.column->emplace_child<HSlider>("Volume");
    s.column->move_child(slider, 0);
    slider->set_min(0);
    slider->set_max(1);
    slider->set_step(0.05);
    slider->set_custom_minimum_size({0, 42});
    s.ui.layout();
    const Rect2 r = slider->global_rect();
    // Runs from the grabber's centre at the minimum to its centre at the maximum, hence the radius
    // taken off at both ends. It also climbs 30 px, well past the 8 px dead zone, so a list that
    // claimed the drag would scroll.
    s.ui.drag(r.position + Vector2(slider->grabber_radius, r.size.y / 2), r.end() - Vector2(slider->grabber_radius, r.size.y / 2) + Vector2(0, -30), 6);
    EXPECT_DOUBLE_EQ(slider->value(), 1.0);
    EXPECT_EQ(s.scroll->scroll_vertical(), 0);
}

TEST(TouchScroll, AButtonFreedDuringThePressIsForgottenSafely) {
    ScrollList s;
    const Vector2 at = s.ui.center_of("Row1");
    s.ui.press(at);
    s.rows[1]->queue_free();
    // Carries out the queued removal while the finger is still down. From here on rows[1] points
    // to a deleted button and must not be used.
    s.tree.flush();
    s.ui.move(at + Vector2(0, -3));
    s.ui.release(at + Vector2(0, -3));
    // A fresh drag has to work as usual, which shows that the interrupted press left no touch
    // behind. Row4 is looked up again because the rows below the freed one may have moved.
    s.ui.drag(s.ui.center_of("Row4"), s.ui.center_of("Row4") - Vector2(0, 20), 4);
    EXPECT_EQ(s.scroll->scroll_vertical(), 20);
}

TEST(Focus, TabMovesTheFocusAndAcceptPressesTheFocusedButton) {
    SceneTree tree;
    UiHarness ui(tree, {400, 300});
    auto* col = tree.root()->emplace_child<VBoxContainer>("Col");
    auto* a = col->emplace_child<Button>("A", "Solo");
    auto* b = col->emplace_child<Button>("B", "En ligne");
    b->set_disabled(true);
    Presses pa, pb;
    pa.watch(a);
    pb.watch(b);
    // Nothing has the focus yet, so the first Tab lands on the first button.
    ui.key(Key::Tab);
    EXPECT_TRUE(a->has_focus());
    ui.key(Key::Enter);
    EXPECT_EQ(pa.pressed, 1);
    ui.key(Key::Tab);
    // A disabled button is still a stop for Tab; what it refuses is the activation.
    EXPECT_TRUE(b->has_focus());
    ui.key(Key::Enter);
    EXPECT_EQ(pb.pressed, 0) << "a disabled button never activates";
    ui.key(Key::Tab, /*shift=*/true);
    EXPECT_TRUE(a->has_focus());
}

TEST(LineEditInput, TypingRespectsMaxLengthAndAsksForTheKeyboard) {
    SceneTree tree;
    UiHarness ui(tree, {400, 300});
    auto* name = tree.root()->emplace_child<LineEdit>("Pseudo");
    name->set_offsets(0, 0, 200, 40);
    name->set_max_length(8);
    std::vector<std::string> changes;
    name->text_changed.connect([&](const std::string& t) { changes.push_back(t); });
    std::string submitted;
    name->text_submitted.connect([&](const std::string& t) { submitted = t; });
    ui.tap("Pseudo");
    EXPECT_TRUE(name->has_focus());
    EXPECT_TRUE(ui.input().is_virtual_keyboard_shown());
    ui.type("Zoé");
    ui.type("\n\x01");  // control characters never enter the field
    ui.type("-Ça-roule");
    // The limit counts characters, not bytes: this text is 8 characters but 10 bytes in UTF-8. Of
    // the nine typed after "Zoé" the first five fit and the rest are dropped.
    EXPECT_EQ(name->text(), "Zoé-Ça-r");
    ui.key(Key::Backspace);
    EXPECT_EQ(name->text(), "Zoé-Ça-");
    ui.key(Key::Left);
    ui.key(Key::Left);
    ui.key(Key::Left);
    // Three steps left from the end of the seven characters put the caret just before "Ç", so
    // Backspace removes the hyphen there and not half of an accented letter.
    ui.key(Key::Backspace);
    EXPECT_EQ(name->text(), "ZoéÇa-");
    ui.key(Key::Enter);
    EXPECT_EQ(submitted, "ZoéÇa-");
    EXPECT_FALSE(changes.empty());
    ui.tap_at({300, 250});  // a tap on nothing drops the focus and the keyboard
    EXPECT_FALSE(name->has_focus());
    EXPECT_FALSE(ui.input().is_virtual_keyboard_shown());
}

TEST(OptionButtonInput, TheListOpensAboveEverythingAndAChoiceIsReported) {
    SceneTree tree;
    UiHarness ui(tree, {400, 300});
    auto* lang = tree.root()->emplace_child<OptionButton>("Langue");
    lang->set_offsets(10, 10, 150, 50);
    lang->add_item("Français");
    lang->add_item("English");
    int chosen = -1, presses = 0;
    lang->item_selected.connect([&](int i) { chosen = i; });
    lang->pressed.connect([&] { ++presses; });
    // Nothing was selected by hand: the first item added becomes the current one.
    EXPECT_EQ(lang->text(), "Français");
    ui.tap("Langue");
    ASSERT_TRUE(lang->is_popup_open());
    EXPECT_EQ(presses, 0) << "opening the list is all a tap does";
    // The entries of the open list are nodes named by a zero-based index, so this is "English".
    // They are gone again once the list closes.
    ui.tap("Item1");
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(lang->text(), "English");
    EXPECT_FALSE(lang->is_popup_open());
    EXPECT_FALSE(ui.exists("Item1"));
    ui.tap("Langue");
    ui.tap_at({390, 290});  // the shade
    EXPECT_FALSE(lang->is_popup_open());
    // Closing the list by tapping beside it keeps the earlier choice.
    EXPECT_EQ(lang->selected(), 1);
}
