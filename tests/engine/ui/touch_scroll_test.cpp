/*
 * Drives a scrolling list with made-up touch and mouse input and checks when a press becomes a
 * button activation, when it becomes a scroll and when it is dropped. Most tests build a fresh
 * List, send a press, moves and a release through the harness, then run a frame, because a tap
 * only reaches its button at the end of the frame. The buttons' signals land in a shared log, so a
 * test can compare the exact order of events or just count the activations. Other tests call the
 * hit test and the event classifier directly.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/h_slider.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/touch_scroll.hpp"
#include "engine/ui/ui_harness.hpp"

using namespace velkstra;

namespace {

// A 300 x 200 vertical list of ten 60 px buttons "Item0".."Item9" at the window's top-left; each
// button logs what it raises.
struct List {
    // Members are built in this order and later ones need earlier ones: ui binds to tree, list is
    // created under the tree's root and column inside list. Keep the order when adding fields.
    clock::FakeClock clock;
    SceneTree tree;
    UiHarness ui{tree, {800, 600}};
    TouchScroll* list = tree.root()->emplace_child<TouchScroll>("List");
    VBoxContainer* column = list->emplace_child<VBoxContainer>("Column");
    std::vector<std::string> log;

    List() {
        list->set_position({0, 0});
        list->set_size({300, 200});
        list->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
        // With no gap, item i covers y 60*i to 60*i + 60, which the tests' coordinates rely on: y
        // 30 is on Item0 and y 90 on Item1. The content is 600 px high in a 200 px view, leaving
        // 400 px to scroll.
        column->separation = 0;
        column->size_flags_horizontal = size_flags::ExpandFill;
        for (int i = 0; i < 10; ++i) {
            auto* b = column->emplace_child<Button>("Item" + std::to_string(i), "ITEM");
            b->set_custom_minimum_size({0, 60});
            b->focus_mode = FocusMode::All;
            // The handlers outlive the loop, so each copies its own number text. They also hold
            // the List's address, so a List must stay where it was built.
            const std::string n = std::to_string(i);
            b->focus_entered.connect(b, [this, n] { log.push_back("focus" + n); });
            b->button_down.connect(b, [this, n] { log.push_back("down" + n); });
            b->button_up.connect(b, [this, n] { log.push_back("up" + n); });
            b->pressed.connect(b, [this, n] { log.push_back("pressed" + n); });
        }
        ui.layout();
    }
    Button* item(int i) { return ui.find_as<Button>("Item" + std::to_string(i)); }
    // rfind with position 0 matches only at the start of the string, so "pressed3" counts for any
    // item while "down3" and "up3" do not.
    int pressed_count() const { return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("pressed", 0) == 0; })); }
};

}  // namespace

TEST(TouchScroll, ATapActivatesOnceAtTheEndOfTheFrame) {
    List l;
    l.ui.press({100, 30});
    // Kept in a variable because dispatch reports through its handled flag, which is read
    // afterwards.
    InputEvent up = InputEvent::touch(0, {100, 30}, false);
    l.ui.input().dispatch(up);
    EXPECT_TRUE(up.handled) << "no control sees the release";
    EXPECT_TRUE(l.log.empty()) << "the activation waits for the end of the frame";
    l.ui.frame();
    EXPECT_EQ(l.log, (std::vector<std::string>{"focus0", "down0", "up0", "pressed0"}));
    // A second frame with no new input shows that the waiting activation is used up by the first
    // one and does not repeat.
    l.ui.frame();
    EXPECT_EQ(l.pressed_count(), 1);
    EXPECT_EQ(l.list->scroll_vertical(), 0);

    // The real mouse taps the same way.
    l.log.clear();
    l.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, {100, 90}, true));
    l.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, {100, 90}, false));
    l.ui.frame();
    EXPECT_EQ(l.log, (std::vector<std::string>{"focus1", "down1", "up1", "pressed1"}));
}

TEST(TouchScroll, WhatATapNeeds) {
    struct Case {
        const char* what;
        std::uint64_t held_ms;
        std::vector<Vector2> moves;
        Vector2 release;
        bool canceled;
        int activations;
    };
    // Each case starts with a press at (100, 30). The limits are inclusive: 8 px and 600 ms still
    // tap, 9 px and 601 ms do not. Sideways travel counts too, and going 9 px out and back still
    // loses the tap, so the farthest point matters and not the final distance.
    const Case cases[] = {
        {"a still tap", 100, {}, {100, 30}, false, 1},
        {"held 600 ms", 600, {}, {100, 30}, false, 1},
        {"held 601 ms", 601, {}, {100, 30}, false, 0},
        {"moved 8", 100, {{108, 30}}, {108, 30}, false, 1},
        {"moved 9 and back", 100, {{109, 30}, {100, 30}}, {100, 30}, false, 0},
        {"cancelled by the system", 100, {}, {100, 30}, true, 0},
        {"released outside the button", 100, {{100, 36}}, {100, 36}, false, 1},
        {"released on the next button (no drag)", 100, {{104, 34}}, {104, 34}, false, 1},
        {"released outside the list", 100, {}, {350, 30}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new list per case, so that no log entry, scroll offset or elapsed time carries over.
        List l;
        l.ui.press({100, 30});
        for (Vector2 m : c.moves) l.ui.move(m);
        // Time passes between the press and the release, on the fake clock, so the 600 and 601 ms
        // cases are exact and need no real waiting.
        l.clock.advance_msec(c.held_ms);
        l.ui.release(c.release, 0, c.canceled);
        l.ui.frame();
        EXPECT_EQ(l.pressed_count(), c.activations);
    }
}

TEST(TouchScroll, AReleaseOutsideThePressedButtonActivatesNothing) {
    List l;
    l.item(0)->set_custom_minimum_size({0, 20});  // the press at y 14 is near its edge
    l.ui.layout();
    l.ui.press({100, 14});
    // From y 14 to y 21 is 7 px, inside the 8 px tap limit, so no drag begins. Item0 now ends at y
    // 20, so it is the release position alone that rules the tap out, and Item1 under the finger
    // must not activate either.
    l.ui.move({100, 21});
    l.ui.release({100, 21});
    l.ui.frame();
    EXPECT_EQ(l.pressed_count(), 0);
}

TEST(TouchScroll, DragsScrollWithoutActivatingAndFollowTheFinger) {
    List l;
    l.ui.press({100, 150});
    l.ui.move({100, 145});
    EXPECT_EQ(l.list->scroll_vertical(), 0) << "inside the dead zone";
    // The finger has gone from y 150 to y 100, so the offset is 50: the dead zone is not
    // subtracted once it is crossed.
    l.ui.move({100, 100});
    EXPECT_TRUE(l.list->dragging());
    EXPECT_EQ(l.list->scroll_vertical(), 50) << "measured from the press: one jump, then one to one";
    l.ui.move({100, 60});
    EXPECT_EQ(l.list->scroll_vertical(), 90);
    l.ui.release({100, 60});
    l.ui.frame();
    EXPECT_EQ(l.pressed_count(), 0);
    EXPECT_EQ(l.list->scroll_vertical(), 90) << "no inertia";

    // A quick flick whose only event after the press is its release still scrolls there.
    l.ui.press({100, 150});
    // The release itself carries the 40 px of travel. Added to the 90 left by the first drag, that
    // gives 130.
    l.ui.release({100, 110});
    l.ui.frame();
    EXPECT_EQ(l.list->scroll_vertical(), 130);
    EXPECT_EQ(l.pressed_count(), 0);
}

TEST(TouchScroll, PressesOnLabelsReachTheButtonAndFieldsKeepTheirOwn) {
    List l;
    auto* caption = l.item(0)->emplace_child<Label>("Caption", "TEXTE");
    // The label covers the whole button, so without this filter it would be the control found
    // under the pointer.
    caption->mouse_filter = MouseFilter::Ignore;
    caption->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    auto* field = l.column->emplace_child<LineEdit>("Field");
    auto* slider = l.column->emplace_child<HSlider>("Slider");
    // Appended last, the field and slider would sit below ten buttons, outside the 200 px view.
    // Moved here they follow Item0, at y 60 to 100 and 100 to 140, where a press can reach them.
    l.column->move_child(field, 1);
    l.column->move_child(slider, 2);
    field->set_custom_minimum_size({0, 40});
    slider->set_custom_minimum_size({0, 40});
    l.ui.layout();

    const auto owned = l.list->pointer_target(l.ui.center_of("Caption"));
    EXPECT_TRUE(owned.owned);
    EXPECT_EQ(owned.button, l.item(0));
    for (const char* name : {"Field", "Slider"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(l.list->pointer_target(l.ui.center_of(name)).owned);
        l.ui.press(l.ui.center_of(name));
        // -1 means that no pointer is being tracked: the list leaves this press to the field or
        // slider.
        EXPECT_EQ(l.list->tracked_pointer(), -1);
        l.ui.release(l.ui.center_of(name));
    }
    EXPECT_FALSE(l.list->pointer_target({500, 500}).owned) << "a press on nothing";
}

TEST(TouchScroll, DragsHandOffToAnOverflowingAncestor) {
    clock::FakeClock clock;
    SceneTree tree;
    UiHarness ui{tree, {800, 600}};
    auto* page = tree.root()->emplace_child<TouchScroll>("Page");
    page->set_size({400, 300});
    page->horizontal_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    auto* column = page->emplace_child<VBoxContainer>("PageColumn");
    column->size_flags_horizontal = size_flags::ExpandFill;
    auto* strip = column->emplace_child<TouchScroll>("Strip");
    strip->vertical_scroll_mode = ScrollContainer::ScrollMode::Disabled;
    strip->set_custom_minimum_size({0, 80});
    auto* row = strip->emplace_child<HBoxContainer>("Row");
    for (int i = 0; i < 8; ++i) row->emplace_child<Button>("Chip" + std::to_string(i), "X")->set_custom_minimum_size({120, 80});
    column->emplace_child<Control>("Filler")->set_custom_minimum_size({0, 900});
    ui.layout();
    // The drags below only mean something if the strip overflows sideways only and the page
    // overflows downwards. Axis 0 is horizontal and 1 vertical; eight 120 px chips need at least
    // 960 px in a 400 px page.
    ASSERT_TRUE(strip->overflow(0));
    ASSERT_FALSE(strip->overflow(1));
    ASSERT_TRUE(page->overflow(1));

    ui.press({200, 40});
    ui.move({200, 10});
    ui.release({200, 10});
    EXPECT_EQ(page->scroll_vertical(), 30) << "a vertical drag on the strip scrolls the page";
    EXPECT_EQ(strip->scroll_horizontal(), 0);

    // Undoes the first drag's 30 px, so that the page offset checked after the next drag starts
    // from 0.
    page->set_scroll_vertical(0);
    ui.layout();
    ui.press({300, 40});
    // 50 px sideways against 2 px down: the larger axis decides, and the small vertical drift must
    // not move the page.
    ui.move({250, 42});
    ui.release({250, 42});
    EXPECT_EQ(strip->scroll_horizontal(), 50) << "a horizontal drag scrolls the strip";
    EXPECT_EQ(page->scroll_vertical(), 0);

    // A list that fits, with nothing overflowing around it, keeps the drag and moves nothing.
    auto* alone = tree.root()->emplace_child<TouchScroll>("Alone");
    alone->set_position({500, 0});
    alone->set_size({200, 200});
    alone->emplace_child<Button>("Only", "X")->set_custom_minimum_size({100, 50});
    ui.layout();
    ui.press({520, 20});
    // 60 px is well past the dead zone, so the drag state is entered even though the 50 px button
    // fits in the 200 px view.
    ui.move({520, 80});
    EXPECT_TRUE(alone->dragging());
    ui.release({520, 80});
    EXPECT_EQ(alone->scroll_vertical(), 0);
    EXPECT_EQ(page->scroll_vertical(), 0);
}

TEST(TouchScroll, OnePointerAtATimeAndHidingForgetsThePress) {
    List l;
    l.ui.press({100, 30}, 0);
    // A second finger is left alone: the container neither takes nor swallows it.
    InputEvent second = InputEvent::touch(1, {100, 90}, true);
    l.ui.input().dispatch(second);
    EXPECT_EQ(l.list->tracked_pointer(), 0);
    l.ui.input().dispatch(InputEvent::touch(1, {100, 90}, false, true));
    l.ui.release({100, 30}, 0);
    l.ui.frame();
    EXPECT_EQ(l.pressed_count(), 1);
    EXPECT_EQ(l.log.back(), "pressed0");

    l.log.clear();
    l.ui.press({100, 30});
    // Hiding drops the press at once, without waiting for a frame. The list is shown again before
    // the release, so the missing activation comes from the forgotten press and not from the list
    // being invisible.
    l.list->hide();
    EXPECT_EQ(l.list->tracked_pointer(), -1);
    l.list->show();
    l.ui.release({100, 30});
    l.ui.frame();
    EXPECT_EQ(l.pressed_count(), 0);

    // The window losing focus forgets it too.
    l.ui.press({100, 30});
    // Focus returns before the release, so it is the loss itself that must have cleared the press.
    l.ui.input().notify_focus(false);
    l.ui.input().notify_focus(true);
    l.ui.release({100, 30});
    l.ui.frame();
    EXPECT_EQ(l.pressed_count(), 0);
}

TEST(TouchScroll, AHandlerThatDisablesTheButtonStopsTheLaterEvents) {
    List l;
    // Connected after the logging handler, so "down0" is still recorded before the button is
    // disabled. The rest of the tap, up and pressed, must then be withheld.
    l.item(0)->button_down.connect(l.item(0), [&] { l.item(0)->set_disabled(true); });
    l.ui.press({100, 30});
    l.ui.release({100, 30});
    l.ui.frame();
    EXPECT_EQ(l.log, (std::vector<std::string>{"focus0", "down0"}));
}

TEST(TouchScroll, AScaledContainerCountsInItsOwnUnits) {
    List l;
    // At scale 2 the 300 x 200 list covers 600 x 400 screen pixels, which is why a press at y 300
    // still lands in it. Screen distances are halved before they meet the tap limit or the scroll
    // offset.
    l.list->scale = {2, 2};
    l.ui.layout();
    // 15 screen pixels are 7.5 units: still a tap.
    l.ui.press({100, 30});
    l.ui.move({100, 45});
    l.ui.release({100, 45});
    l.ui.frame();
    EXPECT_EQ(l.pressed_count(), 1);
    // 100 screen pixels move the content 50 units, and it stays under the finger.
    l.ui.press({100, 300});
    l.ui.move({100, 200});
    l.ui.release({100, 200});
    EXPECT_EQ(l.list->scroll_vertical(), 50);
}

TEST(TouchScroll, SynthesisedMouseButtonsNeverReachAnOwnedButton) {
    List l;
    // A click marked as made from a touch is swallowed over the list's button, yet starts no
    // tracking; the touch itself drives the tap. The same click at x 500, beyond the list, passes
    // through unhandled.
    InputEvent down = InputEvent::mouse_button(MouseButton::Left, {100, 30}, true, true);
    l.ui.input().dispatch(down);
    EXPECT_TRUE(down.handled);
    InputEvent outside = InputEvent::mouse_button(MouseButton::Left, {500, 30}, true, true);
    l.ui.input().dispatch(outside);
    EXPECT_FALSE(outside.handled);
    EXPECT_EQ(l.list->tracked_pointer(), -1);
}

TEST(TouchScroll, HitControlSearchesTopmostFirst) {
    SceneTree tree;
    UiHarness ui{tree, {400, 400}};
    auto* low = tree.root()->emplace_child<Button>("Low", "A");
    low->set_size({200, 200});
    auto* layer = tree.root()->emplace_child<CanvasLayer>("Over", 5);
    auto* high = layer->emplace_child<Button>("High", "B");
    high->set_size({100, 100});
    auto* clip = tree.root()->emplace_child<Control>("Clip");
    clip->clip_contents = true;
    clip->set_position({300, 300});
    clip->set_size({50, 50});
    auto* inside = clip->emplace_child<Button>("Inside", "C");
    // Inside spans y 200 to 400 on screen, but its parent clips to 300 to 350. So (320, 320) hits
    // it, while (320, 250) lies within its rectangle and still finds nothing.
    inside->set_position({0, -100});
    inside->set_size({50, 200});
    ui.layout();
    EXPECT_EQ(TouchScroll::hit_control(tree.root(), {50, 50}), high) << "a layer draws above any z index";
    // No layout follows this change or the hiding of the layer: the hit test reads z index and
    // visibility as they are now. Layer 5 counts as 5 * 4096 = 20480, far above a z index of 100.
    low->z_index = 100;
    EXPECT_EQ(TouchScroll::hit_control(tree.root(), {50, 50}), high);
    EXPECT_EQ(TouchScroll::hit_control(tree.root(), {150, 150}), low);
    layer->visible = false;
    EXPECT_EQ(TouchScroll::hit_control(tree.root(), {50, 50}), low);
    EXPECT_EQ(TouchScroll::hit_control(tree.root(), {320, 320}), inside);
    EXPECT_EQ(TouchScroll::hit_control(tree.root(), {320, 250}), nullptr) << "clipped away";
    EXPECT_EQ(TouchScroll::draw_order(layer), 5 * 4096);
}

TEST(TouchScroll, AContainerMovedElsewhereStillActivatesOnce) {
    List l;
    auto* holder = l.tree.root()->emplace_child<Control>("Holder");
    // The list goes straight from one parent to the other with its column and buttons. Expecting
    // exactly one activation catches both a list that stops getting input after the move and one
    // that gets it twice.
    holder->add_child(l.tree.root()->remove_child(l.list));
    l.ui.layout();
    l.ui.press({100, 30});
    l.ui.release({100, 30});
    l.ui.frame();
    EXPECT_EQ(l.pressed_count(), 1);
}

TEST(TouchScroll, PointerStepsNameThePointerAndWhatItDoes) {
    struct Case {
        const char* what;
        InputEvent event;
        // When false, no step is expected and the fields after it are never compared.
        bool followed;
        int pointer;
        bool press, release, emulated_click;
    };
    // A finger is named by its own index and the mouse by MOUSE_POINTER. A click made from a touch
    // yields a step that is neither press nor release, so it can be recognised without being
    // followed as a second tap.
    const Case cases[] = {
        {"finger down", InputEvent::touch(2, {1, 1}, true), true, 2, true, false, false},
        {"finger up", InputEvent::touch(2, {1, 1}, false), true, 2, false, true, false},
        {"finger move", InputEvent::drag(3, {1, 1}), true, 3, false, false, false},
        {"left down", InputEvent::mouse_button(MouseButton::Left, {1, 1}, true), true, MOUSE_POINTER, true, false, false},
        {"left up", InputEvent::mouse_button(MouseButton::Left, {1, 1}, false), true, MOUSE_POINTER, false, true, false},
        {"mouse move", InputEvent::mouse_motion({1, 1}), true, MOUSE_POINTER, false, false, false},
        {"click made from a touch", InputEvent::mouse_button(MouseButton::Left, {1, 1}, true, true), true, MOUSE_POINTER,
         false, false, true},
        {"move made from a touch", InputEvent::mouse_motion({1, 1}, {}, 0, true), false, 0, false, false, false},
        {"right button", InputEvent::mouse_button(MouseButton::Right, {1, 1}, true), false, 0, false, false, false},
        {"key", InputEvent::key_event(Key::Space, true), false, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto step = TouchScroll::pointer_step(c.event);
        // ASSERT rather than EXPECT, because the lines below read through step. A mismatch ends
        // the test here, before the remaining cases run.
        ASSERT_EQ(step.has_value(), c.followed);
        if (!step) continue;
        EXPECT_EQ(step->pointer, c.pointer);
        EXPECT_EQ(step->press, c.press);
        EXPECT_EQ(step->release, c.release);
        EXPECT_EQ(step->emulated_click, c.emulated_click);
    }
}
