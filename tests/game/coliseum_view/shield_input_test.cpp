// The brake double tap that raises the shield.
#include <gtest/gtest.h>

#include "engine/input/input_event.hpp"
#include "game/coliseum_view/shield_input.hpp"

namespace velkstra::game {
namespace {

InputEvent key_event(Key key, bool pressed, bool echo = false) { return InputEvent::key_event(key, pressed, echo); }

TEST(ShieldInput, DoubleTapsOnTheBrakeKeysRaiseTheSerial) {
    // One key event and its time in seconds; `echo` marks the repeats a held key sends.
    struct Tap {
        Key key;
        bool pressed;
        double at;
        bool echo = false;
    };
    struct Case {
        const char* what;
        std::vector<Tap> taps;
        std::int64_t sequence;
    };
    // The time from press to press decides: 0.2 s is a double tap and 0.3 s is not. In the echo
    // case the last press comes early enough and is no echo itself, but without a release in
    // between it is no second tap.
    const Case cases[] = {
        {"double tap", {{Key::S, true, 0.0}, {Key::S, false, 0.1}, {Key::S, true, 0.2}}, 1},
        {"too slow", {{Key::S, true, 0.0}, {Key::S, false, 0.1}, {Key::S, true, 0.3}}, 0},
        {"held key echoes", {{Key::Down, true, 0.0}, {Key::Down, true, 0.1, true}, {Key::Down, true, 0.15}}, 0},
        {"down arrow", {{Key::Down, true, 0.0}, {Key::Down, false, 0.05}, {Key::Down, true, 0.1}}, 1},
        {"other key", {{Key::W, true, 0.0}, {Key::W, false, 0.05}, {Key::W, true, 0.1}}, 0},
    };
    for (const Case& c : cases) {
        // A new object for each case, so no tap carries over into the next.
        ShieldInput input;
        for (const Tap& t : c.taps) input.handle(key_event(t.key, t.pressed, t.echo), nullptr, true, t.at);
        EXPECT_EQ(input.sequence, c.sequence) << c.what;
    }
}

TEST(ShieldInput, TapsWhileNotAllowedAreForgotten) {
    ShieldInput input;
    input.handle(key_event(Key::S, true), nullptr, false, 0.0);  // during the countdown
    input.handle(key_event(Key::S, false), nullptr, false, 0.05);
    input.handle(key_event(Key::S, true), nullptr, true, 0.1);  // racing: only a first tap
    // Had the press at 0.0 been remembered, the one at 0.1 would already have completed a double
    // tap.
    EXPECT_EQ(input.sequence, 0);
    input.handle(key_event(Key::S, false), nullptr, true, 0.15);
    input.handle(key_event(Key::S, true), nullptr, true, 0.2);
    EXPECT_EQ(input.sequence, 1);
    // S is still down here, with no release sent, so the held key must be cleared along with the
    // serial.
    input.new_round();
    EXPECT_EQ(input.sequence, 0);
    EXPECT_TRUE(input.brake_keys.empty());
}

}  // namespace
}  // namespace velkstra::game
