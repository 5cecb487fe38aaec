// The start button of each mode's set-up page lies whole in the page's visible area: on a
// desktop window as the page opens, and on a phone in landscape after one screen of scrolling.
#include <gtest/gtest.h>

#include "engine/ui/scroll_container.hpp"
#include "game/menu/modes_page.hpp"
#include "menu_fixture.hpp"

using namespace velkstra;

namespace {

struct Case {
    const char* mode;
    Vector2 window;
    int screens;  // how many screens the player scrolls first
};

// A phone of 844 × 390 points lays out at the content scale's logical size, 1168 × 540.
constexpr Case CASES[] = {
    {"ramp", {1280, 720}, 0},     {"coliseum", {1280, 720}, 0}, {"fugitive", {1280, 720}, 0},
    {"ramp", {1168, 540}, 1},     {"coliseum", {1168, 540}, 1}, {"fugitive", {1168, 540}, 1},
};

TEST(ModeStartFold, StartButtonLiesInTheVisibleArea) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.mode) + " at " + std::to_string(int(c.window.x)) + "x" + std::to_string(int(c.window.y)));
        test_support::MenuFixture f;
        f.ui.resize(c.window);
        f.garage->navigate("modes");
        f.garage->modes_page->choose(c.mode);
        f.ui.frame();
        f.ui.frame();
        Control* action = f.ui.find("ModeAction");
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->is_visible_in_tree());
        ScrollContainer* view = nullptr;
        for (Node* n = action->parent(); n && !view; n = n->parent()) view = dynamic_cast<ScrollContainer*>(n);
        ASSERT_NE(view, nullptr);
        view->set_scroll_vertical(c.screens * static_cast<int>(view->size().y));
        f.ui.frame();
        const Rect2 seen = view->global_rect().intersection(Rect2({0, 0}, c.window));
        const Rect2 r = action->global_rect();
        EXPECT_GE(r.position.y, seen.position.y - 0.5f) << "top " << r.position.y;
        EXPECT_LE(r.end().y, seen.end().y + 0.5f) << "bottom " << r.end().y << " below the view's " << seen.end().y;
        EXPECT_GE(r.position.x, seen.position.x - 0.5f);
        EXPECT_LE(r.end().x, seen.end().x + 0.5f);
    }
}

}  // namespace
