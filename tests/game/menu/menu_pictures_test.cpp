// Pictures of the main menu pages drawn headless, saved under the build folder
// ("menu_pictures/") so anyone can look at them: the home page, its play chooser, the mode chooser in each mode,
// the settings, the garage page, a choice overlay and the keypad, on a desktop window and at the
// logical size of a phone in landscape. Each picture must show the menu (paper pixels) and differ from the others,
// and each page's primary action must lie on screen, or be brought there by the page's own scroll.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/menu/compact_choice.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/garage_menu_page.hpp"
#include "game/menu/home_page.hpp"
#include "game/menu/modes_page.hpp"
#include "game/menu/number_picker.hpp"
#include "game/menu/store_page.hpp"
#include "game/progression/profiles.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"
#include "menu_pictures.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

struct Size {
    int w, h;
    const char* tag;
};

// The button lies on screen, inside every container that clips it, once the scroll containers
// around it have brought it into view (as the wheel, a drag or the focus would).
void expect_reachable(Control& menu, const char* name, SceneTree& tree, Vector2 screen) {
    SCOPED_TRACE(name);
    Control* button = nullptr;
    std::function<void(Node&)> find = [&](Node& n) {
        if (button) return;
        if (auto* c = dynamic_cast<Control*>(&n); c && c->name() == name && c->is_visible_in_tree()) button = c;
        for (const auto& child : n.children()) find(*child);
    };
    find(menu);
    ASSERT_NE(button, nullptr) << "the primary action is shown";
    std::vector<ScrollContainer*> scrolls;
    for (Node* n = button->parent(); n; n = n->parent())
        if (auto* sc = dynamic_cast<ScrollContainer*>(n)) scrolls.push_back(sc);
    for (ScrollContainer* sc : scrolls) sc->ensure_control_visible(button);
    tree.iteration(1.0 / 60.0);
    const Rect2 r = button->global_rect();
    EXPECT_GE(r.position.x, -0.5f);
    EXPECT_GE(r.position.y, -0.5f);
    EXPECT_LE(r.end().x, screen.x + 0.5f) << "right edge " << r.end().x;
    EXPECT_LE(r.end().y, screen.y + 0.5f) << "bottom edge " << r.end().y;
    for (Node* n = button->parent(); n; n = n->parent())
        if (auto* c = dynamic_cast<Control*>(n); c && c->clip_contents) {
            const Rect2 clip = c->global_rect();
            EXPECT_LE(r.end().y, clip.end().y + 0.5f) << "cut by " << c->name();
            EXPECT_GE(r.position.y, clip.position.y - 0.5f) << "cut by " << c->name();
        }
    for (ScrollContainer* sc : scrolls) sc->set_scroll_offset({0, 0});
}

void shoot(const Size& size) {
    std::string why;
    auto renderer = test_support::headless_renderer(size.w, size.h, &why);
    if (!renderer) {
        if (test_support::in_ci()) FAIL() << "GL unavailable in CI: " << why;
        GTEST_SKIP() << "GL unavailable: " << why;
    }
    test_support::TempDir data;
    profiles::reset_state();
    profiles::prepare_installation();
    profiles::select(profiles::create_default());
    test_support::RenderScene3D s;
    auto* garage = test_support::open_garage_menu(s, *renderer);
    struct Shot {
        const char* name;
        std::function<void()> arrange;
        const char* primary;  // the page's main button, or null for an overlay
    };
    const std::vector<Shot> shots = {
        {"home", [&] { garage->navigate("home"); }, "HomePlay"},
        {"play_chooser", [&] { garage->arcade_home->open_play(); }, "HomeMode_online"},
        {"modes_king", [&] { garage->arcade_home->close_play(), garage->navigate("modes"), garage->modes_page->choose("ramp"); },
         "ModeAction"},
        {"modes_coliseum", [&] { garage->modes_page->choose("coliseum"); }, "ModeAction"},
        {"modes_fugitif", [&] { garage->modes_page->choose("fugitive"); }, "ModeAction"},
        {"track_overlay", [&] { garage->modes_page->choose("ramp"), garage->track_select->open_picker(); }, nullptr},
        {"vehicle_overlay", [&] { garage->track_select->close_picker(), garage->vehicle_select->open_picker(); }, nullptr},
        {"settings", [&] { garage->navigate("settings"); }, "SettingsReturn"},
        {"garage", [&] { garage->navigate("garage"); }, "CourseButton"},
        {"number_keypad", [&] { garage->garage_page->number->open_picker(); }, nullptr},
    };
    std::set<std::size_t> hashes;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        shot.arrange();
        s.tree.iteration(1.0 / 60.0);
        s.tree.iteration(1.0 / 60.0);
        const auto frame = renderer->capture_frame();
        ASSERT_TRUE(frame);
        const auto path = test_support::menu_picture_dir() / (std::string(shot.name) + "_" + size.tag + ".png");
        EXPECT_TRUE(frame->save_png(path)) << path;
        std::size_t hash = 0;
        int paper = 0;
        for (int y = 0; y < frame->height(); y += 7)
            for (int x = 0; x < frame->width(); x += 7) {
                const Color c = frame->get_pixel(x, y);
                hash = hash * 131 + static_cast<std::size_t>(c.r * 255) * 7 + static_cast<std::size_t>(c.g * 255) * 3 +
                       static_cast<std::size_t>(c.b * 255);
                if (c.r > 0.9f && c.g > 0.9f && c.b > 0.85f) ++paper;
            }
        EXPECT_GT(paper, 50) << "the menu's paper shows";
        EXPECT_TRUE(hashes.insert(hash).second) << "each page looks different";
        if (shot.primary) expect_reachable(*garage, shot.primary, s.tree, Vector2(float(size.w), float(size.h)));
    }
    profiles::reset_state();
}

}  // namespace

TEST(MenuPictures, DesktopWindow) { shoot({1280, 720, "1280x720"}); }
// A phone of 844 × 390 points lays out at the content scale's logical size, 1168 × 540.
TEST(MenuPictures, PhoneInLandscape) { shoot({1168, 540, "phone_1168x540"}); }
