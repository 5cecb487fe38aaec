// The previews' camera: the drag reader's numbers (which pointer drives it, turn and tilt per
// pixel, the limits), the framing that puts every point of a car in view from one direction, and
// the car preview using both (a new vehicle starts at the first view, the tilt widens the view).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/fugitif_view/truck_preview.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/sub_viewport.hpp"
#include "game/garage/car_preview.hpp"
#include "game/garage/preview_framing.hpp"
#include "game/garage/preview_rotation.hpp"

namespace velkstra::game {
namespace {

constexpr double PI = std::numbers::pi;

// All rows go through one reader, so their order is part of the test: each relies on the presses
// and releases before it. The expected values follow two rates, 2π per 640 px across with the sign
// reversed, and π per 1440 px down: 64 px right gives −2π/10 and 144 px down gives π/10.
TEST(PreviewRotation, OneFingerOrARealMouseTurnsAndTilts) {
    struct Step {
        InputEvent event;
        // Radians expected from this one event, not the running total.
        double turn, tilt;
        const char* what;
    };
    const Step steps[] = {
        {InputEvent::drag(0, {}, {64, 0}), 0, 0, "a drag before any press"},
        {InputEvent::touch(0, {}, true), 0, 0, "finger 0 down: tracked"},
        {InputEvent::drag(0, {}, {64, 0}), -2 * PI / 10, 0, "64 px right: a tenth of a turn, the yaw lowers"},
        {InputEvent::drag(0, {}, {0, 144}), 0, PI / 10, "144 px down: a tenth of π of tilt"},
        {InputEvent::touch(1, {}, true), 0, 0, "a second finger"},
        {InputEvent::drag(1, {}, {64, 0}), 0, 0, "the second finger does nothing"},
        {InputEvent::mouse_motion({}, {64, 0}, 1, true), 0, 0, "mouse emulated from the touch is ignored"},
        {InputEvent::touch(0, {}, false), 0, 0, "finger 0 up"},
        {InputEvent::drag(0, {}, {64, 0}), 0, 0, "no longer tracked"},
        {InputEvent::mouse_button(MouseButton::Left, {}, true), 0, 0, "left button down"},
        {InputEvent::mouse_motion({}, {-32, 72}, 1), 2 * PI / 20, PI / 20, "mouse drag"},
        {InputEvent::mouse_button(MouseButton::Left, {}, false), 0, 0, "left button up"},
        {InputEvent::mouse_motion({}, {-32, 72}), 0, 0, "motion without the button"},
    };
    PreviewRotation reader;
    for (const Step& s : steps) {
        const PreviewRotation::Motion m = reader.motion_for(s.event);
        EXPECT_NEAR(m.turn, s.turn, 1e-12) << s.what;
        EXPECT_NEAR(m.tilt, s.tilt, 1e-12) << s.what;
    }
    // The finger is pressed and then forgotten by reset, so its drag of 10 px both ways reads as
    // zero; without the reset it would give a turn of −2π/64.
    reader.motion_for(InputEvent::touch(3, {}, true));
    reader.reset();
    EXPECT_TRUE(reader.motion_for(InputEvent::drag(3, {}, {10, 10})).zero()) << "reset forgets the finger";
}

TEST(PreviewRotation, TurnWrapsAndTiltStopsAtItsLimits) {
    EXPECT_NEAR(PreviewRotation::MIN_TILT, -25.0 * PI / 180.0, 1e-12);
    EXPECT_NEAR(PreviewRotation::MAX_TILT, 8.0 * PI / 180.0, 1e-12);
    // 3.0 + 0.5 is past π, so a whole turn is taken off and 3.5 becomes about −2.78; the line
    // below is the mirror case.
    EXPECT_NEAR(PreviewRotation::turned(3.0, 0.5), 3.5 - 2 * PI, 1e-12);
    EXPECT_NEAR(PreviewRotation::turned(-3.0, -0.5), 2 * PI - 3.5, 1e-12);
    // A tilt is clamped, not wrapped: −1.0 rad is about −57° and stops at −25°, while 0.05 + 0.02
    // stays under the 8° limit, about 0.14 rad, and is kept as it is.
    EXPECT_DOUBLE_EQ(PreviewRotation::tilted(0.0, -1.0), PreviewRotation::MIN_TILT);
    EXPECT_DOUBLE_EQ(PreviewRotation::tilted(0.0, 1.0), PreviewRotation::MAX_TILT);
    EXPECT_DOUBLE_EQ(PreviewRotation::tilted(0.05, 0.02), 0.07);
}

// Where each point lands in a view of `size`, in −1..1 of the half-width and half-height.
Vector2 on_screen(const Camera3D& camera, const Vector3& p, Vector2 size) {
    const Vector2 px = camera.unproject_position(p, size);
    // Pixel 0 maps to −1, the middle to 0 and the far edge to 1. The callers compare absolute
    // values, so the direction of y does not matter to them.
    return {px.x / size.x * 2 - 1, px.y / size.y * 2 - 1};
}

TEST(PreviewFraming, EveryPointInViewWithTheMarginAndTheDirectionKept) {
    const std::vector<Vector3> car = {{-1, 0, -2.2f}, {1, 0, -2.2f}, {-1, 1.3f, -2.2f}, {1, 1.3f, 2.2f},
                                      {-1, 0, 2.2f},  {1, 0, 2.2f},  {-1, 1.3f, 2.2f},  {1, 1.3f, -2.2f}};
    const Vector3 direction(3.8f, 3.1f, -5.5f);
    // Wide, square and tall views, so that the width sets the distance in some and the height in
    // others.
    for (const Vector2 size : {Vector2(512, 384), Vector2(320, 320), Vector2(900, 300), Vector2(200, 500)}) {
        Camera3D camera;
        camera.fov = 28;
        preview_framing::fit(camera, car, size, direction);
        // A camera looks along its −z axis, so standing on the `direction` side of the car means
        // looking along −direction.
        EXPECT_TRUE((-camera.transform().basis.z()).normalized().is_equal_approx(-direction.normalized()))
            << "the view direction never changes";
        double widest = 0;
        for (const Vector3& p : car) {
            const Vector2 s = on_screen(camera, p, size);
            // The margin is a tenth: 1 / 1.1 is about 0.909 of the half-size, with a thousandth
            // more for rounding.
            EXPECT_LE(std::abs(s.x), 1.0f / 1.1f + 1e-3f) << size.x << " × " << size.y;
            EXPECT_LE(std::abs(s.y), 1.0f / 1.1f + 1e-3f) << size.x << " × " << size.y;
            widest = std::max({widest, double(std::abs(s.x)), double(std::abs(s.y))});
        }
        // The limits above would also pass with the camera far too distant; this lower bound
        // refuses that.
        EXPECT_GT(widest, 0.8) << "the car fills the view, " << size.x << " × " << size.y;
    }
    Camera3D untouched;
    const Transform3D before = untouched.transform();
    preview_framing::fit(untouched, {}, {512, 384}, direction);
    preview_framing::fit(untouched, car, {0.5f, 384}, direction);
    EXPECT_TRUE(untouched.transform().is_equal_approx(before)) << "no points or no pixels: nothing moves";
}

TEST(CarPreview, TheCarStaysInViewAsItTurnsAndTiltsAndANewVehicleRecentres) {
    CarPreview preview("Preview", 512, 384);
    preview.set_interactive(true);
    preview.show_car(CarSelection{});
    const Vector2 size(512, 384);
    const Transform3D first = preview.camera()->transform();
    // The second step is larger than the tilt limits, so the clamp is reached, and the turns do
    // not cancel out, which the check that the same vehicle keeps its angle needs.
    for (const PreviewRotation::Motion step : {PreviewRotation::Motion{0, 0}, {1.2, -1.0}, {1.9, 0.5}, {-2.7, 0.3}}) {
        preview.rotate(step);
        EXPECT_LE(preview.tilt(), PreviewRotation::MAX_TILT);
        EXPECT_GE(preview.tilt(), PreviewRotation::MIN_TILT);
        // The angle widens by 22 degrees per radian of tilt either way: at −25°, about 0.436 rad,
        // that adds some 9.6 degrees.
        EXPECT_NEAR(preview.camera()->fov, CarPreview::FOV + std::abs(preview.tilt()) * 22.0, 1e-4);
        // Read right to left: the car's own space, then its parent's, then the stage's, which
        // gives the points as the camera's world sees them. Leaving one out would test the box in
        // the wrong place or at the wrong angle.
        const Transform3D to_view = preview.stage()->transform() * preview.car()->parent_3d()->transform() *
                                    preview.car()->transform();
        for (const Vector3& p : preview_framing::points(preview_framing::bounds(*preview.car()), to_view)) {
            const Vector2 s = on_screen(*preview.camera(), p, size);
            EXPECT_LE(std::abs(s.x), 1.0f) << "yaw " << preview.yaw() << ", tilt " << preview.tilt();
            EXPECT_LE(std::abs(s.y), 1.0f) << "yaw " << preview.yaw() << ", tilt " << preview.tilt();
        }
    }
    CarSelection same;
    same.paint = "blue";
    preview.show_car(same);
    EXPECT_NE(preview.yaw(), 0.0) << "the same vehicle keeps its angle";
    CarSelection other;
    other.vehicle = 3;
    preview.show_car(other);
    EXPECT_EQ(preview.yaw(), 0.0);
    EXPECT_EQ(preview.tilt(), 0.0);
    preview.show_car(CarSelection{});
    EXPECT_TRUE(preview.camera()->transform().is_equal_approx(first)) << "back to the first view exactly";
}

// A finger held when the window loses its focus (or the preview is hidden) is forgotten: its
// release never arrives, and a later drag must not turn the car or the truck.
TEST(CarPreview, LosingFocusOrVisibilityForgetsTheDrag) {
    SceneTree tree;
    UiHarness ui{tree};
    auto* car = tree.root()->add(std::make_unique<CarPreview>());
    auto* truck = tree.root()->add(std::make_unique<TruckPreview>());
    for (PreviewRotation* reader : {&car->rotation_input, &truck->rotation_input}) reader->motion_for(InputEvent::touch(0, {}, true));
    ui.input().notify_focus(false);
    EXPECT_TRUE(car->rotation_input.motion_for(InputEvent::drag(0, {}, {40, 0})).zero());
    EXPECT_TRUE(truck->rotation_input.motion_for(InputEvent::drag(0, {}, {40, 0})).zero());
    // Pressed again because the focus loss has already cleared the finger; otherwise the check
    // after hide() would pass whatever hide() does.
    car->rotation_input.motion_for(InputEvent::touch(0, {}, true));
    car->hide();
    EXPECT_TRUE(car->rotation_input.motion_for(InputEvent::drag(0, {}, {40, 0})).zero()) << "hidden";
}

}  // namespace
}  // namespace velkstra::game
