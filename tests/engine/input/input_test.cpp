/*
 * Drives the input service with synthetic events and checks both what polling reports and which
 * listeners are called. Each test takes the service from a fresh scene tree, so held keys and
 * connected handlers do not leak between tests. A dispatched event updates the held state and
 * passes the input signal, the GUI dispatcher and the unhandled signal in turn, until one marks it
 * handled. An unhandled back press can then become a back request, while a loss of focus or a
 * pause sends releases for what is still held.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"

using namespace velkstra;

TEST(Input, PollingFollowsKeysButtonsAndFingers) {
    SceneTree tree;
    Input& input = tree.service<Input>();
    input.dispatch(InputEvent::key_event(Key::W, true));
    // A repeat does not count as a second press: the single release further down is enough to let
    // W go.
    input.dispatch(InputEvent::key_event(Key::W, true, /*echo=*/true));
    input.dispatch(InputEvent::key_event(Key::Space, true));
    EXPECT_TRUE(input.is_key_pressed(Key::W));
    // No binding is made in this test, so Space must belong to ui_accept by default.
    EXPECT_TRUE(input.is_action_pressed("ui_accept"));
    input.dispatch(InputEvent::key_event(Key::W, false));
    EXPECT_FALSE(input.is_key_pressed(Key::W));

    input.dispatch(InputEvent::touch(0, {10, 10}, true));
    input.dispatch(InputEvent::touch(1, {50, 50}, true));
    input.dispatch(InputEvent::drag(1, {60, 55}));
    EXPECT_EQ(input.touches().size(), 2u);
    // The drag replaces the stored position of finger 1, from (50, 50) to (60, 55), and adds no
    // third finger.
    EXPECT_EQ(input.touches().at(1), Vector2(60, 55));
    input.dispatch(InputEvent::touch(0, {10, 10}, false));
    EXPECT_FALSE(input.is_touch_held(0));
    EXPECT_TRUE(input.is_touch_held(1));

    // Mouse motion synthesised from a touch does not move the mouse.
    input.dispatch(InputEvent::mouse_motion({5, 5}));
    input.dispatch(InputEvent::mouse_motion({300, 300}, {}, 0, /*emulated=*/true));
    EXPECT_EQ(input.mouse_position(), Vector2(5, 5));
}

TEST(Input, StagesStopOnceAnEventIsHandled) {
    SceneTree tree;
    Input& input = tree.service<Input>();
    std::vector<std::string> seen;
    bool first_takes = false, gui_takes = false;
    // The handlers take the event by reference, since setting handled on it is how a stage stops
    // the later ones. They read the two flags by reference too, so one set of connections serves
    // all the cases.
    input.input.connect([&](InputEvent& e) {
        seen.push_back("input");
        if (first_takes) e.handled = true;
    });
    input.set_gui_dispatcher([&](InputEvent& e) {
        seen.push_back("gui");
        if (gui_takes) e.handled = true;
    });
    input.unhandled_input.connect([&](InputEvent&) { seen.push_back("unhandled"); });
    // Each case says which stage takes the event and which stages must have seen it, in order.
    // With gui set, for example, the GUI still records itself before it stops the event, so the
    // list is input, gui.
    struct Case {
        bool first, gui;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {false, false, {"input", "gui", "unhandled"}},
        {false, true, {"input", "gui"}},
        {true, false, {"input"}},
    };
    for (const Case& c : cases) {
        seen.clear();
        first_takes = c.first;
        gui_takes = c.gui;
        input.dispatch(InputEvent::touch(0, {1, 1}, true));
        EXPECT_EQ(seen, c.expected);
        // Lifts the finger so that the next case starts with a new press. This release runs
        // through the stages as well and adds to the list, which is why the check comes before it
        // and the list is cleared at the top of the loop.
        input.dispatch(InputEvent::touch(0, {1, 1}, false));
    }
}

// On a desktop Escape and the mouse's back button are the back key: a press nobody took becomes
// the back request; a press a stage handled, a repeat, a release or another key does not.
TEST(Input, AnUnhandledEscapeOrMouseBackIsTheBackRequest) {
    SceneTree tree;
    Input& input = tree.service<Input>();
    int backs = 0;
    input.back_requested.connect([&] { ++backs; });
    bool taken = false;
    input.unhandled_input.connect([&](InputEvent& e) {
        if (taken) e.handled = true;
    });
    // One press or release with the number of back requests it must cause; taken makes the
    // unhandled handler claim the event.
    struct Case {
        const char* what;
        InputEvent event;
        bool taken;
        int backs;
    };
    const std::vector<Case> cases = {
        {"escape", InputEvent::key_event(Key::Escape, true), false, 1},
        {"escape taken by the scene", InputEvent::key_event(Key::Escape, true), true, 0},
        {"escape repeat", InputEvent::key_event(Key::Escape, true, /*echo=*/true), false, 0},
        {"escape release", InputEvent::key_event(Key::Escape, false), false, 0},
        {"another key", InputEvent::key_event(Key::Q, true), false, 0},
        {"mouse back", InputEvent::mouse_button(MouseButton::Back, {4, 4}, true), false, 1},
        {"mouse back release", InputEvent::mouse_button(MouseButton::Back, {4, 4}, false), false, 0},
        {"mouse back taken", InputEvent::mouse_button(MouseButton::Back, {4, 4}, true), true, 0},
        {"right button", InputEvent::mouse_button(MouseButton::Right, {4, 4}, true), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backs = 0;
        taken = c.taken;
        // The table is const while handlers may write to the event, so a copy is sent.
        InputEvent e = c.event;
        input.dispatch(e);
        EXPECT_EQ(backs, c.backs);
    }
    // A screen that claims the back request keeps it from the back signal.
    input.back_claim.connect([](bool& claimed) { claimed = true; });
    backs = 0;
    taken = false;
    input.dispatch(InputEvent::key_event(Key::Escape, true));
    EXPECT_EQ(backs, 0);
}

// Both ways of losing input must give the same result, so the same body runs once for focus and
// once for pause.
TEST(Input, LosingFocusOrPausingReleasesEverythingHeld) {
    for (const bool by_pause : {false, true}) {
        SceneTree tree;
        Input& input = tree.service<Input>();
        std::vector<InputEvent> released;
        // Gathers releases only; the three presses below pass through the same handler and are
        // skipped. It also shows that the releases made by the service reach ordinary listeners,
        // so game code sees a key go up without polling.
        input.unhandled_input.connect([&](InputEvent& e) {
            if (!e.pressed) released.push_back(e);
        });
        input.dispatch(InputEvent::key_event(Key::Left, true));
        input.dispatch(InputEvent::touch(2, {100, 200}, true));
        input.dispatch(InputEvent::mouse_button(MouseButton::Left, {3, 4}, true));
        if (by_pause) input.notify_paused(true);
        else input.notify_focus(false);
        EXPECT_FALSE(input.is_key_pressed(Key::Left));
        EXPECT_TRUE(input.touches().empty());
        EXPECT_FALSE(input.is_mouse_button_pressed(MouseButton::Left));
        // One release each for the key, the finger and the mouse button. The check is fatal
        // because the next line indexes the list.
        ASSERT_EQ(released.size(), 3u);
        // Touches are released first, although the key went down before the finger.
        const InputEvent& touch = released[0];
        EXPECT_EQ(touch.type, InputEventType::ScreenTouch);
        EXPECT_EQ(touch.index, 2);
        EXPECT_TRUE(touch.canceled) << "a touch the app lost is a cancelled release";
    }
}

TEST(Input, ActionsMatchTheirBindingsAndVibrationGoesToThePlatform) {
    SceneTree tree;
    Input& input = tree.service<Input>();
    input.actions().bind_key("boost", Key::B);
    input.actions().bind_joypad_button("boost", 3);
    EXPECT_TRUE(input.is_action_event(InputEvent::key_event(Key::B, true), "boost"));
    // Built field by field, with pressed left at its default: the match rests on the event type
    // and the button number.
    InputEvent pad;
    pad.type = InputEventType::JoypadButton;
    pad.joypad_button = 3;
    EXPECT_TRUE(input.is_action_event(pad, "boost"));
    EXPECT_FALSE(input.is_action_event(InputEvent::key_event(Key::N, true), "boost"));
    // An action nobody defined matches nothing.
    EXPECT_FALSE(input.is_action_event(InputEvent::key_event(Key::B, true), "missing_action"));
    // The platform's Back key is bound to ui_cancel without any setup here.
    EXPECT_TRUE(input.is_action_event(InputEvent::key_event(Key::Back, true), "ui_cancel"));

    input.vibrate(40);  // no handler: nothing happens
    std::vector<std::pair<int, float>> calls;
    input.set_vibration_handler([&](int ms, float a) { calls.emplace_back(ms, a); });
    // The strength is clamped to 1, so 3.0 reaches the handler as 1.0.
    input.vibrate(40, 3.0f);
    // A duration of zero, like the negative strength below, never reaches the handler, which
    // leaves one recorded call.
    input.vibrate(0);
    input.vibrate(20, -1.0f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(40, 1.0f));
}

// On an AZERTY keyboard the key a US layout calls W is named Z: it still drives by its place,
// and a release named otherwise than its press (the layout switched meanwhile) still lets go.
TEST(Input, KeysAreHeldByTheirPlaceWhateverTheLayoutNamesThem) {
    SceneTree tree;
    Input& input = tree.service<Input>();
    // The first key is the name the layout gives, the last one the place on the keyboard. Polling
    // by name and by place are kept apart: Z is held by name and W by place.
    input.dispatch(InputEvent::key_event(Key::Z, true, false, /*physical=*/Key::W));
    EXPECT_TRUE(input.is_physical_key_pressed(Key::W));
    EXPECT_FALSE(input.is_physical_key_pressed(Key::Z));
    EXPECT_TRUE(input.is_key_pressed(Key::Z));
    // The release carries the name W, but Z was the name noted at the press. Matching by place
    // finds that press and lets both go; matching by name would leave Z held for good.
    input.dispatch(InputEvent::key_event(Key::W, false, false, Key::W));
    EXPECT_FALSE(input.is_physical_key_pressed(Key::W));
    EXPECT_FALSE(input.is_key_pressed(Key::Z));

    // Losing focus must clear the key under its place and its name alike.
    input.dispatch(InputEvent::key_event(Key::Q, true, false, Key::A));
    input.notify_focus(false);
    EXPECT_FALSE(input.is_physical_key_pressed(Key::A));
    EXPECT_FALSE(input.is_key_pressed(Key::Q));
}
