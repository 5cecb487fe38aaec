// Headless GL: what goes around the 3D view — SubViewport textures, the canvas layers over the
// frame, screenshots and the counters.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "engine/render/sub_viewport.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::test_support;

namespace {

// The canvas and clip tests write their rectangles and pixel positions as plain numbers meant for
// a 64 × 48 frame, so a new size here means reworking those tests too.
constexpr int W = 64;
constexpr int H = 48;

}  // namespace

// Hands the frame size to GlTest, whose renderer the tests draw with: each builds a small scene,
// calls draw_frame, then reads single pixels or counters back. The screenshot test expects NoFrame
// before its first draw and the resize test expects a frame count of 1, so a renderer must not
// carry drawn frames over from one test to the next.
struct GlFrame : test_support::GlTest {
    GlFrame() : GlTest(W, H) {}
};

TEST_F(GlFrame, SubViewportTextureShowsItsOwnWorldOnAQuad) {
    RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = Color(0, 0, 0);
    auto* vp = s.add<SubViewport>("Preview");
    vp->width = 32;
    vp->height = 32;
    vp->own_world = true;
    vp->transparent_bg = true;
    // Inside: a green box filling the upper half of the preview only.
    auto* cam = vp->emplace_child<Camera3D>("PreviewCamera");
    cam->set_position({0, 0, 3});
    auto* box = vp->emplace_child<MeshInstance3D>("Box", std::make_shared<BoxMesh>(Vector3(10, 2, 1)));
    // A box 2 high centred at 1.5 spans y 0.5 to 2.5. The camera looks level at y 0, so the box
    // starts just above the middle of the preview and leaves the lower half empty.
    box->set_position({0, 1.5f, 0});
    box->material_override = unshaded(Color(0, 1, 0));
    // Outside: a quad facing the main camera, textured with the preview.
    auto* quad = s.add<MeshInstance3D>("Screen", std::make_shared<QuadMesh>(Vector2(2, 2)));
    auto screen = unshaded(Color(1, 1, 1));
    // The texture is taken before anything has been drawn. The single draw_frame below has to fill
    // it and show it on the quad, so the view must render ahead of the main one.
    screen->albedo_texture = vp->texture();
    // Lets the preview's empty half blend with what lies behind the quad; the lower check depends
    // on it.
    screen->transparency = Transparency::Alpha;
    quad->material_override = screen;

    renderer->draw_frame(s.tree.root());
    const Image frame = *renderer->capture_frame();
    // unproject_position turns a world point into a frame pixel here. It is asked after the draw
    // because draw_frame is what gives the camera the frame's size. The quad reaches from y -1 to
    // 1, so ±0.6 lies well inside each half.
    const Vector2 upper = s.camera->unproject_position({0, 0.6f, 0});
    const Vector2 lower = s.camera->unproject_position({0, -0.6f, 0});
    const Rgba8 a = pixel(frame, static_cast<int>(upper.x), static_cast<int>(upper.y));
    const Rgba8 b = pixel(frame, static_cast<int>(lower.x), static_cast<int>(lower.y));
    EXPECT_EQ(a.g, 255) << "the preview's box shows the right way up";
    EXPECT_EQ(a.r, 0);
    EXPECT_EQ(b.g, 0) << "the preview's empty lower half is transparent over the black background";
    EXPECT_EQ(b.r, 0);
    // A world of its own separates what is rendered, not the nodes: the box still belongs to the
    // one scene tree.
    EXPECT_EQ(box->is_inside_tree(), true);
    EXPECT_EQ(vp->render_count(), 1u);
}

// An off-screen view of the main world (rear mirrors): its own camera, the main world's lights,
// shadows and meshes, drawn before the main view that keeps the still casters' shadow map. It
// must show the lit box whatever the main camera sees, frame after frame, and also while the
// main view is covered.
TEST_F(GlFrame, SubViewportOfTheMainWorldShowsItThroughItsOwnCamera) {
    // eye and target pose the mirror's camera, covered goes to set_world_covered, and what names
    // the case in a failure message.
    struct Case {
        Vector3 eye, target;
        bool covered;
        const char* what;
    };
    // The third case repeats the first pose, so a failure in it alone points at the covered main
    // view.
    for (const Case& c : {Case{{0, 1, 6}, {0, 0.5f, 0}, false, "beside the box, away from the main camera"},
                          Case{{0, 12, 0.01f}, {0, 0, 0}, false, "at the main camera's own pose"},
                          Case{{0, 1, 6}, {0, 0.5f, 0}, true, "with the main view covered"}}) {
        // The main camera looks down on a grey ground lit by a shadowing sun.
        RenderScene3D s({0, 12, 0.01f}, {0, 0, 0});
        s.environment->background_mode = BackgroundMode::Color;
        s.environment->background_color = Color(0, 0, 0);
        s.environment->ambient_light_color = Color(1, 1, 1);
        s.environment->ambient_light_energy = 0.2f;
        auto* ground = s.add<MeshInstance3D>("Ground", std::make_shared<PlaneMesh>(Vector2(40, 40)));
        ground->material_override = std::make_shared<StandardMaterial3D>(Color(0.5f, 0.5f, 0.5f));
        auto* sun = s.add<DirectionalLight3D>("Sun");
        // The sun shines along (0.3, -1, -0.5), so it lights both the box's top and its +Z face.
        // The +Z face gets a cosine of 0.5 / 1.16, about 0.43, and the top about 0.86. The eye at
        // z 6 has the +Z face in the middle of its picture, the eye at y 12 has the top.
        sun->set_transform(Transform3D::looking_at({0, 0, 0}, {0.3f, -1, -0.5f}, {0, 0, -1}));
        sun->shadow_enabled = true;
        sun->shadow_max_distance = 40.0f;
        auto* box = s.add<MeshInstance3D>("Box", std::make_shared<BoxMesh>(Vector3(2, 2, 2)));
        box->set_position({0, 1, 0});
        box->material_override = std::make_shared<StandardMaterial3D>(Color(1, 0.1f, 0.1f));
        // The off-screen view hangs below a plain branch, as a HUD's mirror does.
        auto* vp = s.add<Node>("Hud")->emplace_child<SubViewport>("Mirror");
        vp->width = 32;
        vp->height = 32;
        // The loop below expects one more render per frame; with Once the count would stop at 1.
        vp->update_mode = SubViewport::UpdateMode::Always;
        auto* cam = vp->emplace_child<Camera3D>("MirrorCamera");
        cam->fov = 60.0f;
        cam->make_current();
        // Looking almost straight down, world up is nearly parallel to the view and gives no
        // steady roll. The pose with eye.z 0.01 therefore takes -Z as its up, while those at z 6
        // keep Vector3::up().
        cam->set_transform(Transform3D::looking_at(c.eye, c.target, std::abs(c.eye.z) < 0.1f ? Vector3(0, 0, -1) : Vector3::up()));
        renderer->set_world_covered(c.covered);
        // Shown 1:1 in the frame's corner.
        for (int f = 0; f < 3; ++f) {
            // A submitted list lasts for one frame, so it is built and submitted again on every
            // pass.
            CanvasDrawList list;
            list.add_texture_rect(vp->texture(), Rect2(0, 0, 32, 32));
            renderer->submit_canvas(0, list);
            renderer->draw_frame(s.tree.root());
            const Image frame = *renderer->capture_frame();
            const Rgba8 centre = pixel(frame, 16, 16);
            EXPECT_GT(centre.r, 90) << c.what << ", frame " << f << ": the lit box fills the middle";
            // The grey ground has equal red and green and would fail this, while the box's albedo
            // is 1 to 0.1. Brightness alone could not tell the two apart.
            EXPECT_GT(centre.r, 2 * centre.g) << c.what << ", frame " << f;
            EXPECT_EQ(vp->render_count(), static_cast<std::uint64_t>(f + 1)) << c.what;
        }
        // The flag is set on the renderer, which outlives the scene of each case, so it is put
        // back here.
        renderer->set_world_covered(false);
    }
}

// Nothing in this scene shows the preview's texture, yet Always and Once must still render it: an
// ordinary frame draws the views that are due whether or not they are seen. The picture-only test
// below covers the other rule.
TEST_F(GlFrame, SubViewportUpdateModes) {
    RenderScene3D s;
    auto* vp = s.add<SubViewport>("Preview");
    vp->own_world = true;
    vp->emplace_child<Camera3D>("PreviewCamera");
    struct Case {
        SubViewport::UpdateMode mode;
        std::uint64_t renders_after_three_frames;
    };
    for (const Case c : {Case{SubViewport::UpdateMode::Always, 3}, Case{SubViewport::UpdateMode::Once, 1},
                         Case{SubViewport::UpdateMode::Disabled, 0}}) {
        vp->update_mode = c.mode;
        // render_count keeps adding up across the cases because they share one view. The totals
        // run 3, 4 and 4, so only the difference tells what a mode did.
        const std::uint64_t before = vp->render_count();
        for (int i = 0; i < 3; ++i) renderer->draw_frame(s.tree.root());
        EXPECT_EQ(vp->render_count() - before, c.renders_after_three_frames) << static_cast<int>(c.mode);
    }
}

// A frame read for its picture alone (a capture's) renders the off-screen views the picture
// shows, on the canvas or on a surface of the world, and leaves the others due for a later frame.
TEST_F(GlFrame, APictureOnlyFrameDrawsTheViewsItShowsAndLeavesTheOthersDue) {
    RenderScene3D s;
    // Makes views that differ only in how the picture uses them later. request_update leaves each
    // one due for a single render, which the check for UpdateMode::Once relies on, and the 8 × 8
    // size matches the canvas rectangle in draw.
    const auto make_view = [&s](const char* name) {
        auto* vp = s.add<SubViewport>(name);
        vp->own_world = true;
        vp->width = vp->height = 8;
        vp->emplace_child<Camera3D>(std::string(name) + "Camera");
        vp->request_update();
        return vp;
    };
    SubViewport* on_canvas = make_view("OnCanvas");
    SubViewport* on_surface = make_view("OnSurface");
    SubViewport* hidden = make_view("HiddenMenuPortrait");
    auto* quad = s.add<MeshInstance3D>("Screen", std::make_shared<QuadMesh>(Vector2(1, 1)));
    auto screen = unshaded(Color(1, 1, 1));
    screen->albedo_texture = on_surface->texture();
    quad->material_override = screen;
    // One frame in which the canvas shows on_canvas and the quad shows on_surface, while nothing
    // refers to hidden. The list is made anew per call because the renderer drops it after the
    // frame.
    const auto draw = [&] {
        CanvasDrawList list;
        list.add_texture_rect(on_canvas->texture(), Rect2(0, 0, 8, 8));
        renderer->submit_canvas(0, list);
        renderer->draw_frame(s.tree.root());
    };

    // The mode holds until it is switched off, so the ordinary frame further down has to clear it
    // first.
    renderer->set_picture_only(true);
    draw();
    EXPECT_EQ(on_canvas->render_count(), 1u);
    EXPECT_EQ(on_surface->render_count(), 1u);
    EXPECT_EQ(hidden->render_count(), 0u) << "nothing in the picture shows it";
    EXPECT_EQ(hidden->update_mode, SubViewport::UpdateMode::Once) << "its request is kept";
    renderer->set_picture_only(false);
    draw();
    EXPECT_EQ(hidden->render_count(), 1u) << "an ordinary frame draws it";
    renderer->set_picture_only(false);
}

TEST_F(GlFrame, SubViewportMultisamplingSmoothsEdges) {
    // Counts of in-between pixels: slot 0 without multisampling, slot 1 with 4 samples.
    int partial[2] = {0, 0};
    for (const int msaa : {0, 4}) {
        RenderScene3D s;
        auto* vp = s.add<SubViewport>("Preview");
        vp->width = W;
        vp->height = H;
        vp->own_world = true;
        vp->msaa = msaa;
        // The view has its own world, so its background comes from an environment node inside it
        // and not from the scene's. The node keeps the environment; env only borrows it.
        auto* env = vp->emplace_child<WorldEnvironment>("Env")->environment.get();
        env->background_mode = BackgroundMode::Color;
        env->background_color = Color(0, 0, 0);
        vp->emplace_child<Camera3D>("Cam")->set_position({0, 0, 4});
        auto* box = vp->emplace_child<MeshInstance3D>("Tilted", std::make_shared<BoxMesh>(Vector3(2, 2, 0.1f)));
        // A turn of 0.3 radians, about 17 degrees, makes the edges cut across pixels at a slant.
        // Upright edges could fall exactly between pixels and give no in-between values even with
        // multisampling.
        box->set_basis(Basis(Vector3(0, 0, 1), 0.3f));
        box->material_override = unshaded(Color(1, 1, 1));
        // Shown 1:1 on the canvas, so the texture's pixels are the frame's.
        CanvasDrawList list;
        list.add_texture_rect(vp->texture(), Rect2(0, 0, W, H));
        renderer->submit_canvas(0, list);
        renderer->draw_frame(s.tree.root());
        const Image frame = *renderer->capture_frame();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int v = pixel(frame, x, y).r;
                // A pixel with 1 to 3 of its 4 samples on the white box blends to between 64 and
                // 191 if mixed as display values, or 137 and 225 if mixed in linear light. Both
                // ranges lie inside the band, while full black and white stay outside it with some
                // margin.
                if (v > 20 && v < 235) ++partial[msaa ? 1 : 0];
            }
    }
    EXPECT_EQ(partial[0], 0) << "without multisampling a pixel is in or out";
    EXPECT_GT(partial[1], 20) << "with it the tilted edges get in-between values";
}

TEST_F(GlFrame, CanvasLayersDrawOverTheFrameInLayerOrder) {
    RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = Color(0, 0, 1);

    // top covers 0 to 20 and bottom 10 to 30 on both axes, so they share the square from 10 to 20.
    // That is where the order of the layers shows.
    CanvasDrawList top, bottom, text;
    top.add_rect(Rect2(0, 0, 20, 20), Color(1, 0, 0));
    bottom.add_rect(Rect2(10, 10, 20, 20), Color(0, 1, 0));
    // A 2 × 1 coverage texture: red channel 255 then 0; the colour comes from the vertices.
    Image coverage(2, 1);
    coverage.set_pixel(0, 0, Color(1, 0, 0, 1));
    coverage.set_pixel(1, 0, Color(0, 0, 0, 1));
    auto atlas = std::make_shared<Texture2D>(coverage);
    // With linear filtering, the centre of pixel 45 lies at u 5.5 / 20 = 0.275 and would already
    // mix in 5 % of the empty texel, so the exact colour checks would fail.
    atlas->filter = Texture2D::Filter::Nearest;
    // The empty source rectangle stands for the whole texture: x 40 to 50 takes the full texel and
    // 50 to 60 the empty one. The final true makes the red channel act as coverage and not as
    // colour.
    text.add_texture_rect(atlas, Rect2(40, 30, 20, 10), Color(1, 1, 0), Rect2(), true);
    // Submitted out of order: layers decide.
    renderer->submit_canvas(5, top);
    renderer->submit_canvas(1, bottom);
    renderer->submit_canvas(2, text);
    renderer->draw_frame(s.tree.root());
    const Image frame = *renderer->capture_frame();
    struct Case {
        int x, y;
        Rgba8 want;
        const char* what;
    };
    for (const Case& c : {Case{5, 5, {255, 0, 0, 255}, "top layer alone"},
                          Case{15, 15, {255, 0, 0, 255}, "top layer over the bottom one"},
                          Case{25, 25, {0, 255, 0, 255}, "bottom layer alone"},
                          Case{45, 35, {255, 255, 0, 255}, "covered half of the alpha texture"},
                          Case{55, 35, {0, 0, 255, 255}, "uncovered half shows the 3D frame"},
                          Case{40, 5, {0, 0, 255, 255}, "no canvas"}}) {
        const Rgba8 p = pixel(frame, c.x, c.y);
        EXPECT_EQ(p.r, c.want.r) << c.what;
        EXPECT_EQ(p.g, c.want.g) << c.what;
        EXPECT_EQ(p.b, c.want.b) << c.what;
    }
    // The lists were for one frame.
    renderer->draw_frame(s.tree.root());
    // This pixel was pure red under the top layer. With nothing submitted for the second frame, it
    // shows the blue background again.
    EXPECT_EQ(pixel(*renderer->capture_frame(), 5, 5).b, 255);
}

TEST_F(GlFrame, CanvasClipLimitsDrawingAndNests) {
    RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = Color(0, 0, 0);
    CanvasDrawList list;
    list.push_clip(Rect2(0, 0, 32, 48));
    list.push_clip(Rect2(16, 0, 48, 24));  // intersected: x 16..32, y 0..24
    list.add_rect(Rect2(0, 0, 64, 48), Color(1, 1, 1));
    // Popping has to bring the outer clip back, not remove clipping altogether. The red bar starts
    // at y 40, below the inner clip's end at 24, so it appears only if the inner clip is gone, and
    // it stops at x 32 only if the outer one still holds.
    list.pop_clip();
    list.add_rect(Rect2(0, 40, 64, 8), Color(1, 0, 0));  // clipped to x < 32 only
    list.pop_clip();
    renderer->submit_canvas(0, list);
    renderer->draw_frame(s.tree.root());
    const Image frame = *renderer->capture_frame();
    EXPECT_EQ(pixel(frame, 20, 10).g, 255);
    EXPECT_EQ(pixel(frame, 10, 10).g, 0) << "outside the inner clip";
    // x 40 lies inside the second rectangle as it was pushed (16 to 64), so this pixel stays black
    // only if the clips are intersected and the newer one does not simply replace the older.
    EXPECT_EQ(pixel(frame, 40, 10).g, 0) << "outside the outer clip";
    EXPECT_EQ(pixel(frame, 20, 30).g, 0) << "below the inner clip";
    EXPECT_EQ(pixel(frame, 10, 44).r, 255);
    EXPECT_EQ(pixel(frame, 40, 44).r, 0);
}

TEST_F(GlFrame, ScreenshotWritesThePngOfTheFinishedFrame) {
    TempDir dir;
    const auto path = dir / "shot.png";
    EXPECT_EQ(renderer->save_screenshot(path), static_cast<int>(ScreenshotStatus::NoFrame)) << "nothing drawn yet";
    RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = Color(0, 0, 1);
    CanvasDrawList list;
    list.add_rect(Rect2(0, 0, 8, 8), Color(1, 0, 0));
    renderer->submit_canvas(0, list);
    renderer->draw_frame(s.tree.root());
    // 0 means success. The checks after it need the file, so a failure ends the test here.
    ASSERT_EQ(renderer->save_screenshot(path), 0);
    const auto png = Image::load(path);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width(), W);
    EXPECT_EQ(png->height(), H);
    // GL hands rows back bottom first. A picture saved without turning it over would have the red
    // square at the bottom left and blue at this pixel.
    EXPECT_EQ(pixel(*png, 2, 2).r, 255) << "the canvas is part of the shot, top row first";
    EXPECT_EQ(pixel(*png, W - 2, H - 2).b, 255);
    // The path is the folder itself, which cannot be written as a file. A frame exists by now, so
    // the answer can no longer be NoFrame.
    EXPECT_EQ(renderer->save_screenshot(dir.path()), static_cast<int>(ScreenshotStatus::WriteFailed));
}

TEST_F(GlFrame, ResizeChangesTheFrameAndCountersFollowTheScene) {
    RenderScene3D s;
    // Each box gets a mesh of its own, so the three cannot be merged into one call and the counter
    // shows one call per box.
    for (int i = 0; i < 3; ++i) {
        auto* box = s.add<MeshInstance3D>("Box", std::make_shared<BoxMesh>());
        box->set_position({static_cast<float>(i) - 1.0f, 0, 0});
    }
    // Behind the camera: culled.
    s.add<MeshInstance3D>("Behind", std::make_shared<BoxMesh>())->set_position({0, 0, 20});
    renderer->resize(40, 30);
    renderer->draw_frame(s.tree.root());
    EXPECT_EQ(renderer->capture_frame()->width(), 40);
    EXPECT_EQ(renderer->counters().frames, 1u);
    // instances includes the culled box, while draw_calls and triangles cover only what is drawn:
    // 3 boxes of 12 triangles make 36, and the sky adds a call but no triangles.
    EXPECT_EQ(renderer->counters().instances, 4);
    EXPECT_EQ(renderer->counters().draw_calls, 3 + 1) << "three boxes and the sky";
    EXPECT_EQ(renderer->counters().triangles, 3u * 12u + 0u);
    // draw_frame passes the new size on to the scene's camera, which resize was never told about.
    EXPECT_EQ(s.camera->viewport_size.x, 40.0f);
}

TEST_F(GlFrame, InstancesSharingAMeshAndMaterialDrawInOneCall) {
    RenderScene3D s({0, 0, 6});
    // A plain colour background costs no draw call, so the counter below holds the crates alone;
    // the sky would add one, as in the resize test.
    s.environment->background_mode = BackgroundMode::Color;
    auto crate = std::make_shared<BoxMesh>(Vector3(0.8f, 0.8f, 0.8f));
    auto wood = unshaded(Color(1, 0.5f, 0));
    auto other = unshaded(Color(0, 0, 1));
    const float xs[4] = {-1.5f, 0.0f, 1.5f, 0.0f};
    // Crates 0 to 2 share both mesh and material. The fourth shares the mesh but not the material,
    // and that is enough to put it in a call of its own.
    for (int i = 0; i < 4; ++i) {
        auto* box = s.add<MeshInstance3D>("Crate", crate);
        box->set_position({xs[i], i == 3 ? 1.2f : 0.0f, 0});
        box->material_override = i == 3 ? other : wood;
    }
    renderer->draw_frame(s.tree.root());
    EXPECT_EQ(renderer->counters().draw_calls, 2) << "three crates in one call, the blue one in another";
    EXPECT_EQ(renderer->counters().triangles, 4u * 12u);
    const Image frame = *renderer->capture_frame();
    for (int i = 0; i < 4; ++i) {
        // The crate is 0.8 deep, so z 0.4 is the middle of its front face. Reading every crate
        // there catches a shared call that draws all its instances at one position.
        const Vector2 at = s.camera->unproject_position({xs[i], i == 3 ? 1.2f : 0.0f, 0.4f});
        const Rgba8 p = pixel(frame, static_cast<int>(at.x), static_cast<int>(at.y));
        EXPECT_EQ(p.b, i == 3 ? 255 : 0) << "crate " << i;
        EXPECT_EQ(p.r, i == 3 ? 0 : 255) << "crate " << i << " is drawn at its own place";
    }
}

TEST(NullRenderer, RunsTheSameSceneWithoutGl) {
    RenderScene3D s;
    s.add<MeshInstance3D>("Box", std::make_shared<BoxMesh>());
    auto* vp = s.add<SubViewport>("Preview");
    vp->width = 100;
    vp->height = 50;
    auto* cam = vp->emplace_child<Camera3D>("PreviewCamera");
    NullRenderer r(320, 200);
    CanvasDrawList list;
    list.add_rect(Rect2(0, 0, 4, 4), Color(1, 1, 1));
    r.submit_canvas(0, list);
    // From here on each tree iteration draws one frame through r, so the test never calls
    // draw_frame itself.
    attach_renderer(s.tree, r);
    s.tree.iteration(1.0 / 60.0);
    EXPECT_EQ(r.counters().frames, 1u);
    EXPECT_EQ(r.counters().instances, 1);
    EXPECT_EQ(r.counters().draw_calls, 0);
    EXPECT_EQ(s.camera->viewport_size, Vector2(320, 200));
    // The main camera gets the renderer's size, and a sub-view's camera gets that of its view.
    EXPECT_EQ(cam->viewport_size, Vector2(100, 50));
    EXPECT_EQ(vp->render_count(), 1u);
    EXPECT_FALSE(r.capture_frame().has_value());
    TempDir dir;
    EXPECT_EQ(r.save_screenshot(dir / "x.png"), static_cast<int>(ScreenshotStatus::NoGpu));

    // What it found is kept across frames while the scene keeps its shape; each change below
    // shows in the very next frame.
    auto* second = vp->emplace_child<Camera3D>("SecondCamera");
    // Keeps whatever size a camera starts with, so the check below holds for any default.
    const Vector2 unset = second->viewport_size;
    s.tree.iteration(1.0 / 60.0);
    EXPECT_EQ(vp->render_count(), 2u);
    EXPECT_EQ(second->viewport_size, unset) << "the first camera stays the view's";
    second->make_current();
    vp->width = 64;
    s.tree.iteration(1.0 / 60.0);
    EXPECT_EQ(second->viewport_size, Vector2(64, 50)) << "made current with no change of shape";
    vp->update_mode = SubViewport::UpdateMode::Disabled;
    s.tree.iteration(1.0 / 60.0);
    EXPECT_EQ(vp->render_count(), 3u) << "a disabled view is not rendered";
    // Works on a disabled view too: the two iterations that follow take the count from 3 to 4 and
    // no further.
    vp->request_update();
    s.tree.iteration(1.0 / 60.0);
    s.tree.iteration(1.0 / 60.0);
    EXPECT_EQ(vp->render_count(), 4u) << "asked once, rendered once";
    vp->update_mode = SubViewport::UpdateMode::Always;
    auto* holder = s.add<Node3D>("Holder");
    auto* late = holder->emplace_child<SubViewport>("LatePreview");
    // late has no world of its own, so its box joins the main world and brings the instance count
    // to 2.
    late->emplace_child<MeshInstance3D>("LateBox", std::make_shared<BoxMesh>());
    s.tree.iteration(1.0 / 60.0);
    EXPECT_EQ(late->render_count(), 1u) << "a view added after the first frame";
    EXPECT_EQ(r.counters().instances, 2);
    // Hiding the holder takes out the view and the box beneath it together, and showing it again
    // must bring the view back with no new request.
    holder->hide();
    s.tree.iteration(1.0 / 60.0);
    EXPECT_EQ(late->render_count(), 1u) << "a hidden branch's view is not rendered";
    EXPECT_EQ(r.counters().instances, 1);
    holder->show();
    s.tree.iteration(1.0 / 60.0);
    EXPECT_EQ(late->render_count(), 2u);
}
