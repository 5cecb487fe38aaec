// The short-tap rules of the badge grid: the button's own rule (12 px, 600 ms, emulated mouse
// ignored for 600 ms after a touch) and the tap-safe scroll area's (8 px, 600 ms, drags scroll).
#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/badges/badge_scroll.hpp"
#include "game/badges/short_tap_button.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// One button in a tree with a clock the test moves by hand. Members are built in this order and
// destroyed in reverse, so the clock is there before the tree and outlives it. The handlers keep a
// pointer to this object, so it must stay where it was built.
struct LoneButton {
    clock::FakeClock clock;
    SceneTree tree;
    UiHarness ui{tree, {800, 600}};
    ShortTapButton* button = nullptr;
    int taps = 0, presses = 0;

    LoneButton() {
        auto* root = tree.root()->emplace_child<Control>("Root");
        root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        button = root->emplace_child<ShortTapButton>("Tap", "Équiper");
        button->set_position({100, 100});
        button->set_size({200, 80});
        button->short_tapped.connect([this] { ++taps; });
        button->pressed.connect([this] { ++presses; });
        // The layout has to run before the first press, so that the press finds the button at its
        // place.
        ui.layout();
    }
    // The middle of the button: 100 + 200 / 2 across and 100 + 80 / 2 down.
    Vector2 centre() const { return {200, 140}; }
};

}  // namespace

TEST(ShortTapButton, ATapCountsWithinTwelvePixelsAndSixHundredMilliseconds) {
    struct Case {
        float moved;
        std::uint64_t held_ms;
        int taps;
    };
    // Both limits are inclusive: 12 px and 600 ms still count, 13 px or 601 ms do not. Each bad
    // row breaks just one limit, which shows that either is enough to refuse the tap.
    const Case cases[] = {{0, 0, 1}, {10, 590, 1}, {12, 600, 1}, {13, 100, 0}, {0, 601, 0}};
    for (const Case& c : cases) {
        LoneButton s;
        s.ui.press(s.centre(), 0);
        s.clock.advance_msec(c.held_ms);
        s.ui.release(s.centre() + Vector2(c.moved, 0), 0);
        EXPECT_EQ(s.taps, c.taps) << c.moved << " px after " << c.held_ms << " ms";
        EXPECT_EQ(s.presses, 0) << "the ordinary press never fires";
    }
}

TEST(ShortTapButton, AMoveFarFromThePressDisarmsEvenIfItComesBack) {
    LoneButton s;
    s.ui.press(s.centre(), 0);
    // 20 px down is y = 160, still inside the button, which ends at 180. So it is the distance
    // that disarms the press, not leaving the button, and the release at 0 px does not arm it
    // again.
    s.ui.move(s.centre() + Vector2(0, 20), 0);
    s.ui.release(s.centre(), 0);
    EXPECT_EQ(s.taps, 0);
}

TEST(ShortTapButton, ATouchAndTheMouseClickEmulatedFromItActOnce) {
    LoneButton s;
    s.ui.press(s.centre(), 0);
    s.ui.release(s.centre(), 0);
    // The last argument marks the event as emulated from a touch. The clock has not moved since
    // the release, so this click falls inside the 600 ms window.
    s.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, s.centre(), true, true));
    s.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, s.centre(), false, true));
    EXPECT_EQ(s.taps, 1);
    // Past the window a real mouse click counts again.
    s.clock.advance_msec(601);
    s.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, s.centre(), true));
    s.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, s.centre(), false));
    EXPECT_EQ(s.taps, 2);
}

TEST(ShortTapButton, TheAcceptActionTapsAndADisabledButtonIgnoresEverything) {
    LoneButton s;
    // The key goes to the focused control, so without focus Enter would not reach the button.
    s.button->grab_focus();
    s.ui.key(Key::Enter);
    EXPECT_EQ(s.taps, 1);
    // The count stays at 1 through both a key press and a full touch, so disabling closes both
    // ways in.
    s.button->set_disabled(true);
    s.ui.key(Key::Enter);
    s.ui.press(s.centre(), 0);
    s.ui.release(s.centre(), 0);
    EXPECT_EQ(s.taps, 1);
}

namespace {

// A scroll area 400 px high holding a column of buttons 120 px apart, taller than the area.
struct Grid {
    clock::FakeClock clock;
    SceneTree tree;
    UiHarness ui{tree, {800, 600}};
    BadgeScroll* scroll = nullptr;
    std::vector<ShortTapButton*> buttons;
    std::vector<int> taps;

    Grid() {
        auto* root = tree.root()->emplace_child<Control>("Root");
        root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        scroll = root->emplace_child<BadgeScroll>();
        scroll->set_position({0, 0});
        scroll->set_size({600, 400});
        scroll->column()->separation = 40;
        // Eight buttons of 80 px with gaps of 40 take 8 * 80 + 7 * 40 = 920 px against a height of
        // 400, which leaves room to scroll for the 60 px drag below.
        for (int i = 0; i < 8; ++i) {
            auto* b = scroll->column()->emplace_child<ShortTapButton>("Equip" + std::to_string(i), "Équiper");
            b->set_custom_minimum_size({300, 80});
            taps.push_back(0);
            // The index is captured by value because the handler outlives the loop. It looks up
            // taps[i] when it runs, so the vector may still grow and move its elements after this.
            b->short_tapped.connect([this, i] { ++taps[i]; });
            buttons.push_back(b);
        }
        ui.layout();
        ui.frame();
    }
    // Looked up at the time of the call, so after a scroll the answer differs. A gesture that
    // scrolls must keep the point it started from.
    Vector2 on(int i) { return ui.center_of("Equip" + std::to_string(i)); }
    // Checked along with a single button's count, this also catches a tap that went to the wrong
    // button or was counted twice.
    int total() const {
        int n = 0;
        for (int t : taps) n += t;
        return n;
    }
};

}  // namespace

TEST(BadgeScroll, AShortStillReleaseTapsTheButtonUnderThePressOnce) {
    Grid g;
    const Vector2 at = g.on(1);
    g.ui.press(at, 0);
    g.clock.advance_msec(500);
    g.ui.move(at + Vector2(6, 0), 0);
    g.ui.release(at + Vector2(6, 0), 0);
    EXPECT_EQ(g.taps[1], 1);
    EXPECT_EQ(g.total(), 1);
    EXPECT_EQ(g.scroll->scroll_vertical(), 0);
}

TEST(BadgeScroll, GesturesThatAreNoTapPressNothing) {
    struct Case {
        const char* what;
        std::vector<Vector2> path;  // moves after the press, relative to it
        std::uint64_t held_ms;
        int scrolled;  // offset after the last move
    };
    // The area's limit is 8 px, so 9 px is already a drag, and coming back does not make it a tap
    // again. 10 px sideways would pass the button's own 12 px rule, which shows that the area's
    // stricter one decides. The drag to -60 scrolls the full 60, so the first 8 px are not lost.
    const Case cases[] = {
        {"nine pixels down and back", {{0, -9}, {0, 0}}, 100, 0},
        {"ten pixels sideways", {{10, 0}}, 100, 0},
        {"held still too long", {}, 700, 0},
        {"a drag up", {{0, -30}, {0, -60}}, 100, 60},
    };
    for (const Case& c : cases) {
        Grid g;
        const Vector2 at = g.on(1);
        g.ui.press(at, 0);
        g.clock.advance_msec(c.held_ms);
        // The gesture that comes back ends at offset 0, so only the highest offset on the way
        // shows that the content moved at all.
        int peak = 0;
        for (const Vector2& step : c.path) {
            g.ui.move(at + step, 0);
            peak = std::max(peak, g.scroll->scroll_vertical());
        }
        // The release is at the last point of the path, or at the press itself when there were no
        // moves.
        const Vector2 end = at + (c.path.empty() ? Vector2() : c.path.back());
        g.ui.release(end, 0);
        EXPECT_EQ(g.total(), 0) << c.what;
        EXPECT_EQ(g.scroll->scroll_vertical(), c.scrolled) << c.what;
        if (std::string(c.what) == "nine pixels down and back") {
            EXPECT_EQ(peak, 9) << "the content followed the finger";
        }
    }
}

TEST(BadgeScroll, AReleaseOnAnotherButtonOrAfterACancelPressesNothing) {
    Grid g;
    g.ui.press(g.on(0), 0);
    g.ui.release(g.on(1), 0);
    EXPECT_EQ(g.total(), 0);
    g.ui.press(g.on(2), 0);
    // Press and release are at the same point with no time between them, which would be a tap, so
    // only the cancel can explain the missing one.
    g.scroll->cancel();  // a page refresh in the middle of the gesture
    g.ui.release(g.on(2), 0);
    EXPECT_EQ(g.total(), 0);
}

TEST(BadgeScroll, MouseClicksEmulatedFromATouchHaveNoEffect) {
    Grid g;
    // No touch comes before this click, so the area drops emulated clicks by their mark alone, not
    // by the time since a touch as the lone button does.
    g.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, g.on(0), true, true));
    g.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, g.on(0), false, true));
    EXPECT_EQ(g.total(), 0);
    // A real mouse click is a tap like a finger's.
    g.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, g.on(0), true));
    g.ui.input().dispatch(InputEvent::mouse_button(MouseButton::Left, g.on(0), false));
    EXPECT_EQ(g.taps[0], 1);
}

TEST(BadgeScroll, ASecondFingerIsJudgedByTheButtonsOwnRule) {
    Grid g;
    g.ui.press(g.on(2), 0);  // followed by the area
    // The area follows one pointer at a time. The second finger can only reach the button's own
    // rule while the first is still held here.
    ASSERT_EQ(g.scroll->followed_pointer(), 0);
    g.ui.press(g.on(1), 1);
    g.clock.advance_msec(100);
    g.ui.release(g.on(1) + Vector2(10, 0), 1);
    EXPECT_EQ(g.taps[1], 1) << "10 px is within the button's 12";
    g.ui.press(g.on(1), 1);
    g.ui.release(g.on(1) + Vector2(0, 0), 1);
    EXPECT_EQ(g.taps[1], 2);
    // The first finger was held still for 100 ms, so it remains a valid tap in spite of the two
    // taps made meanwhile.
    g.ui.release(g.on(2), 0);
    EXPECT_EQ(g.taps[2], 1);
}

TEST(BadgeScroll, APressOnTheVisibleBarIsLeftToTheBar) {
    Grid g;
    // Without a visible bar the press below would test something else, so the test stops here.
    ASSERT_TRUE(g.scroll->bar_visible(1));
    const Rect2 bar = g.scroll->bar_rect(1);
    // The bar's rectangle is relative to the area, so the area's global position is added.
    g.ui.press(g.scroll->global_rect().position + bar.center(), 0);
    EXPECT_EQ(g.scroll->followed_pointer(), -1);
}
