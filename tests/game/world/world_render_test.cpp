// Each world drawn headless by the GL backend from behind the start line: the picture is not
// blank, every shader the world uses compiles, no two tracks look alike, and the drawn world has
// the colliders, obstacles and markers of the same world built with no renderer at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/log.hpp"
#include "engine/render/light_3d.hpp"
#include "game/world/docks_base.hpp"
#include "game/world/world_builder.hpp"
#include "game/world/world_test_support.hpp"
#include "support/gl_test.hpp"

namespace velkstra::game {
namespace {

constexpr int W = 160, H = 96;

struct Shot {
    Image image;
    std::vector<std::string> errors;
    std::vector<std::string> colliders;
    Record markers;
    std::size_t obstacles = 0;
};

Shot shoot(gl::GlRenderer& renderer, int track) {
    Shot shot;
    const int token = log::add_sink([&](log::Level level, std::string_view m) {
        if (level == log::Level::Error) shot.errors.emplace_back(m);
    });
    auto built = testing::make_host(track);
    const Circuit& c = *built->circuit;
    const Vector3 eye = c.sample(-14.0).origin + Vector3(0, 5.5f, 0);
    const Vector3 target = c.sample(24.0).origin + Vector3(0, 1.0f, 0);
    test_support::RenderScene3D scene(eye, target);
    scene.camera->fov = 61.0f;
    scene.camera->far = 900.0f;
    scene.environment->ambient_light_color = Color::hex("#D7E6F3");
    scene.environment->ambient_light_energy = 0.48f;
    scene.environment->tonemap_mode = ToneMapper::Filmic;
    // The world lives in the tree while it is drawn.
    Node3D* arena = scene.root->add(std::move(built->arena));
    built->host.arena = arena;
    if (track == Circuit::DOCKS) docks_base::lay(built->host);
    world_builder::build(built->host);
    auto* sun = scene.add<DirectionalLight3D>("Sun");
    sun->set_rotation(Vector3(-0.9f, -0.6f, 0));
    sun->light_energy = 1.1f;
    sun->shadow_enabled = true;

    renderer.draw_frame(scene.tree.root());
    if (auto frame = renderer.capture_frame()) shot.image = *frame;
    shot.colliders = testing::collider_fingerprint(arena);
    shot.markers = arena->meta();
    shot.obstacles = built->host.solid_objects.size();
    log::remove_sink(token);
    return shot;
}

double difference(const Image& a, const Image& b) {
    double total = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) total += std::abs(int(a.pixels()[i]) - int(b.pixels()[i]));
    return total / a.pixels().size();
}

struct WorldRender : test_support::GlTest {
    WorldRender() : GlTest(W, H) {}
};

TEST_F(WorldRender, EveryTrackDrawsItsOwnPicture) {

    std::vector<Image> shots;
    for (int track = 0; track < Circuit::TRACK_COUNT; ++track) {
        Shot s = shoot(*renderer, track);
        ASSERT_EQ(s.image.width(), W) << track;
        for (const std::string& e : s.errors) ADD_FAILURE() << "track " << track << ": " << e;
        EXPECT_GT(test_support::spread(s.image), 8.0) << "track " << track << " looks blank";
        if (const char* dir = std::getenv("VELKSTRA_WORLD_SHOTS"))
            s.image.save_png(std::string(dir) + "/world_" + std::to_string(track) + ".png");
        // The world drawn by GL is the world a server builds without any renderer.
        auto plain = testing::build_track(track);
        EXPECT_EQ(s.colliders, testing::collider_fingerprint(plain->arena.get())) << track;
        EXPECT_EQ(s.markers, plain->arena->meta()) << track;
        EXPECT_EQ(s.obstacles, plain->host.solid_objects.size()) << track;
        shots.push_back(std::move(s.image));
    }
    for (std::size_t a = 0; a < shots.size(); ++a)
        for (std::size_t b = 0; b < a; ++b) EXPECT_GT(difference(shots[a], shots[b]), 6.0) << a << " vs " << b;
}

}  // namespace
}  // namespace velkstra::game
