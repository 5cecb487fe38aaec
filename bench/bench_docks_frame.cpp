// Frame time of a docks round at 1280 × 720, headless GL: the docks world with its scenery and
// the track's lighting, the chase camera driving a lap of the route, and the in-race HUD (card,
// clock, pads, joystick, hold and slipstream overlays) refreshed every frame and drawn over the
// 3D view. The real time per iteration is one whole frame of the loop: frame work, fixed steps,
// UI layout, draw lists and the GPU's drawing.
// Run with LP_NUM_THREADS fixed when comparing figures between machines.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/scene_tree.hpp"
#include "engine/os/headless_gl_context.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/render/camera_3d.hpp"
#include "engine/render/environment.hpp"
#include "engine/render/gl/gl_renderer.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "engine/input/input.hpp"
#include "game/camera/driving_feedback.hpp"
#include "game/camera/race_camera.hpp"
#include "game/hud/hold_indicators.hpp"
#include "game/hud/king_hud.hpp"
#include "game/hud/slipstream_indicator.hpp"
#include "game/presentation/world_lighting.hpp"
#include "game/round/hold_state.hpp"
#include "game/touch/player_input.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/docks_base.hpp"
#include "game/world/model_factory.hpp"
#include "game/world/world_builder.hpp"
#include "game/world/world_host.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

struct Race : PlayerInputHost {
    bool menu_open() const override { return false; }
    double countdown() const override { return 0.0; }
    std::string_view phase() const override { return "racing"; }
    bool session_started() const override { return true; }
    void pause_game() override {}
    void resume_game() override {}
};

void BM_DocksRoundFrame(benchmark::State& state) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::string why;
    auto context = HeadlessGlContext::create(&why);
    std::unique_ptr<gl::GlRenderer> renderer = context ? gl::GlRenderer::create(std::move(context), 1280, 720, &why) : nullptr;
    if (!renderer) {
        state.SkipWithError(("headless GL unavailable: " + why).c_str());
        return;
    }
    SceneTree tree;
    attach_ui(tree, *renderer);
    Node* scene = tree.set_current_scene_now(std::make_unique<Node3D>("Main"));

    // The world of track 0 as the main scene lays it.
    world::ModelFactory models;
    auto circuit = Circuit::create(Circuit::DOCKS);
    world::WorldHost host;
    host.models = &models;
    host.arena = scene->emplace_child<Node3D>("Circuit");
    host.circuit = circuit.get();
    host.track_id = Circuit::DOCKS;
    const Circuit* route = circuit.get();
    host.grid_pose = [route](int index, double distance) {
        return route->sample(distance - 9.0 - 5.0 * (index / 2), index % 2 == 0 ? -2.6 : 2.6);
    };
    world::docks_base::lay(host);
    world::world_builder::build(host);
    const world_lighting::Lights lights = world_lighting::create(*scene);
    world_lighting::configure_track_lighting(*lights.environment->environment, *lights.sun, Circuit::DOCKS);

    auto* camera_node = scene->emplace_child<Camera3D>("Camera");
    camera_node->make_current();
    RaceCamera camera(*camera_node);
    auto* feedback = scene->emplace_child<DrivingFeedback>();

    // The HUD as the main scene builds it.
    auto* game_ui = scene->emplace_child<Control>("GameUI");
    game_ui->set_anchors_preset(LayoutPreset::FullRect);
    game_ui->mouse_filter = MouseFilter::Ignore;
    Race race;
    PlayerInput input(race, tree.service<Input>());
    KingHud hud;
    hud.build_ui(*game_ui, &input);
    auto* holds = game_ui->emplace_child<HoldIndicators>();
    holds->setup();
    auto* slipstream = game_ui->emplace_child<SlipstreamIndicator>();
    slipstream->setup();

    CameraFacts facts;
    facts.physics = &tree.service<PhysicsWorld>();
    facts.track_id = Circuit::DOCKS;
    ScoreFacts scores;
    scores.score_rows = 6;
    scores.card = std::array<double, 3>{1, 2, 3.4};
    HoldFrame hold;
    hold.cars.resize(6);
    hold.states.assign(6, hold_state::NONE);

    double distance = 0.0;
    int frame = 0;
    auto one_frame = [&] {
        distance += 22.0 / 60.0;
        facts.car = route->sample(distance, 0.0);
        camera.update(frame == 0 ? 1.0 : 1.0 / 60.0, facts);
        feedback->frame(1.0 / 60.0, {camera_node, true, false, 22.0, 0.0, false});
        scores.remaining = 60.0 - (frame % 3600) / 60.0;
        DrivingFacts driving;
        driving.speed = 22.0;
        hud.present_driving(scores, driving);
        for (int i = 0; i < 6; ++i) {
            hold.cars[i].position = route->sample(distance - 6.0 * i, 0.0).origin;
            hold.cars[i].forward = -route->sample(distance - 6.0 * i, 0.0).basis.z();
            hold.cars[i].right = route->sample(distance - 6.0 * i, 0.0).basis.x();
            hold.cars[i].hold = i == 2 ? 2.5 : 0.0;
        }
        hold.states[2] = hold_state::RUNNING;
        holds->update(hold, 1.0 / 60.0);
        SlipstreamFrame slip;
        slip.camera = camera_node;
        slip.car_position = facts.car.origin;
        slip.charge = 0.6;
        slipstream->refresh(slip);
        tree.iteration(1.0 / 60.0);
        ++frame;
    };
    one_frame();  // uploads and shader builds out of the timing
    renderer->wait_idle();
    for (auto _ : state) {
        one_frame();
        renderer->wait_idle();
    }
    state.counters["draw_calls"] = renderer->counters().draw_calls;
    state.counters["triangles"] = static_cast<double>(renderer->counters().triangles);
}
BENCHMARK(BM_DocksRoundFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
