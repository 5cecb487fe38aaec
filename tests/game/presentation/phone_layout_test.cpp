// A phone in landscape (844 × 390 points): laid out at the logical size the content scale gives,
// the driving pads leave the player's car in view while a round runs.
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/camera_3d.hpp"
#include "engine/ui/ui_harness.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/round/shell_fixture.hpp"
#include "game/touch/drive_pad.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(PhoneLayout, ThePadsLeaveTheCarInView) {
    test_support::ShellFixture s;
    const Vector2 logical = Vector2(844, 390) / UiRuntime::content_scale_for({844, 390}, {844, 390});
    UiHarness ui{s.tree, logical};
    s.step();
    s.scene->round().start_game(test_support::ShellFixture::profile());
    ASSERT_TRUE(s.step_until([&] { return s.scene->round().match_info().phase == MatchPhase::Racing && s.scene->round().countdown() <= 0.0; }, 600));
    s.step(30);
    ui.layout();
    ASSERT_TRUE(s.scene->round().car() && s.scene->camera);
    const Vector2 car = s.scene->camera->unproject_position(s.scene->round().car()->global_position(), logical);
    ASSERT_TRUE(Rect2({}, logical).has_point(car)) << car.x << ", " << car.y;
    // The car's body around its centre point, as the chase camera frames it.
    const Rect2 body(car.x - 50, car.y - 30, 100, 60);
    int controls = 0;
    std::function<void(Node*)> walk = [&](Node* node) {
        for (const auto& child : node->children()) {
            auto* c = dynamic_cast<Control*>(child.get());
            if (c && !c->is_visible_in_tree()) continue;
            // The joystick's control is its touch area, the whole screen; only its pads are drawn.
            if (dynamic_cast<DrivePad*>(child.get())) {
                ++controls;
                EXPECT_FALSE(c->global_rect().intersects(body)) << c->name() << " covers the car " << c->global_rect().position.x << "," << c->global_rect().position.y << " " << c->global_rect().size.x << "x" << c->global_rect().size.y << " car " << car.x << "," << car.y;
                continue;
            }
            walk(child.get());
        }
    };
    walk(s.tree.root());
    EXPECT_GT(controls, 0) << "the pads are on screen";
}
