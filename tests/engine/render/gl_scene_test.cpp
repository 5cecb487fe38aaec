// Headless GL: small known scenes rendered and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "support/gl_test.hpp"

using namespace velkstra;
using namespace velkstra::test_support;

namespace {

constexpr int W = 64;
constexpr int H = 64;

MeshInstance3D* add_box(RenderScene3D& s, Vector3 size, Vector3 at, MaterialRef material) {
    auto* mi = s.add<MeshInstance3D>("Box", std::make_shared<BoxMesh>(size));
    mi->material_override = std::move(material);
    mi->set_position(at);
    return mi;
}

// A light grey ground seen from above, a dim ambient and a shadowing sun slanted toward +x: a
// caster's shadow falls 0.5 m sideways per metre of its height.
void light_for_shadows(RenderScene3D& s) {
    auto* ground = s.add<MeshInstance3D>("Ground", std::make_shared<PlaneMesh>(Vector2(40, 40)));
    ground->material_override = std::make_shared<StandardMaterial3D>(Color(0.8f, 0.8f, 0.8f));
    auto* sun = s.add<DirectionalLight3D>("Sun");
    sun->set_transform(Transform3D::looking_at({0, 0, 0}, {0.5f, -1, 0}, {0, 0, -1}));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 40.0f;
    s.environment->ambient_light_color = Color(1, 1, 1);
    s.environment->ambient_light_energy = 0.2f;
}

Image draw(gl::GlRenderer& r, RenderScene3D& s) {
    r.draw_frame(s.tree.root());
    auto frame = r.capture_frame();
    EXPECT_TRUE(frame.has_value());
    return frame ? *frame : Image();
}

void expect_near(Rgba8 got, Color want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r * 255, tolerance) << what;
    EXPECT_NEAR(got.g, want.g * 255, tolerance) << what;
    EXPECT_NEAR(got.b, want.b * 255, tolerance) << what;
}

}  // namespace

struct GlScene : test_support::GlTest {
    GlScene() : GlTest(W, H) {}
};

TEST_F(GlScene, SkyShowsTopColourOverheadAndGroundColourBelow) {
    struct Case {
        const char* name;
        Vector3 target;
        Color want;
    };
    const Color top = Color::hex("#5C8FAC"), bottom = Color::hex("#6C7854");
    for (const Case& c : {Case{"up", {0, 10, 0}, top}, Case{"down", {0, -10, 0}, bottom}}) {
        RenderScene3D s({0, 0, 0}, c.target);
        s.environment->sky.sky_top_color = top;
        s.environment->sky.sky_horizon_color = Color::hex("#D4DCE0");
        s.environment->sky.ground_bottom_color = bottom;
        s.environment->sky.ground_horizon_color = Color::hex("#D4DCE0");
        const Image frame = draw(*renderer, s);
        expect_near(pixel(frame, W / 2, H / 2), c.want, 3, c.name);
    }
}

TEST_F(GlScene, HorizonViewHasSkyAboveAndGroundBelow) {
    RenderScene3D s({0, 0, 0}, {0, 0, -10});
    s.environment->sky.sky_top_color = Color(0, 0, 1);
    s.environment->sky.ground_bottom_color = Color(0, 1, 0);
    const Image frame = draw(*renderer, s);
    const Rgba8 up = pixel(frame, W / 2, 0), down = pixel(frame, W / 2, H - 1);
    EXPECT_GT(up.b, up.g) << "the top row of the frame is sky";
    EXPECT_GT(down.g, down.b) << "the bottom row is ground";
}

TEST_F(GlScene, UnshadedColourComesOutAsAuthoredAndLitBoxFollowsTheSun) {
    {
        RenderScene3D s;
        add_box(s, {2, 2, 2}, {}, unshaded(Color::hex("#C04020")));
        expect_near(pixel(draw(*renderer, s), W / 2, H / 2), Color::hex("#C04020"), 2, "unshaded");
    }
    // The face toward the camera is lit when the sun shines along −z and dark when it shines
    // from behind.
    int lit = 0, unlit = 0;
    for (const bool from_front : {true, false}) {
        RenderScene3D s;
        auto material = std::make_shared<StandardMaterial3D>(Color(0.8f, 0.1f, 0.1f));
        add_box(s, {2, 2, 2}, {}, material);
        auto* sun = s.add<DirectionalLight3D>("Sun");
        sun->set_transform(Transform3D::looking_at({0, 0, 0}, from_front ? Vector3(0, 0, -1) : Vector3(0, 0, 1)));
        const Rgba8 p = pixel(draw(*renderer, s), W / 2, H / 2);
        (from_front ? lit : unlit) = p.r;
        if (from_front) {
            EXPECT_GT(p.r, 3 * p.g) << "a red box looks red";
        }
    }
    EXPECT_GT(lit, 150);
    EXPECT_LT(unlit, 10);
}

TEST_F(GlScene, ShadowIsDarkerThanLitGroundUnlessTheCasterCastsNone) {
    for (const bool casts : {true, false}) {
        RenderScene3D s({0, 12, 0.01f}, {0, 0, 0});
        light_for_shadows(s);
        // A floating slab over the left half of the view.
        auto slab = std::make_shared<StandardMaterial3D>(Color(0.8f, 0.8f, 0.8f));
        slab->no_shadow_casting = !casts;
        add_box(s, {4, 0.5f, 4}, {-3, 2, 0}, slab);
        const Image frame = draw(*renderer, s);
        // The slab (x from −5 to −1) throws its shadow to about x = 0; the camera above x = 0
        // still sees the ground just right of the slab's edge, inside that shadow.
        const Vector2 beside = s.camera->unproject_position({3, 0, 0});
        const Vector2 under_edge = s.camera->unproject_position({-0.5f, 0, 0});
        const Rgba8 lit = pixel(frame, static_cast<int>(beside.x), static_cast<int>(beside.y));
        const Rgba8 there = pixel(frame, static_cast<int>(under_edge.x), static_cast<int>(under_edge.y));
        EXPECT_GT(lit.r, 180) << casts;
        if (casts)
            EXPECT_LT(there.r, lit.r / 2) << "the ground beside the slab's edge lies in its shadow";
        else
            EXPECT_NEAR(there.r, lit.r, 8) << "a surface left out of the shadow map throws no shadow";
    }
}

// The main view keeps its still casters' shadows in a map of their own and draws only moving
// casters each frame: a caster that stops, moves and stops again must cast where it is every
// frame, never where the kept map last saw it.
TEST_F(GlScene, ShadowsFollowACasterThatStopsMovesAndStopsAgain) {
    RenderScene3D s({0, 12, 0.01f}, {0, 0, 0});
    light_for_shadows(s);
    MeshInstance3D* slab = add_box(s, {4, 0.5f, 4}, {-3, 2, -4}, std::make_shared<StandardMaterial3D>(Color(0.8f, 0.8f, 0.8f)));
    // Just past the slab's +x edge, where its shadow falls, at each of its two places.
    const auto shade_at = [&](const Image& frame, float z) {
        const Vector2 p = s.camera->unproject_position({-0.5f, 0, z});
        return static_cast<int>(pixel(frame, static_cast<int>(p.x), static_cast<int>(p.y)).r);
    };
    struct Step {
        float slab_z;
        bool shaded_north;  // z = −4
        bool shaded_south;  // z = +4
    };
    const Step steps[] = {{-4, true, false}, {-4, true, false}, {-4, true, false},
                          {4, false, true},  {4, false, true},  {4, false, true},
                          {-4, true, false}, {-4, true, false}};
    int frame_no = 0;
    for (const Step& step : steps) {
        slab->set_position({-3, 2, step.slab_z});
        const Image frame = draw(*renderer, s);
        // Where the sun reaches the ground unhindered (the camera knows its frame size once drawn).
        const Vector2 open = s.camera->unproject_position({3, 0, 0});
        const int lit = pixel(frame, static_cast<int>(open.x), static_cast<int>(open.y)).r;
        ASSERT_GT(lit, 180) << frame_no;
        EXPECT_EQ(shade_at(frame, -4) < lit / 2, step.shaded_north) << "frame " << frame_no;
        EXPECT_EQ(shade_at(frame, 4) < lit / 2, step.shaded_south) << "frame " << frame_no;
        ++frame_no;
    }
}

// Behind a screen that covers the frame the world is not drawn at all; uncovered it is again.
TEST_F(GlScene, ACoveredWorldIsNotDrawn) {
    RenderScene3D s;
    add_box(s, {2, 2, 2}, {}, unshaded(Color::hex("#C04020")));
    for (const bool covered : {true, false}) {
        renderer->set_world_covered(covered);
        draw(*renderer, s);
        EXPECT_EQ(renderer->counters().triangles == 0, covered) << covered;
    }
}

TEST_F(GlScene, FogGrowsTowardTheFarPlane) {
    RenderScene3D s({0, 0, 0}, {0, 0, -1});
    s.camera->far = 300.0f;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->fog_enabled = true;
    s.environment->fog_light_color = Color(1, 1, 1);
    s.environment->fog_density = 0.02f;
    // Two black boxes: a near one on the left, a far one on the right, the same apparent size.
    add_box(s, {1, 1, 1}, {-1, 0, -5}, unshaded(Color(0, 0, 0)));
    add_box(s, {20, 20, 20}, {20, 0, -100}, unshaded(Color(0, 0, 0)));
    const Image frame = draw(*renderer, s);
    const Vector2 near_at = s.camera->unproject_position({-1, 0, -4.5f});
    const Vector2 far_at = s.camera->unproject_position({20, 0, -90});
    const int near_grey = pixel(frame, static_cast<int>(near_at.x), static_cast<int>(near_at.y)).g;
    const int far_grey = pixel(frame, static_cast<int>(far_at.x), static_cast<int>(far_at.y)).g;
    // 1 − exp(−0.02 × 4.5) ≈ 0.086 linear; 1 − exp(−0.02 × 90) ≈ 0.83 linear.
    EXPECT_LT(near_grey, 90);
    EXPECT_GT(far_grey, 220);
}

TEST_F(GlScene, TransparentSurfaceBlendsOverTheOneBehind) {
    RenderScene3D s;
    add_box(s, {4, 4, 0.1f}, {0, 0, -1}, unshaded(Color(1, 0, 0)));
    auto glass = unshaded(Color(0, 0, 1, 0.5f));
    glass->transparency = Transparency::Alpha;
    // Added first, so only the sorting puts it after the red wall.
    s.root->move_child(add_box(s, {1, 1, 0.1f}, {0, 0, 1}, glass), 0);
    const Image frame = draw(*renderer, s);
    const Rgba8 centre = pixel(frame, W / 2, H / 2);
    EXPECT_NEAR(centre.r, 128, 6);
    EXPECT_NEAR(centre.b, 128, 6);
    const Rgba8 edge = pixel(frame, 18, H / 2);
    EXPECT_EQ(edge.r, 255);
    EXPECT_EQ(edge.b, 0);
}

TEST_F(GlScene, MultiMeshDrawsEveryVisibleInstanceInOneCall) {
    RenderScene3D s;
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = std::make_shared<BoxMesh>(Vector3(0.8f, 0.8f, 0.8f));
    mm->use_colors = true;
    mm->set_instance_count(3);
    const Color colours[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        mm->set_instance_transform(i, Transform3D::from_origin({static_cast<float>(i - 1) * 1.2f, 0, 0}));
        mm->set_instance_color(i, colours[i]);
    }
    auto* node = s.add<MultiMeshInstance3D>("Marks");
    node->multimesh = mm;
    auto material = unshaded(Color(1, 1, 1));
    material->vertex_color_use_as_albedo = true;
    node->material_override = material;
    for (const int visible : {3, 2}) {
        mm->visible_instance_count = visible;
        const Image frame = draw(*renderer, s);
        EXPECT_EQ(renderer->counters().draw_calls, 2) << "one for the instances, one for the sky";
        EXPECT_EQ(renderer->counters().triangles, static_cast<std::uint64_t>(12 * visible));
        for (int i = 0; i < 3; ++i) {
            const Vector2 at = s.camera->unproject_position({static_cast<float>(i - 1) * 1.2f, 0, 0.4f});
            const Rgba8 p = pixel(frame, static_cast<int>(at.x), static_cast<int>(at.y));
            const bool drawn = i < visible;
            EXPECT_EQ(p.r == 255 || p.g == 255 || p.b == 255, drawn) << "instance " << i << " of " << visible;
            if (drawn) expect_near(p, colours[i], 1, "instance colour");
        }
    }
}

TEST_F(GlScene, CasterOutsideTheViewStillShadowsIt) {
    // The camera sees a 2 m patch of ground; a slab 6 m up, 3 m to the side, is outside the view,
    // and a sun slanted by 0.5 m per metre puts its shadow on the patch.
    RenderScene3D s({0, 4, 0.01f}, {0, 0, 0});
    s.camera->fov = 20.0f;
    auto* ground = s.add<MeshInstance3D>("Ground", std::make_shared<PlaneMesh>(Vector2(40, 40)));
    ground->material_override = std::make_shared<StandardMaterial3D>(Color(0.8f, 0.8f, 0.8f));
    add_box(s, {3, 0.2f, 3}, {-3, 6, 0}, std::make_shared<StandardMaterial3D>(Color(0.8f, 0.8f, 0.8f)));
    auto* sun = s.add<DirectionalLight3D>("Sun");
    sun->set_transform(Transform3D::looking_at({0, 0, 0}, {0.5f, -1, 0}, {0, 0, -1}));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 30.0f;
    const int shaded = pixel(draw(*renderer, s), W / 2, H / 2).r;
    sun->shadow_enabled = false;
    const int lit = pixel(draw(*renderer, s), W / 2, H / 2).r;
    EXPECT_LT(shaded, lit / 2);
    EXPECT_EQ(renderer->counters().draw_calls, 2) << "the slab itself is not drawn: ground and sky";
}

TEST_F(GlScene, OmniLightFallsOffWithinItsRangeAndEmissionShinesUnlit) {
    RenderScene3D s({0, 0, 6});
    // A white wall facing the camera, lit only by a lamp 1 m in front of its left part.
    add_box(s, {8, 4, 0.1f}, {0, 0, 0}, std::make_shared<StandardMaterial3D>(Color(1, 1, 1)));
    auto* lamp = s.add<OmniLight3D>("Lamp");
    lamp->set_position({-2, 0, 1});
    lamp->omni_range = 2.5f;
    lamp->light_color = Color(1, 0, 0);
    // A dark lamp lens on the right: emission only.
    auto lens = std::make_shared<StandardMaterial3D>(Color(0, 0, 0));
    lens->emission_enabled = true;
    lens->emission = Color::hex("#FF3028");
    lens->emission_energy_multiplier = 1.0f;
    add_box(s, {0.5f, 0.5f, 0.2f}, {2, 0, 0.2f}, lens);
    const Image frame = draw(*renderer, s);
    auto at = [&](Vector3 p) {
        const Vector2 q = s.camera->unproject_position(p);
        return pixel(frame, static_cast<int>(q.x), static_cast<int>(q.y));
    };
    const Rgba8 close = at({-2, 0, 0.05f}), edge = at({-2, 1.8f, 0.05f}), beyond = at({1, 0, 0.05f});
    EXPECT_GT(close.r, 150);
    EXPECT_EQ(close.g, 0) << "red light on a white wall";
    EXPECT_GT(close.r, edge.r) << "fading toward the end of the range";
    EXPECT_EQ(beyond.r, 0) << "out of range";
    expect_near(at({2, 0, 0.3f}), Color::hex("#FF3028"), 2, "emission with no light");
}

TEST_F(GlScene, AlphaScissorCutsBelowItsThresholdAndDrawsOpaqueAbove) {
    struct Case {
        float alpha;
        int red, blue;
    };
    // Below the threshold the red wall shows through untouched; above it the cut-out is opaque,
    // never blended.
    for (const Case& c : {Case{0.3f, 255, 0}, Case{0.8f, 0, 255}}) {
        RenderScene3D s;
        add_box(s, {4, 4, 0.1f}, {0, 0, -1}, unshaded(Color(1, 0, 0)));
        auto leaf = unshaded(Color(0, 0, 1, c.alpha));
        leaf->transparency = Transparency::AlphaScissor;
        leaf->alpha_scissor_threshold = 0.5f;
        add_box(s, {1, 1, 0.1f}, {0, 0, 1}, leaf);
        const Rgba8 centre = pixel(draw(*renderer, s), W / 2, H / 2);
        EXPECT_EQ(centre.r, c.red) << "alpha " << c.alpha;
        EXPECT_EQ(centre.b, c.blue) << "alpha " << c.alpha;
    }
}

TEST_F(GlScene, CullModeDecidesWhichSideOfASurfaceDraws) {
    struct Case {
        CullMode mode;
        bool from_above;
        bool drawn;
    };
    const Case cases[] = {
        {CullMode::Back, true, true},      {CullMode::Back, false, false},  {CullMode::Front, true, false},
        {CullMode::Front, false, true},    {CullMode::Disabled, true, true}, {CullMode::Disabled, false, true},
    };
    for (const Case& c : cases) {
        // The plane faces +y: seen from above is its front.
        RenderScene3D s({0, c.from_above ? 5.0f : -5.0f, 0.01f}, {0, 0, 0});
        s.environment->background_mode = BackgroundMode::Color;
        auto* plane = s.add<MeshInstance3D>("Plane", std::make_shared<PlaneMesh>(Vector2(4, 4)));
        auto material = unshaded(Color(0, 1, 0));
        material->cull_mode = c.mode;
        plane->material_override = material;
        const Rgba8 centre = pixel(draw(*renderer, s), W / 2, H / 2);
        EXPECT_EQ(centre.g, c.drawn ? 255 : 0)
            << "mode " << static_cast<int>(c.mode) << (c.from_above ? " from above" : " from below");
    }
}

TEST_F(GlScene, CutOutSurfacesShadowOnlyWhereTheyAreDrawn) {
    struct Case {
        float alpha;
        bool shadows;
    };
    for (const Case& c : {Case{0.3f, false}, Case{0.8f, true}}) {
        RenderScene3D s({0, 12, 0.01f}, {0, 0, 0});
        light_for_shadows(s);
        auto leaf = std::make_shared<StandardMaterial3D>(Color(0.8f, 0.8f, 0.8f, c.alpha));
        leaf->transparency = Transparency::AlphaScissor;
        add_box(s, {4, 0.5f, 4}, {-3, 2, 0}, leaf);
        const Image frame = draw(*renderer, s);
        const Vector2 beside = s.camera->unproject_position({3, 0, 0});
        const Vector2 under_edge = s.camera->unproject_position({-0.5f, 0, 0});
        const int lit = pixel(frame, static_cast<int>(beside.x), static_cast<int>(beside.y)).r;
        const int there = pixel(frame, static_cast<int>(under_edge.x), static_cast<int>(under_edge.y)).r;
        EXPECT_GT(lit, 180);
        if (c.shadows)
            EXPECT_LT(there, lit / 2) << "alpha " << c.alpha;
        else
            EXPECT_NEAR(there, lit, 8) << "alpha " << c.alpha << ": the cut-away slab throws no shadow";
    }
}
