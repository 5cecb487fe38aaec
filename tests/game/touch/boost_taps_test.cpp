// The local player's gas double taps as the round boost's request count: keys, the gas pad's
// touches and the mouse.
#include "game/touch/boost_taps.hpp"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event.hpp"
#include "engine/ui/control.hpp"

using namespace velkstra;
using namespace velkstra::game;

// Times are passed in as arguments, so the test needs no clock. Releases from a pointer carry no
// time, so the gap that matters runs from press to press.
TEST(BoostInput, CountsGasDoubleTapsFromKeysAndPads) {
    BoostInput input;
    constexpr int W = 119, UP = 1073741906;
    input.key(W, true, 0.0);
    input.key(UP, true, 0.05);  // ignored while W holds the pedal
    // W goes down at 0.0 and again at 0.2, which makes the pair. The press of UP in between
    // neither counts as the second tap nor replaces W as the first.
    input.key(W, false, 0.1);
    input.key(UP, false, 0.12);
    input.key(W, true, 0.2);
    EXPECT_EQ(input.sequence, 1);
    input.key(W, true, 0.21);  // an echo of a held key does nothing
    EXPECT_EQ(input.sequence, 1);
    input.key(W, false, 0.3);
    // A pointer forms its own pair: presses at 1.0 and 1.2 raise the count from 1 to 2.
    input.pointer_pressed(0, 1.0);
    input.pointer_released(0);
    input.pointer_pressed(0, 1.2);
    EXPECT_EQ(input.sequence, 2);
    input.new_round();
    EXPECT_EQ(input.sequence, 0);
}

TEST(BoostInput, GasPadEvents) {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    auto* pad = root->emplace_child<Control>("Gas");
    pad->set_position({800, 400});
    pad->set_size({150, 150});
    const Vector2 on{850, 450}, off{100, 100};
    BoostInput input;
    auto send = [&](const InputEvent& e, double t, bool allowed = true) { input.handle(e, pad, allowed, t); };

    send(InputEvent::touch(0, on, true), 0.0);
    send(InputEvent::touch(0, on, false), 0.1);
    send(InputEvent::touch(0, on, true), 0.2);
    EXPECT_EQ(input.sequence, 1) << "two taps on the pad";
    // The finger is lifted before the next block, so that no held pointer carries over into it.
    send(InputEvent::touch(0, on, false), 0.25);

    send(InputEvent::touch(1, off, true), 1.0);
    send(InputEvent::touch(1, off, false), 1.05);
    send(InputEvent::touch(1, off, true), 1.1);
    EXPECT_EQ(input.sequence, 1) << "taps beside the pad do not count";

    send(InputEvent::touch(2, on, true), 2.0);
    send(InputEvent::drag(2, off), 2.05);  // slid off: the tap is cancelled
    // This press comes 0.1 after the first one and would complete a pair if sliding off had not
    // cancelled that tap.
    send(InputEvent::touch(2, on, true), 2.1);
    EXPECT_EQ(input.sequence, 1);
    send(InputEvent::touch(2, on, false), 2.15);

    send(InputEvent::mouse_button(MouseButton::Left, on, true), 3.0);
    send(InputEvent::mouse_button(MouseButton::Left, on, false), 3.1);
    send(InputEvent::mouse_button(MouseButton::Left, on, true), 3.2);
    EXPECT_EQ(input.sequence, 2) << "the mouse works like a finger";
    send(InputEvent::mouse_button(MouseButton::Left, on, false), 3.25);

    send(InputEvent::key_event(Key::Z, true), 4.0);
    send(InputEvent::key_event(Key::Z, true, true), 4.05);  // echo
    send(InputEvent::key_event(Key::Z, false), 4.1);
    send(InputEvent::key_event(Key::Z, true), 4.2);
    EXPECT_EQ(input.sequence, 3) << "Z serves French keyboards";
    send(InputEvent::key_event(Key::Z, false), 4.25);

    // A tap made while boosting is not allowed is forgotten, not completed later.
    send(InputEvent::touch(0, on, true), 5.0);
    // Only the release is sent with boosting disallowed, and that is enough to drop the tap begun
    // at 5.0. Otherwise the press at 5.1 would complete it.
    send(InputEvent::touch(0, on, false), 5.05, false);
    send(InputEvent::touch(0, on, true), 5.1);
    EXPECT_EQ(input.sequence, 3);
    send(InputEvent::touch(0, on, false), 5.15);

    // A hidden pad forgets pending taps.
    send(InputEvent::touch(0, on, true), 6.0);
    send(InputEvent::touch(0, on, false), 6.05);
    pad->hide();
    // The touch that arrives while the pad is hidden clears the tap from 6.0, so the press at 6.15
    // finds nothing to complete.
    send(InputEvent::touch(0, on, true), 6.1);
    pad->show();
    send(InputEvent::touch(0, on, true), 6.15);
    EXPECT_EQ(input.sequence, 3);
}
