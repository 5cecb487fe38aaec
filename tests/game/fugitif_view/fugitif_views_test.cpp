// The off-screen views of Fugitif: the two mirrors ask for frames at 20 a second only while they
// can be seen, aim from the local cab and fit above the driving controls; the truck preview asks
// for one frame per change and none while hidden, frames by its size, wraps its turn, bounds its
// tilt and recentres exactly.
#include <gtest/gtest.h>

#include <numbers>

#include "engine/core/scene_tree.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/fugitif/fugitif_match.hpp"
#include "tests/game/fugitif/fugitif_match_probe.hpp"
#include "game/fugitif_view/rear_views.hpp"
#include "game/fugitif_view/truck_preview.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

// Sets up a duel and the mirrors that watch it. The tree owns both nodes, so the two pointers are
// valid only while it lives. The harness refers to the tree and is declared after it, so that it
// is destroyed first. The tests step the mirrors directly instead of running the tree, which
// leaves the match where the test put it.
struct MirrorRound {
    test_support::TempDir dir;
    SceneTree tree;
    UiHarness ui{tree};
    FugitifMatch* match = nullptr;
    RearViews* views = nullptr;

    MirrorRound() {
        // The locale is global state. Setting it here keeps the caption checks independent of the
        // test that ran before.
        translation::set_locale("fr");
        auto made = std::make_unique<FugitifMatch>();
        FugitifSetup setup;
        setup.duel = true;
        setup.session_id = "mirror-round";
        made->configure(std::move(setup));
        match = tree.root()->add(std::move(made));
        auto v = std::make_unique<RearViews>();
        // The mirrors get their match before they join the tree, so they are never in it without a
        // scene.
        v->scene = match;
        views = tree.root()->add(std::move(v));
        ui.layout();
    }
    std::uint64_t asked() const { return views->mirrors[0].renders_asked; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) views->step(1.0 / 60.0);
    }
};

TEST(RearViews, RenderAtTwentyAHertzOnlyWhileSeen) {
    MirrorRound r;
    // Sixty steps of 1/60 s make one second, hence about 20 requests. The margin of one on each
    // side allows for where the first request falls and for rounding in the summed steps.
    r.frames(60);
    EXPECT_GE(r.asked(), 19u);
    EXPECT_LE(r.asked(), 21u);
    EXPECT_EQ(r.views->mirrors[1].renders_asked, r.asked()) << "both mirrors render together";

    r.match->set_menu_open(true);
    const std::uint64_t before = r.asked();
    r.frames(30);
    EXPECT_EQ(r.asked(), before) << "frozen under the pause menu";
    EXPECT_EQ(r.views->mirrors[0].viewport->update_mode, SubViewport::UpdateMode::Disabled);
    r.match->set_menu_open(false);
    // One step is a third of the 1/20 s period, so a request after it shows that a new active
    // period does not wait for the period to fill.
    r.frames(1);
    EXPECT_EQ(r.asked(), before + 1) << "the first frame of an active period renders at once";

    // Ending the match is the second reason to freeze. The menu is closed again by now, so it
    // cannot be what stops the requests.
    r.match->abort("left", 0);
    const std::uint64_t finished = r.asked();
    r.frames(30);
    EXPECT_EQ(r.asked(), finished) << "frozen after the result";
}

TEST(RearViews, AimFromTheLocalCabAndFollowASlotChange) {
    MirrorRound r;
    // The slot is changed after the mirrors were built, so they pass only if they read it while
    // stepping rather than keep the one they started with.
    FugitifMatchProbe::setup(*r.match).local_slot = 1;
    const std::uint64_t before = r.asked();
    r.frames(1);
    EXPECT_EQ(r.asked(), before + 1);
    EXPECT_EQ(r.views->mirrors[0].caption->text(), "RÉTRO GAUCHE · P2");
    EXPECT_EQ(r.views->mirrors[1].caption->text(), "RÉTRO DROIT · P2");
    // Orthonormalizing removes any scale from the cab's transform, so the offset below is measured
    // in world units along the cab's own axes.
    const Transform3D cab = r.match->rigs()[1]->tractor->global_transform().orthonormalized();
    const Vector3 left = cab.xform_inv(r.views->mirrors[0].camera->global_position());
    EXPECT_NEAR(left.x, -2.1f, 1e-3);
    EXPECT_NEAR(left.y, 3.3f, 1e-3);
    // It looks backwards: along the cab's +z, a little down.
    const Vector3 forward = -r.views->mirrors[0].camera->global_transform().basis.z();
    // The cab's rear is its +z, and a camera looks along its own -z. A dot product above 0.9 keeps
    // the view within about 26 degrees of straight back, and the negative one below makes it point
    // down.
    EXPECT_GT(forward.dot(cab.basis.z()), 0.9f);
    EXPECT_LT(forward.dot(cab.basis.y()), 0.0f);
}

TEST(RearViews, FitAboveTheDrivingControls) {
    MirrorRound r;
    r.views->set_size({1280, 720});
    r.views->layout();
    EXPECT_FLOAT_EQ(r.views->mirrors[0].panel->size().x, 268.8f);  // 21 % of the width
    // This stands in for the touch controls: a band across the screen from y = 430 down to the
    // bottom edge at 720.
    r.views->joystick_region = [] { return Rect2(0, 430, 1280, 290); };
    r.views->set_size({1600, 720});
    r.views->layout();
    // 21 % of 1600 would be 336, but the panel stops at 288.
    EXPECT_FLOAT_EQ(r.views->mirrors[0].panel->size().x, 288.0f);
    // The right mirror is placed from the right edge with a margin of 24, so its left side is at
    // 1288.
    EXPECT_FLOAT_EQ(r.views->mirrors[1].panel->position().x, 1600 - 24 - 288);
    // The picture is 2.4 times as wide as it is high, which gives 120, and the panel adds 28 to
    // that: 148 in all.
    EXPECT_FLOAT_EQ(r.views->mirrors[0].panel->size().y, 288.0f / 2.4f + 28.0f);
}

TEST(TruckPreview, FramesByItsSizeAndTilt) {
    EXPECT_DOUBLE_EQ(TruckPreview::framing(1000, 400, true, 0.0), 8.0);
    EXPECT_DOUBLE_EQ(TruckPreview::framing(80, 60, false, 0.0), 10.5);
    // Tilting widens the extent by 0.9 of the angle's size, whatever its sign: 1 + 0.2 * 0.9 =
    // 1.18, so 16.5 grows to 19.47.
    EXPECT_DOUBLE_EQ(TruckPreview::framing(400, 400, true, -0.2), 16.5 * 1.18);
}

// The orthographic view's extent follows the control's shape, so the picture is drawn in that
// shape: a wide showcase, a thumbnail and a tilted square each get the extent their rule gives.
TEST(TruckPreview, TheOrthographicViewTakesTheControlsShape) {
    SceneTree tree;
    UiHarness ui{tree};
    auto* preview = tree.root()->add(std::make_unique<TruckPreview>());
    EXPECT_EQ(preview->camera->projection, Camera3D::Projection::Orthogonal);
    preview->enable_rotation();
    // This is read before the test gives the control a size, so it is the starting value and not
    // one worked out from a shape.
    EXPECT_DOUBLE_EQ(preview->camera_size, 18.0) << "the first extent";
    // The last row drags far beyond the stop, so the tilt is pi / 7.2, or 25 degrees. The factor
    // is then about 1.393 and the extent about 22.98.
    const struct {
        Vector2 size;
        bool interactive;
        double tilt_pixels;
        double extent;
        const char* what;
    } cases[] = {{{1000, 400}, true, 0, 8.0, "a wide showcase"},
                 {{80, 60}, false, 0, 10.5, "a livery thumbnail"},
                 {{400, 400}, true, -20000, 16.5 * (1 + std::numbers::pi / 7.2 * 0.9), "a square tilted to its stop"}};
    for (const auto& c : cases) {
        // The preview is shared by the rows, so each one first clears the tilt left by the row
        // before. The drag comes last, so that the extent is read once size, interactivity and
        // tilt are all in place.
        preview->recenter();
        preview->interactive = c.interactive;
        preview->set_size(c.size);
        preview->drag(0, c.tilt_pixels);
        EXPECT_NEAR(preview->camera->ortho_size, c.extent, 1e-5) << c.what;
        // The viewport is measured in whole pixels, so its ratio can only come near the control's.
        EXPECT_NEAR(double(preview->viewport->width) / preview->viewport->height, double(c.size.x) / c.size.y, 0.02) << c.what;
        EXPECT_EQ(preview->viewport->texture()->width(), preview->viewport->width) << c.what;
    }
}

TEST(TruckPreview, OneFramePerChangeAndNoneWhileHidden) {
    SceneTree tree;
    UiHarness ui{tree};
    auto* preview = tree.root()->add(std::make_unique<TruckPreview>());
    preview->set_size({400, 300});
    preview->enable_rotation();
    // The count is taken after the size and the rotation are set, so that frames asked for during
    // set-up are not mistaken for the one the new look causes.
    const std::uint64_t start = preview->frames_asked;
    preview->show_pilot(Record{{"paint", "blue"}});
    EXPECT_EQ(preview->frames_asked, start + 1);
    EXPECT_EQ(preview->viewport->update_mode, SubViewport::UpdateMode::Once);

    preview->hide();
    const std::uint64_t hidden = preview->frames_asked;
    // Both kinds of change are tried while hidden, a new look and a turn, and neither may ask for
    // a frame.
    preview->show_pilot(Record{{"paint", "orange"}});
    preview->drag(100, 0);
    EXPECT_EQ(preview->frames_asked, hidden) << "a hidden preview draws nothing";
    EXPECT_EQ(preview->viewport->update_mode, SubViewport::UpdateMode::Disabled);
    preview->show();
    // Showing the preview again must draw the changes it missed. The check asks for at least one
    // frame and does not fix how many.
    EXPECT_GT(preview->frames_asked, hidden);
}

TEST(TruckPreview, TurnWrapsTiltStopsAndRecenterRestores) {
    SceneTree tree;
    UiHarness ui{tree};
    auto* preview = tree.root()->add(std::make_unique<TruckPreview>());
    preview->set_size({400, 300});
    preview->enable_rotation();
    // This is the reference for recentring, so it is taken after the size and the rotation are set
    // and before the first drag.
    const Transform3D first = preview->camera->transform();
    preview->drag(400, 0);  // 400 / 640 of a turn to the right (the turn lowers): past half a turn
    // 640 pixels make a full turn. Dragging 400 gives -0.625 of a turn, which wraps to 0.375, or
    // about 2.356 radians.
    EXPECT_NEAR(preview->turn, 2 * std::numbers::pi * (1.0 - 400.0 / 640.0), 1e-9);
    preview->drag(0, 5000);
    EXPECT_DOUBLE_EQ(preview->tilt_angle, TruckPreview::TILT_MAX);
    preview->drag(0, -20000);
    EXPECT_DOUBLE_EQ(preview->tilt_angle, TruckPreview::TILT_MIN);
    preview->recenter();
    // Turn and tilt are compared exactly, so recentring has to set them to zero. Undoing the drags
    // step by step could leave a rounding error.
    EXPECT_EQ(preview->turn, 0.0);
    EXPECT_EQ(preview->tilt_angle, 0.0);
    EXPECT_TRUE(preview->camera->transform().is_equal_approx(first));
    EXPECT_TRUE(preview->stage->transform().is_equal_approx(Transform3D::from_origin(Vector3(0, 0, 3.4f))));
}

}  // namespace
}  // namespace velkstra::game
