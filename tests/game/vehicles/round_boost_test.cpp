#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input_event.hpp"
#include "engine/ui/control.hpp"
#include "game/vehicles/pedal_taps.hpp"
#include "game/vehicles/round_boost.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(RoundBoost, FiresOncePerRoundOnAGrowingSerial) {
    // Each row is one request in order; the boost state carries over between rows.
    const struct {
        std::int64_t serial;
        bool allowed;
        bool granted;
        bool new_round_before;
    } script[] = {
        {1, true, true, false},  {1, true, false, false}, {2, true, false, false},  // used
        {1, true, true, true},                                                       // next round
        {3, false, false, true}, {3, true, false, false}, {4, true, true, false},    // refused serial is spent
        {2, true, true, true},   {9, true, false, false}, {5, true, false, false},
    };
    RoundBoost boost;
    for (const auto& r : script) {
        if (r.new_round_before) boost.new_round();
        EXPECT_EQ(boost.request(r.serial, r.allowed), r.granted) << r.serial;
        if (r.granted) { EXPECT_DOUBLE_EQ(boost.remaining, RoundBoost::DURATION); }
    }
}

TEST(RoundBoost, CountsDownAndInterruptKeepsItUsed) {
    RoundBoost boost;
    ASSERT_TRUE(boost.request(1, true));
    boost.step(0.5);
    EXPECT_NEAR(boost.remaining, 0.6, 1e-12);
    boost.step(-3.0);
    EXPECT_NEAR(boost.remaining, 0.6, 1e-12) << "time never runs backwards";
    EXPECT_EQ(boost.snapshot(), Record::array({1, 0.6}));
    boost.remaining = 0.4567;
    EXPECT_EQ(boost.snapshot(), Record::array({1, 0.457}));
    boost.interrupt();
    EXPECT_FALSE(boost.active());
    EXPECT_TRUE(boost.used);
    EXPECT_FALSE(boost.request(2, true));
    boost.step(5.0);
    EXPECT_EQ(boost.remaining, 0.0);
}

TEST(RoundBoost, ValidStates) {
    const struct {
        const char* json;
        int count;
        bool valid;
    } cases[] = {
        {"[[1, 1.1]]", 1, true}, {"[[0, 0]]", 1, true},       {"[[0, 0.0], [1, 0.25]]", 2, true},
        {"[[0, 0.5]]", 1, false}, {"[[2, 0]]", 1, false},     {"[[1, 1.2]]", 1, false},
        {"[[1, -0.1]]", 1, false}, {"[[1, 0.5]]", 2, false},  {"[[1, 0.5, 0]]", 1, false},
        {"[[true, 0]]", 1, false}, {"[[1, \"0.5\"]]", 1, false}, {"[1, 0.5]", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundBoost::valid_states(Record::parse(c.json), c.count), c.valid) << c.json;
    // Non-finite numbers cannot come from JSON text; a decoder may still hand them over.
    Record nan_pair = Record::array({Record::array({1, std::numeric_limits<double>::quiet_NaN()})});
    EXPECT_FALSE(RoundBoost::valid_states(nan_pair, 1));
}

TEST(RoundBoost, AcceptTakesAReceivedPair) {
    RoundBoost boost;
    boost.accept(Record::parse("[1, 0.75]"));
    EXPECT_TRUE(boost.used);
    EXPECT_DOUBLE_EQ(boost.remaining, 0.75);
    boost.accept(Record::parse("[0, 0.0]"));
    EXPECT_FALSE(boost.used);
    EXPECT_FALSE(boost.active());
    boost.accept(Record::parse("[1, 99]"));
    EXPECT_FALSE(boost.active()) << "a pair no sender may send reads as idle";
}

TEST(PedalTaps, DoubleTapTimings) {
    // Events in order: press (p) or release (r) with a pointer id, a time, and whether a press
    // completes a double tap.
    struct Event {
        char what;
        int id;
        double t;
        bool doubled;
        bool canceled;
    };
    const struct {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"quick pair", {{'p', 0, 0.0, false, false}, {'r', 0, 0.10, false, false}, {'p', 0, 0.25, true, false}}},
        {"too slow, then a pair",
         {{'p', 0, 0.0, false, false}, {'r', 0, 0.10, false, false}, {'p', 0, 0.30, false, false},
          {'r', 0, 0.35, false, false}, {'p', 0, 0.50, true, false}}},
        {"cancelled first tap",
         {{'p', 0, 0.0, false, false}, {'r', 0, 0.05, false, true}, {'p', 0, 0.15, false, false}}},
        {"second finger while held", {{'p', 0, 0.0, false, false}, {'p', 1, 0.1, false, false}}},
        {"a third tap starts a new pair",
         {{'p', 0, 0.0, false, false}, {'r', 0, 0.05, false, false}, {'p', 0, 0.1, true, false},
          {'r', 0, 0.15, false, false}, {'p', 0, 0.2, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PedalTaps taps;
        for (const Event& e : c.events) {
            if (e.what == 'p') EXPECT_EQ(taps.press("gas", e.id, e.t), e.doubled) << e.t;
            else taps.release(e.id, e.canceled);
        }
    }
    PedalTaps taps;
    EXPECT_FALSE(taps.press("horn", 0, 0.0));
    EXPECT_FALSE(taps.held("horn"));
}

TEST(PedalTaps, BoostInputCountsGasDoubleTapsFromKeysAndPads) {
    BoostInput input;
    constexpr int W = 119, UP = 1073741906;
    input.key(W, true, 0.0);
    input.key(UP, true, 0.05);  // ignored while W holds the pedal
    input.key(W, false, 0.1);
    input.key(UP, false, 0.12);
    input.key(W, true, 0.2);
    EXPECT_EQ(input.sequence, 1);
    input.key(W, true, 0.21);  // an echo of a held key does nothing
    EXPECT_EQ(input.sequence, 1);
    input.key(W, false, 0.3);
    input.pointer_pressed(0, 1.0);
    input.pointer_released(0);
    input.pointer_pressed(0, 1.2);
    EXPECT_EQ(input.sequence, 2);
    input.new_round();
    EXPECT_EQ(input.sequence, 0);
}

TEST(PedalTaps, GasPadEvents) {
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
    send(InputEvent::touch(0, on, false), 0.25);

    send(InputEvent::touch(1, off, true), 1.0);
    send(InputEvent::touch(1, off, false), 1.05);
    send(InputEvent::touch(1, off, true), 1.1);
    EXPECT_EQ(input.sequence, 1) << "taps beside the pad do not count";

    send(InputEvent::touch(2, on, true), 2.0);
    send(InputEvent::drag(2, off), 2.05);  // slid off: the tap is cancelled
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
    send(InputEvent::touch(0, on, false), 5.05, false);
    send(InputEvent::touch(0, on, true), 5.1);
    EXPECT_EQ(input.sequence, 3);
    send(InputEvent::touch(0, on, false), 5.15);

    // A hidden pad forgets pending taps.
    send(InputEvent::touch(0, on, true), 6.0);
    send(InputEvent::touch(0, on, false), 6.05);
    pad->hide();
    send(InputEvent::touch(0, on, true), 6.1);
    pad->show();
    send(InputEvent::touch(0, on, true), 6.15);
    EXPECT_EQ(input.sequence, 3);
}
