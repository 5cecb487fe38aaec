// Headless GL: shader materials with their named parameters, 3D labels and particles.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/render/cpu_particles_3d.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::test_support;

namespace {

// Most tests read the pixel at (24, 24), the middle of the frame, which add_wall's quad covers.
constexpr int W = 48;
constexpr int H = 48;

// The program's shaders plus a probe shader that shows each kind of parameter.
class ProbeAssets {
public:
    // Copies the real shaders into a temporary folder, adds the test ones and then points the
    // program there. The copy must come before set_assets_dir, because assets_dir() has to name
    // the original folder while it is read.
    ProbeAssets() {
        std::filesystem::copy(files::assets_dir() / "shaders", dir_ / "shaders", std::filesystem::copy_options::recursive);
        // Each uniform stands for one kind of parameter: colour, number, flag, texture and vector.
        // The shader is unshaded, so the pixel read back depends on the parameters and not on any
        // light.
        files::write_file(dir_ / "shaders" / "test" / "probe.glsl", R"(
uniform vec4 tint;
uniform float gain;
uniform bool use_mask;
uniform sampler2D mask;
uniform vec2 offset;
void surface(inout SurfaceData s) {
    s.unshaded = true;
    s.albedo = tint.rgb * gain;
    if (use_mask) s.albedo = to_linear(texture(mask, v_uv + offset).rgb);
}
)");
        files::write_file(dir_ / "shaders" / "test" / "broken.glsl", "void surface(inout SurfaceData s) { s.albedo = nonsense; }\n");
        // The included file is never written, so this shader fails while its parts are gathered,
        // before there is anything to compile.
        files::write_file(dir_ / "shaders" / "test" / "lost_part.glsl",
                          "#include \"test/gone.glsl\"\nvoid surface(inout SurfaceData s) {}\n");
        files::set_assets_dir(dir_.path());
    }
    // The assets folder is a setting shared by the whole program, so it is reset for the tests
    // that follow. The destructor's body runs before dir_ is destroyed, so the setting lets go of
    // the folder first. A test must keep its ProbeAssets alive for as long as it draws with these
    // shaders.
    ~ProbeAssets() { files::set_assets_dir({}); }

private:
    TempDir dir_;
};

// Puts a 10 × 10 quad at the origin, large enough to fill the view. Every call makes a new mesh,
// which the GPU mesh counts further down rely on, and the returned node can be handed to
// remove_child.
MeshInstance3D* add_wall(RenderScene3D& s, MaterialRef material) {
    auto* mi = s.add<MeshInstance3D>("Wall", std::make_shared<QuadMesh>(Vector2(10, 10)));
    mi->material_override = std::move(material);
    return mi;
}

}  // namespace

// Gives the material tests their own small frame. The label rasterizer, the assets folder and the
// log sinks live outside this fixture, so a test that changes one has to put it back itself.
struct GlMaterials : test_support::GlTest {
    GlMaterials() : GlTest(W, H) {}
};

TEST_F(GlMaterials, ShaderParametersReachTheirUniforms) {
    ProbeAssets assets;
    RenderScene3D s;
    auto probe = std::make_shared<ShaderMaterial>("test/probe");
    add_wall(s, probe);

    // 0x80 is 0.502 as a display value and about 0.216 in linear light, and it must come back as
    // 0x80 after the shader has worked on it; the tolerance of 2 covers rounding. use_mask is not
    // set yet and has to count as false for the tint to show.
    probe->set_shader_parameter("tint", Color::hex("#804020"));
    probe->set_shader_parameter("gain", 1.0f);
    renderer->draw_frame(s.tree.root());
    Rgba8 p = pixel(*renderer->capture_frame(), W / 2, H / 2);
    EXPECT_NEAR(p.r, 0x80, 2) << "colour parameters are display colours";
    EXPECT_NEAR(p.g, 0x40, 2);

    Image checker(2, 1);
    checker.set_pixel(0, 0, Color(0, 1, 0));
    checker.set_pixel(1, 0, Color(0, 0, 1));
    auto mask = std::make_shared<Texture2D>(checker);
    mask->filter = Texture2D::Filter::Nearest;
    mask->repeat = Texture2D::Repeat::Clamp;
    probe->set_shader_parameter("use_mask", true);
    probe->set_shader_parameter("mask", mask);
    // The centre has u 0.5, right on the border of the two texels. Adding 0.4 gives 0.9, well
    // inside the blue one.
    probe->set_shader_parameter("offset", Vector2(0.4f, 0.0f));  // the centre samples the right texel
    // The material object is the same as before, so the renderer has to pick up parameters changed
    // after the first draw.
    renderer->draw_frame(s.tree.root());
    p = pixel(*renderer->capture_frame(), W / 2, H / 2);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.g, 0);
}

TEST_F(GlMaterials, MissingOrBrokenShaderDrawsThePlainLookAndSaysWhy) {
    ProbeAssets assets;
    struct Case {
        const char* name;
        const char* said;  // a part of the error
    } cases[] = {{"test/broken", "does not compile"},
                 {"test/absent", "shaders/test/absent.glsl"},
                 {"../escape", "refused"},
                 {"test/lost_part", "includes \"test/gone.glsl\", which cannot be read"}};
    for (const auto& [name, said] : cases) {
        RenderScene3D s;
        s.environment->ambient_light_color = Color(1, 1, 1);
        // The test adds no lamp, so full white ambient light is what makes the plain white wall
        // bright enough to check.
        s.environment->ambient_light_energy = 1.0f;
        add_wall(s, std::make_shared<ShaderMaterial>(name));
        std::vector<std::string> errors;
        // The sink holds a reference to errors, which ends with this pass of the loop, so it must
        // be removed before then. It is in place for the draw because that is when the shader is
        // loaded and the error logged.
        const int sink = log::add_sink([&errors](log::Level level, std::string_view text) {
            if (level == log::Level::Error) errors.emplace_back(text);
        });
        renderer->draw_frame(s.tree.root());
        log::remove_sink(sink);
        const Rgba8 p = pixel(*renderer->capture_frame(), W / 2, H / 2);
        EXPECT_GT(p.r, 200) << name << ": drawn with the plain white material";
        EXPECT_EQ(p.r, p.b) << name;
        bool named = false;
        // Other errors may be logged as well; it is enough that one of them contains the expected
        // part.
        for (const std::string& e : errors) named = named || e.find(said) != std::string::npos;
        EXPECT_TRUE(named) << name << ": " << (errors.empty() ? "no error" : errors.front());
    }
}

TEST_F(GlMaterials, SurfaceShaderTintsByItsBaseColour) {
    RenderScene3D s;
    auto paint = std::make_shared<ShaderMaterial>("surface");
    // Red is 192 against 48 for green and 32 for blue, that is 4 and 6 times as much. Asking for
    // only twice as much below leaves room for the grain and the lighting.
    paint->set_shader_parameter("base_color", Color::hex("#C03020"));
    paint->set_shader_parameter("scale", 12.0f);
    paint->set_shader_parameter("grain", 0.055f);
    paint->set_shader_parameter("metal", 0.0f);
    paint->set_shader_parameter("surface_roughness", 0.78f);
    add_wall(s, paint);
    auto* sun = s.add<DirectionalLight3D>("Sun");
    // The light travels along -Z, straight onto the side of the wall that faces the camera.
    sun->set_transform(Transform3D::looking_at({0, 0, 0}, {0, 0, -1}));
    renderer->draw_frame(s.tree.root());
    const Rgba8 p = pixel(*renderer->capture_frame(), W / 2, H / 2);
    EXPECT_GT(p.r, 150);
    EXPECT_GT(p.r, 2 * p.g);
    EXPECT_GT(p.r, 2 * p.b);
}

TEST_F(GlMaterials, LabelsDrawTheRasterizedTextAndNothingWithoutARasterizer) {
    RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = Color(0, 0, 0);
    auto* label = s.add<Label3D>("PilotName");
    label->text = "Pilote";
    label->pixel_size = 0.05f;
    label->modulate = Color::hex("#F4F0E5");
    label->billboard = BillboardMode::Enabled;
    label->rotate_y(2.0f);  // turned away: the billboard still faces the camera

    // The rasterizer is a global setting, so it is cleared first and does not depend on which test
    // ran before.
    set_label_rasterizer(nullptr);
    renderer->draw_frame(s.tree.root());
    EXPECT_EQ(pixel(*renderer->capture_frame(), W / 2, H / 2).r, 0);

    int calls = 0;
    set_label_rasterizer([&calls](const Label3D& l) {
        ++calls;
        // 40 × 20 text pixels: 2 m × 1 m at 0.05 m per pixel.
        return Image(40, 20, Color(1, 1, 1, l.text.empty() ? 0.0f : 1.0f));
    });
    renderer->draw_frame(s.tree.root());
    renderer->draw_frame(s.tree.root());
    const Image frame = *renderer->capture_frame();
    const Rgba8 centre = pixel(frame, W / 2, H / 2);
    // The rasterizer returns plain white, so these values can only come from the label's modulate
    // colour.
    EXPECT_NEAR(centre.r, 0xF4, 2);
    EXPECT_NEAR(centre.b, 0xE5, 2);
    EXPECT_EQ(calls, 1) << "rasterized once while the look stays the same";
    // The image is 20 pixels tall, 1 m at 0.05 m per pixel, and is centred on the label, so it
    // ends at y 0.5.
    const Vector2 above = s.camera->unproject_position({0, 0.7f, 0});
    EXPECT_EQ(pixel(frame, static_cast<int>(above.x), static_cast<int>(above.y)).r, 0) << "1 m tall: nothing 0.7 m up";
    label->text = "Autre";
    renderer->draw_frame(s.tree.root());
    EXPECT_EQ(calls, 2);
    // The rasterizer refers to the local calls and must not outlive this test. Only EXPECT checks
    // come before this line, so a failed one still gets here.
    set_label_rasterizer(nullptr);
}

TEST_F(GlMaterials, ParticlesDrawWhereTheyLiveInTheirColour) {
    RenderScene3D s;
    s.environment->background_mode = BackgroundMode::Color;
    s.environment->background_color = Color(0, 0, 0);
    auto* dust = s.add<CPUParticles3D>("Dust");
    dust->set_amount(4);
    // Releases all four particles at once, so a single physics step is enough to have them in the
    // picture.
    dust->explosiveness = 1.0f;
    dust->gravity = {0, 0, 0};
    dust->color = Color(1, 0.5f, 0);
    auto puff = std::make_shared<StandardMaterial3D>();
    puff->unshaded = true;
    // The emitter's colour travels as a vertex colour, and without this flag the material would
    // ignore it.
    puff->vertex_color_use_as_albedo = true;
    puff->billboard = BillboardMode::Enabled;
    puff->transparency = Transparency::Alpha;
    auto quad = std::make_shared<QuadMesh>(Vector2(1, 1));
    quad->surface_set_material(0, puff);
    dust->mesh = quad;
    dust->cast_shadow = ShadowCasting::Off;
    dust->set_position({-1, 0, 0});
    s.tree.step_physics(1);  // one frame: the emitter advances and fires
    renderer->draw_frame(s.tree.root());
    const Image frame = *renderer->capture_frame();
    const Vector2 at = s.camera->unproject_position({-1, 0, 0});
    const Rgba8 p = pixel(frame, static_cast<int>(at.x), static_cast<int>(at.y));
    EXPECT_EQ(p.r, 255);
    EXPECT_NEAR(p.g, 128, 2);
    // The quad is 1 wide around x -1 and ends near -0.5, so x 1.5 must stay black.
    const Vector2 away = s.camera->unproject_position({1.5f, 0, 0});
    EXPECT_EQ(pixel(frame, static_cast<int>(away.x), static_cast<int>(away.y)).r, 0);
    EXPECT_EQ(renderer->counters().draw_calls, 1) << "every particle of an emitter in one call";
}

TEST_F(GlMaterials, TexturesFromFilesAndEditedPixels) {
    TempDir dir;
    ASSERT_TRUE(Image(4, 4, Color(1, 0, 0)).save_png(dir / "red.png"));
    std::string error;
    EXPECT_EQ(Texture2D::load(dir / "missing.png", &error), nullptr);
    EXPECT_EQ(error, "absent");
    TextureRef texture = Texture2D::load(dir / "red.png");
    ASSERT_TRUE(texture);

    RenderScene3D s;
    auto material = std::make_shared<StandardMaterial3D>();
    material->unshaded = true;
    material->albedo_texture = texture;
    add_wall(s, material);
    renderer->draw_frame(s.tree.root());
    EXPECT_EQ(pixel(*renderer->capture_frame(), W / 2, H / 2).r, 255);

    // Pixels edited in code reach the GPU once the texture is marked changed.
    texture->edit_image().fill(Color(0, 1, 0));
    // Editing the image changes only the copy in memory. This frame still draws the red one
    // uploaded earlier, until mark_changed asks for a new upload.
    renderer->draw_frame(s.tree.root());
    EXPECT_EQ(pixel(*renderer->capture_frame(), W / 2, H / 2).r, 255) << "not marked yet";
    texture->mark_changed();
    renderer->draw_frame(s.tree.root());
    const Rgba8 p = pixel(*renderer->capture_frame(), W / 2, H / 2);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
}

// The GPU copies of a scene's textures and meshes go with the scene on the next frame drawn, not
// a count of frames later: leaving a round for the menu hands its pictures back at once.
TEST_F(GlMaterials, FreedTexturesAndMeshesLeaveTheGpuOnTheNextFrame) {
    RenderScene3D s;
    auto kept_material = std::make_shared<StandardMaterial3D>();
    kept_material->unshaded = true;
    kept_material->albedo_texture = std::make_shared<Texture2D>(Image(4, 4, Color(0, 0, 1)));
    add_wall(s, kept_material);
    renderer->draw_frame(s.tree.root());
    // The counts are taken after a first draw and compared as differences, so whatever else the
    // renderer keeps on the GPU does not matter.
    const std::size_t textures = renderer->gpu_texture_count(), meshes = renderer->gpu_mesh_count();

    std::vector<Node*> round;
    for (int i = 0; i < 6; ++i) {
        auto material = std::make_shared<StandardMaterial3D>();
        material->unshaded = true;
        material->albedo_texture = std::make_shared<Texture2D>(Image(8, 8, Color(1, 0, 0)));
        // The move leaves the wall as the only holder of its material, and through it of the
        // texture, so removing the wall really frees them.
        round.push_back(add_wall(s, std::move(material)));
    }
    renderer->draw_frame(s.tree.root());
    EXPECT_EQ(renderer->gpu_texture_count(), textures + 6);
    EXPECT_EQ(renderer->gpu_mesh_count(), meshes + 6);

    for (Node* n : round) s.root->remove_child(n);
    renderer->draw_frame(s.tree.root());
    EXPECT_EQ(renderer->gpu_texture_count(), textures) << "the freed walls' textures are still on the GPU";
    EXPECT_EQ(renderer->gpu_mesh_count(), meshes);
    // What still shows keeps its copy and still draws.
    EXPECT_EQ(pixel(*renderer->capture_frame(), W / 2, H / 2).b, 255);
}

// A texture something still holds (a cache of pictures) but no frame draws lets go of its GPU
// copy once it went unused for both enough drawn frames and enough time; drawn again, it is
// uploaded again and shows as before.
TEST_F(GlMaterials, ATextureNoFrameDrawsLeavesTheGpuAndComesBackWhenDrawnAgain) {
    // Stands in for the real clock, so seconds of disuse pass without any waiting.
    clock::FakeClock fake;
    struct Case {
        int frames;
        double seconds;
        bool freed;
    };
    // The first case has enough frames but too little time, the second enough time but too few
    // frames, and only the third has both. The limits must therefore lie above 40 and up to 130
    // frames, and above 1 and up to 6.5 seconds.
    for (const Case c : {Case{130, 1.0, false}, Case{40, 10.0, false}, Case{130, 6.5, true}}) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames over " + std::to_string(c.seconds) + " s");
        RenderScene3D s;
        TextureRef cached = std::make_shared<Texture2D>(Image(4, 4, Color(1, 0, 0)));
        const auto wall_with = [&](const TextureRef& texture) {
            auto material = std::make_shared<StandardMaterial3D>();
            material->unshaded = true;
            material->albedo_texture = texture;
            return add_wall(s, std::move(material));
        };
        Node* wall = wall_with(cached);
        fake.advance_seconds(1.5);  // what earlier cases left is swept on this frame
        renderer->draw_frame(s.tree.root());
        const std::size_t shown = renderer->gpu_texture_count();
        // The wall and its material go, but cached still holds the texture. It therefore falls
        // under the rule for unused textures and not the one that clears freed ones on the next
        // frame.
        s.root->remove_child(wall);
        for (int f = 0; f < c.frames; ++f) {
            // Spreads the time evenly over the frames: 6.5 s over 130 frames is 0.05 s each.
            fake.advance_seconds(c.seconds / c.frames);
            renderer->draw_frame(s.tree.root());
        }
        EXPECT_EQ(renderer->gpu_texture_count(), c.freed ? shown - 1 : shown);
        wall_with(cached);
        renderer->draw_frame(s.tree.root());
        // The count is back at shown in every case: a freed texture was uploaded again, and a kept
        // one was not uploaded twice.
        EXPECT_EQ(renderer->gpu_texture_count(), shown);
        EXPECT_EQ(pixel(*renderer->capture_frame(), W / 2, H / 2).r, 255);
    }
}
