// The garage menu over a round: while it is open it covers the whole frame, so the renderer
// leaves the 3D view behind it undrawn; closed, the round is drawn again.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/node3d.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/progression/profiles.hpp"
#include "support/temp_dir.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(MenuCover, AnOpenMenuStopsTheViewBehindItFromDrawing) {
    test_support::TempDir data;
    profiles::reset_state();
    profiles::prepare_installation();
    profiles::select(profiles::create_default());
    NullRenderer renderer{1280, 720};
    SceneTree tree;
    // A 3D scene root with the menu on a canvas layer above it stands for a round being played
    // under the menu.
    Node* scene = tree.set_current_scene_now(std::make_unique<Node3D>("Round"));
    auto* layer = scene->emplace_child<CanvasLayer>("MenuLayer", 5);
    auto* garage = layer->emplace_child<GarageMenu>();
    attach_ui(tree, renderer);
    // Each step is given two whole frames before the renderer's flag is read.
    const auto frames = [&tree] {
        tree.iteration(1.0 / 60.0);
        tree.iteration(1.0 / 60.0);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool covered;
    };
    // The steps run in order on one menu, each from the state the last one left. Closing between
    // two covered steps shows that the flag falls and rises again, where a flag that was set once
    // and kept would fail at "closed".
    const Step steps[] = {
        {"opened on the home page", [&] { garage->open(Record{{"name", "Camille"}}, false); }, true},
        {"on another page", [&] { garage->navigate("settings"); }, true},
        {"closed", [&] { garage->close(); }, false},
        {"opened again", [&] { garage->open(Record{{"name", "Camille"}}, false); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        frames();
        EXPECT_EQ(renderer.world_covered(), step.covered) << step.what;
    }
    profiles::reset_state();
}
