// The arena drawn headless by the GL backend on each floor, with a shielded car and a burst in
// view: every shader the arena uses compiles and the picture is not blank.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/log.hpp"
#include "game/coliseum/coliseum_world.hpp"
#include "game/coliseum_view/destruction_effects.hpp"
#include "game/coliseum_view/shield_fx.hpp"
#include "support/gl_test.hpp"

namespace velkstra::game {
namespace {

// Builds the arena once per floor name, adds a car with a shield update and a burst already
// advanced by 0.05, then draws one frame and captures it. A floor fails if an error is logged
// between the scene's construction and the capture, if no frame comes back, or if the picture is
// nearly uniform.
constexpr int W = 320, H = 200;

class ArenaRender : public test_support::GlTest {
protected:
    ArenaRender() : GlTest(W, H) {}
};

TEST_F(ArenaRender, EveryFloorDrawsWithItsShadersAndEffects) {
    for (const char* floor : {"earth", "glacier", "dune", "promontoire"}) {
        std::vector<std::string> errors;
        // The sink holds a reference to this pass's list, and copies each message because a
        // string_view does not own its text.
        const int token = log::add_sink([&](log::Level level, std::string_view m) {
            if (level == log::Level::Error) errors.emplace_back(m);
        });
        test_support::RenderScene3D scene(Vector3(30, 18, 34), Vector3(0, 2, 0));
        scene.camera->far = 400.0f;
        auto* arena = scene.add<Node3D>("Coliseum");
        ArenaWorldHost host;
        host.arena = arena;
        host.surface = floor;
        coliseum_world::build(host);
        auto* car = scene.add<Node3D>("Car");
        car->set_position(Vector3(6, 0.6f, 8));
        shield_fx::update(*car, 2.0, 0.0, 0.016);
        auto* bursts = scene.add<DestructionEffects>();
        bursts->burst(Vector3(-4, 0.6f, 6), 3);
        bursts->advance(0.05);

        renderer->draw_frame(scene.tree.root());
        const auto frame = renderer->capture_frame();
        // Removed before the assertions: a failed ASSERT returns from the test at once, which
        // would leave the sink registered with a reference to a destroyed list.
        log::remove_sink(token);
        EXPECT_TRUE(errors.empty()) << floor << ": " << (errors.empty() ? "" : errors.front());
        ASSERT_TRUE(frame) << floor;
        if (const char* dir = std::getenv("VELKSTRA_WORLD_SHOTS")) frame->save_png(std::string(dir) + "/arena_" + floor + ".png");
        EXPECT_GT(test_support::spread(*frame), 8.0) << floor << ": a flat picture";
    }
}

}  // namespace
}  // namespace velkstra::game
