/*
 * Builds small scene trees, flattens them with RenderScene::collect and checks the worlds, views
 * and shown viewports that come out, without a renderer. The other tests cover values a frame is
 * drawn with: the material a surface ends up with, how materials duplicate, which shader names are
 * accepted and the procedural sky's colour in a direction. Each test builds its own tree or
 * objects, so none depends on the order they run in.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "engine/render/multimesh.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/render_scene.hpp"
#include "engine/render/sub_viewport.hpp"

using namespace velkstra;

TEST(RenderScene, SplitsWorldsAndViewsAndSkipsHiddenBranches) {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node3D>("Scene"));
    auto* first = root->emplace_child<Camera3D>("First");
    auto* chase = root->emplace_child<Camera3D>("Chase");
    // First comes earlier in the tree and Chase is made current, so views[0] can only name Chase
    // if the current flag outranks tree order.
    chase->make_current();
    root->emplace_child<MeshInstance3D>("Visible");
    auto* hidden = root->emplace_child<Node3D>("Hidden");
    hidden->hide();
    hidden->emplace_child<MeshInstance3D>("InsideHidden");
    root->emplace_child<DirectionalLight3D>("Sun");
    root->emplace_child<WorldEnvironment>("Env");

    // Without own_world a sub-viewport adds a view but no world, so InMirrorBranch is counted in
    // worlds[0] next to Visible.
    auto* mirror = root->emplace_child<SubViewport>("Mirror");  // shares the main world
    auto* mirror_cam = mirror->emplace_child<Camera3D>("MirrorCamera");
    mirror->emplace_child<MeshInstance3D>("InMirrorBranch");
    auto* preview = root->emplace_child<SubViewport>("Preview");
    // Its own world becomes worlds[1], which keeps PreviewCar and PreviewEnv out of the main
    // world's lists.
    preview->own_world = true;
    preview->emplace_child<MeshInstance3D>("PreviewCar");
    auto* preview_env = preview->emplace_child<WorldEnvironment>("PreviewEnv");
    // A disabled viewport is still collected as a view, only with due false. It has no camera
    // below it, and its camera stays null instead of borrowing one from another view.
    preview->update_mode = SubViewport::UpdateMode::Disabled;

    const RenderScene scene = RenderScene::collect(tree.root());
    ASSERT_EQ(scene.worlds.size(), 2u);
    // The main view comes first, then the sub-viewports in the order they were added; the indexes
    // below rely on that.
    ASSERT_EQ(scene.views.size(), 3u);
    EXPECT_EQ(scene.views[0].camera, chase) << "the current camera wins over the first one";
    EXPECT_NE(scene.views[0].camera, first);
    EXPECT_EQ(scene.views[1].viewport, mirror);
    EXPECT_EQ(scene.views[1].camera, mirror_cam);
    EXPECT_EQ(scene.views[1].world, 0);
    EXPECT_EQ(scene.views[2].world, 1);
    EXPECT_EQ(scene.views[2].camera, nullptr);
    EXPECT_FALSE(scene.views[2].due);
    // The main world: the visible mesh and the mirror branch's mesh, not the hidden one.
    EXPECT_EQ(scene.worlds[0].meshes.size(), 2u);
    EXPECT_EQ(scene.worlds[1].meshes.size(), 1u);
    EXPECT_EQ(scene.worlds[0].directional_lights.size(), 1u);
    // The collected world refers to the very Environment object the node holds, so the pointers
    // are compared and not the settings.
    EXPECT_EQ(scene.worlds[1].environment, preview_env->environment.get());
    EXPECT_NE(scene.worlds[0].environment, nullptr);
    // The count runs over both worlds: 2 meshes in the main one plus 1 in the preview.
    // InsideHidden is in neither.
    EXPECT_EQ(scene.instance_count(), 3u);
}

// Every way a frame can show an off-screen view's picture counts it as shown; a view nothing
// refers to (or only a hidden branch does) is not.
TEST(RenderScene, ShownViewportsAreThoseTheCanvasOrAVisibleMaterialRefersTo) {
    struct Case {
        const char* what;
        // Puts the view's texture somewhere, either in the tree below the given root or in the
        // canvas list; a case leaves the one it does not need untouched.
        std::function<void(Node3D&, const TextureRef&, CanvasDrawList&)> show;
        bool shown;
    };
    const Case cases[] = {
        {"nowhere", [](Node3D&, const TextureRef&, CanvasDrawList&) {}, false},
        {"on the canvas", [](Node3D&, const TextureRef& t, CanvasDrawList& list) { list.add_texture_rect(t, Rect2(0, 0, 4, 4)); }, true},
        {"as a mesh's albedo",
         [](Node3D& root, const TextureRef& t, CanvasDrawList&) {
             auto* m = root.emplace_child<MeshInstance3D>("Screen", std::make_shared<QuadMesh>(Vector2(1, 1)));
             auto material = std::make_shared<StandardMaterial3D>();
             material->albedo_texture = t;
             m->material_override = material;
         },
         true},
        {"as a shader parameter of a surface's material",
         [](Node3D& root, const TextureRef& t, CanvasDrawList&) {
             // Here the texture sits two steps away, in a shader parameter of the mesh's own
             // surface material with no override on the instance. The case fails if only overrides
             // or only albedo textures are searched.
             auto mesh = std::make_shared<QuadMesh>(Vector2(1, 1));
             auto material = std::make_shared<ShaderMaterial>("surface");
             material->set_shader_parameter("picture", t);
             mesh->surface_set_material(0, material);
             root.emplace_child<MeshInstance3D>("Screen", mesh);
         },
         true},
        {"on a multimesh's material",
         [](Node3D& root, const TextureRef& t, CanvasDrawList&) {
             auto* mm = root.emplace_child<MultiMeshInstance3D>("Screens");
             mm->multimesh = std::make_shared<MultiMesh>();
             // No instances are set up on the multimesh; its material counts as showing the view
             // all the same.
             mm->multimesh->mesh = std::make_shared<QuadMesh>(Vector2(1, 1));
             auto material = std::make_shared<StandardMaterial3D>();
             material->albedo_texture = t;
             mm->material_override = material;
         },
         true},
        {"on a particle's material",
         [](Node3D& root, const TextureRef& t, CanvasDrawList&) {
             auto* p = root.emplace_child<CPUParticles3D>("Sparks");
             p->mesh = std::make_shared<QuadMesh>(Vector2(1, 1));
             auto material = std::make_shared<StandardMaterial3D>();
             material->albedo_texture = t;
             p->material_override = material;
         },
         true},
        {"only under a hidden branch",
         [](Node3D& root, const TextureRef& t, CanvasDrawList&) {
             auto* hidden = root.emplace_child<Node3D>("Hidden");
             // The material is set up just as in the albedo case, so the hidden parent alone makes
             // the result false.
             hidden->hide();
             auto* m = hidden->emplace_child<MeshInstance3D>("Screen", std::make_shared<QuadMesh>(Vector2(1, 1)));
             auto material = std::make_shared<StandardMaterial3D>();
             material->albedo_texture = t;
             m->material_override = material;
         },
         false},
    };
    // A new tree and an empty draw list for each case, so a reference left by one case cannot make
    // the next one pass.
    for (const Case& c : cases) {
        SceneTree tree;
        auto* root = static_cast<Node3D*>(tree.set_current_scene_now(std::make_unique<Node3D>("Scene")));
        auto* view = root->emplace_child<SubViewport>("View");
        // The view gets a world of its own, so what shows its picture lies in a different world
        // from the one it draws.
        view->own_world = true;
        CanvasDrawList list;
        c.show(*root, view->texture(), list);
        const RenderScene scene = RenderScene::collect(tree.root());
        // The result is keyed by the viewport's instance id, and count gives 1 or 0 for a key,
        // which is why the flag is turned into a number.
        EXPECT_EQ(scene.shown_viewports({&list}).count(view->instance_id().value), c.shown ? 1u : 0u) << c.what;
    }
}

TEST(RenderScene, ActiveMaterialOrder) {
    auto mesh = std::make_shared<Mesh>();
    SurfaceArrays a;
    a.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    auto own = std::make_shared<StandardMaterial3D>();
    mesh->add_surface_from_arrays(PrimitiveType::Triangles, a, own);
    // The instance is never put in a tree: the lookup works from the mesh and the overrides alone.
    MeshInstance3D mi("M", mesh);
    EXPECT_EQ(mi.get_active_material(0), own);
    auto surface = std::make_shared<StandardMaterial3D>();
    // Overrides are added from weak to strong while the weaker ones stay set, so each check proves
    // precedence: the mesh's own material, then the override for the surface, then
    // material_override for the whole instance.
    mi.set_surface_override_material(0, surface);
    EXPECT_EQ(mi.get_active_material(0), surface);
    auto whole = std::make_shared<StandardMaterial3D>();
    mi.material_override = whole;
    EXPECT_EQ(mi.get_active_material(0), whole);
    EXPECT_EQ(mesh->surface_get_material(0), own) << "overrides never touch the shared mesh";
}

TEST(Materials, DuplicateIsIndependentAndShaderNamesAreSafePaths) {
    StandardMaterial3D paint(Color(1, 0, 0));
    paint.name = "Carrosserie";
    paint.emission_enabled = true;
    // duplicate() returns a base material pointer. The static cast is valid only because the copy
    // has the same concrete type as its source.
    auto copy = std::static_pointer_cast<StandardMaterial3D>(paint.duplicate());
    // The copy turns blue after duplication while the source must stay red, which shows that the
    // colour is not shared.
    copy->albedo_color = Color(0, 0, 1);
    EXPECT_EQ(copy->name, "Carrosserie");
    EXPECT_TRUE(copy->emission_enabled);
    EXPECT_EQ(paint.albedo_color, Color(1, 0, 0));
    EXPECT_NE(copy->instance_id(), paint.instance_id());

    ShaderMaterial ground("docks_gravel");
    // A parameter can hold an empty texture reference as well as a number; the values share one
    // variant type.
    ground.set_shader_parameter("ground_mask", TextureRef{});
    ground.set_shader_parameter("scale", 12.0f);
    ground.transparency = Transparency::AlphaScissor;
    ground.cull_mode = CullMode::Disabled;
    ground.no_shadow_casting = true;
    auto ground_copy = std::static_pointer_cast<ShaderMaterial>(ground.duplicate());
    // Written to the copy only. If both materials shared one parameter table, the source's 12
    // would read back as 3 below.
    ground_copy->set_shader_parameter("scale", 3.0f);
    EXPECT_EQ(ground_copy->transparency, Transparency::AlphaScissor) << "every material's own fields are copied too";
    EXPECT_EQ(ground_copy->cull_mode, CullMode::Disabled);
    EXPECT_TRUE(ground_copy->no_shadow_casting);
    // The lookup returns an optional holding a variant. std::get throws unless a float is stored,
    // so the parameter must be set with a float literal such as 12.0f, not 12.0.
    EXPECT_EQ(std::get<float>(*ground.get_shader_parameter("scale")), 12.0f);
    EXPECT_FALSE(ground.get_shader_parameter("missing").has_value());

    struct Case {
        const char* name;
        bool ok;
    };
    // Names are parts joined by single slashes. An empty part rules out "", "/etc/passwd", "a//b"
    // and "a/"; the dot rules out "../secret" and "sky.frag"; the blank rules out "a b".
    for (const Case c : {Case{"surface", true}, Case{"fugitif/docks_gravel", true}, Case{"canyon_road-2", true},
                         Case{"", false}, Case{"../secret", false}, Case{"/etc/passwd", false}, Case{"a//b", false},
                         Case{"a/", false}, Case{"sky.frag", false}, Case{"a b", false}})
        EXPECT_EQ(is_valid_shader_name(c.name), c.ok) << c.name;
}

TEST(Environment, ProceduralSkyColourByElevation) {
    ProceduralSky sky;
    // Four clearly different colours, so a result tells which end of which gradient it came from.
    sky.sky_top_color = Color(0, 0, 1);
    sky.sky_horizon_color = Color(1, 1, 1);
    sky.ground_bottom_color = Color(0, 1, 0);
    sky.ground_horizon_color = Color(1, 0, 0);
    EXPECT_TRUE(procedural_sky_color(sky, {0, 1, 0}).is_equal_approx(Color(0, 0, 1)));
    EXPECT_TRUE(procedural_sky_color(sky, {0, -1, 0}).is_equal_approx(Color(0, 1, 0)));
    // At elevation 0 the sky side decides: the answer is the white sky horizon, not the red ground
    // horizon.
    EXPECT_TRUE(procedural_sky_color(sky, {1, 0, 0}).is_equal_approx(Color(1, 1, 1)));
    const Color low = procedural_sky_color(sky, Vector3(1, 0.05f, 0).normalized());
    // Normalized, the two directions have a y of about 0.05 and 0.45. Red is 1 at the horizon and
    // 0 at the top, so it must fall as the direction rises.
    const Color high = procedural_sky_color(sky, Vector3(1, 0.5f, 0).normalized());
    EXPECT_GT(low.r, high.r) << "the top colour grows with elevation";
    sky.sky_energy = 0.5f;
    // The energy multiplies the colour: a top blue of 1 at energy 0.5 gives 0.5.
    EXPECT_NEAR(procedural_sky_color(sky, {0, 1, 0}).b, 0.5f, 1e-6f);
}
