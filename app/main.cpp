// The program: reads the run profile from the command line once, builds the scene tree with its
// global nodes and the main scene, then runs the loop in a window, headless, or as the dedicated
// match server.
//
// Exit codes: 0 a normal end (also on SIGINT, SIGTERM or SIGHUP, which quit through the scene's
// own quit path); 1 a broken install or a failed capture; 2 a command line that cannot run (the
// reason and the usage text on stderr); 3 a diagnostic round that ended before its status line; 4 a UI script action that
// could not run (or a UI dump that could not be written).
//
// The server (`--server --job=...`) builds none of the game's globals, no renderer and no UI: its
// tree holds the job's host (its match, its link and the silent audio), and its report is one
// line on stdout with the prefix "QZ_GLOBAL_RESULT ".
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/window.hpp"
#include "engine/render/renderer_factory.hpp"
#include "engine/ui/ui_dump.hpp"
#include "engine/ui/ui_root.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "engine/ui/ui_script.hpp"
#include "game/scene/result_pictures.hpp"
#include "game/coliseum/coliseum_progression.hpp"
#include "game/coliseum_view/coliseum_room_views.hpp"
#include "game/diagnostics/crash_trace.hpp"
#include "game/diagnostics/profiler.hpp"
#include "game/diagnostics/report_upload.hpp"
#include "game/car_view/boost_effects.hpp"
#include "game/car_view/car_cosmetics.hpp"
#include "game/fugitif/fugitive_simulator.hpp"
#include "game/fugitif_view/fugitif_room_views.hpp"
#include "game/scene/fugitif_match_scene.hpp"
#include "game/economy/sandbox_store.hpp"
#include "game/game_version.hpp"
#include "game/launch/coliseum_launch.hpp"
#include "game/scene/coliseum_lab_scene.hpp"
#include "game/account/online_config.hpp"
#include "game/platform/display_settings.hpp"
#include "game/scene/game_shell.hpp"
#include "game/social/online_friends.hpp"
#include "game/scene/program_start.hpp"
#include "game/scene/run_profile.hpp"
#include "game/audio/server_audio.hpp"
#include "engine/net/http.hpp"
#include "game/online/modes.hpp"
#include "game/server/agones_sdk.hpp"
#include "game/server/king_online_host.hpp"
#include "game/server/mode_host.hpp"
#include "game/server/relay_match_link.hpp"
#include "game/server/relay_standin_link.hpp"
#include "game/server/server_instance.hpp"
#include "game/server/worker_job.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/progression/vehicle_ownership.hpp"

using namespace velkstra;

namespace {

volatile std::sig_atomic_t stop_signal = 0;

void on_stop_signal(int signal) { stop_signal = signal; }

// The program's loop until the tree quits: headless runs step the fixed rate, at its real pace
// unless the run wants its result as fast as possible; a window runs at the frame's pace. A stop
// signal ends it through `stop` (the scene's own quit); `after_frame` runs once a frame has been
// drawn and answers false to end the loop. While `idle` holds (a server waiting for its job:
// nothing simulated, only slow timers) a headless run wakes IDLE_FRAMES times a second instead,
// each frame carrying the real time since the last.
//
// A paced headless run keeps to a fixed schedule of wake-ups (a late frame is caught up, not
// carried into every later one) and wakes once per `steps_per_wake` fixed steps: a match server
// steps twice per wake, at the rate its snapshots leave, so it sleeps and wakes half as often and
// the second step runs on warm caches. Each step is the same fixed step either way.
constexpr double IDLE_FRAMES = 5.0;
constexpr int SERVER_STEPS_PER_WAKE = 2;
// A window whose picture stayed the same for IDLE_AFTER_SECONDS runs IDLE_WINDOW_FRAMES frames a
// second until something changes, and past RESTING_AFTER_SECONDS only RESTING_WINDOW_FRAMES: each
// wake-up of a resting core costs more than the frame it runs. Input, network answers
// (loop_wake) and timed changes that ask for their time (UiRuntime::wake_within) end the wait at
// once; any other timed change shows at most a frame of that rate late.
constexpr double IDLE_AFTER_SECONDS = 1.0;
constexpr double IDLE_WINDOW_FRAMES = 30.0;
constexpr double RESTING_AFTER_SECONDS = 5.0;
constexpr double RESTING_WINDOW_FRAMES = 10.0;

void run_loop(SceneTree& tree, const game::RunProfile& run, const std::function<void()>& stop,
              const std::function<bool()>& after_frame, const std::function<bool()>& idle = {}, int steps_per_wake = 1) {
    using Clock = std::chrono::steady_clock;
    std::uint64_t last = clock::monotonic_usec();
    Clock::time_point wake = Clock::now();
    double held_for = 0.0;  // how long the window has shown the same picture
    while (!tree.quit_requested()) {
        if (stop_signal != 0) {
            log::info(std::string("stopping on signal ") + std::to_string(int(stop_signal)));
            stop();
            break;
        }
        const std::uint64_t now = clock::monotonic_usec();
        if (run.headless() && idle && idle()) {
            tree.iteration(std::min(0.25, static_cast<double>(now - last) / 1e6));
            const std::uint64_t spent = clock::monotonic_usec() - now;
            const auto frame = static_cast<std::uint64_t>(1e6 / IDLE_FRAMES);
            if (spent < frame) std::this_thread::sleep_for(std::chrono::microseconds(frame - spent));
            wake = Clock::now();
        } else if (run.headless()) {
            tree.iteration(SceneTree::PHYSICS_DELTA * steps_per_wake);
            if (!run.unpaced()) {
                wake += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(SceneTree::PHYSICS_DELTA * steps_per_wake));
                const Clock::time_point after = Clock::now();
                // Past a quarter of a second behind (a stalled machine), the schedule starts again.
                if (after - wake > std::chrono::milliseconds(250)) wake = after;
                else if (after < wake) std::this_thread::sleep_until(wake);
            }
        } else {
            tree.iteration(static_cast<double>(now - last) / 1e6);
            // A frame the window did not redraw (nothing changed) is not paced by the screen's
            // refresh: wait out the rest of its frame here instead of spinning. Once nothing has
            // changed for a while, frames come at IDLE_WINDOW_FRAMES; input ends the wait at once.
            if (UiRuntime* ui = tree.find_service<UiRuntime>(); ui && ui->frame_held()) {
                held_for += static_cast<double>(now - last) / 1e6;
                const double frame = held_for >= RESTING_AFTER_SECONDS ? 1.0 / RESTING_WINDOW_FRAMES
                                     : held_for >= IDLE_AFTER_SECONDS  ? 1.0 / IDLE_WINDOW_FRAMES
                                                                       : SceneTree::PHYSICS_DELTA;
                const double spent = static_cast<double>(clock::monotonic_usec() - now) / 1e6;
                ui->wait_for_input(frame - spent);
            } else {
                held_for = 0.0;
            }
        }
        last = now;
        if (after_frame && !after_frame()) break;
    }
}

// A match-server run: the instance's tree at the real pace, its job from the file or standard
// input (or, under the orchestrator, from its GameServer), its one report printed as a prefixed
// JSON line; then it waits for the launcher to end it.
int run_server(const game::RunProfile& run, UiScript ui_script) {
    os::set_feature("headless", true);
    os::set_feature("server", true);
    SceneTree tree;
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGHUP, on_stop_signal);
    // Where a game server is configured (its public host, or a developer's loopback route) the
    // instance joins its relay; without one (a job run by hand) it plays against the relay's stand-in.
    const auto link = []() -> std::unique_ptr<game::MatchLink> {
        if (!game::online_config::endpoint().host.empty()) return std::make_unique<game::RelayMatchLink>();
        return std::make_unique<game::RelayStandInLink>();
    };
    game::ServerInstance::Hosts hosts;
    hosts[std::string(game::modes::KING)] = [link](const game::WorkerJob&) -> std::unique_ptr<game::MatchHost> {
        return std::make_unique<game::KingOnlineHost>(link(), game::ServerAudio::attach);
    };
    // Coliseum and Fugitif matches share one host.
    for (const std::string_view mode : {game::modes::COLISEUM, game::modes::FUGITIF})
        hosts[std::string(mode)] = [link](const game::WorkerJob&) -> std::unique_ptr<game::MatchHost> {
            return std::make_unique<game::ModeHost>(link());
        };
    auto* server = static_cast<game::ServerInstance*>(tree.set_current_scene_now(std::make_unique<game::ServerInstance>(std::move(hosts))));
    game::AgonesSdk* sdk = nullptr;
    server->on_report = [&sdk](const Record& report) {
        std::printf("%s%s\n", game::ServerInstance::REPORT_PREFIX, records::to_json(report).c_str());
        std::fflush(stdout);
        if (sdk) sdk->report(report);
    };
    const int sdk_port = game::AgonesSdk::port_from_environment();
    if (sdk_port > 0) {
        sdk = static_cast<game::AgonesSdk*>(tree.add_global(std::make_unique<game::AgonesSdk>(sdk_port, net::curl_transport())));
        sdk->on_job = [server](const std::string& text) { server->host_assignment(game::WorkerJob::read(text)); };
    } else if (!os::env(game::AgonesSdk::PORT_VARIABLE).value_or("").empty()) {
        std::fprintf(stderr, "velkstra: %s is not a port\n", game::AgonesSdk::PORT_VARIABLE);
        return 2;
    } else {
        server->host_assignment(game::WorkerJob::load(run.job_source));
    }
    UiScriptRunner* script_runner = nullptr;
    if (!run.ui_script_path.empty()) {
        script_runner = static_cast<UiScriptRunner*>(tree.add_global(std::make_unique<UiScriptRunner>(std::move(ui_script))));
        script_runner->quit = [server] { server->stop(); };
    }
    run_loop(tree, run, [server] { server->stop(); }, {}, [server] { return !server->assigned(); }, SERVER_STEPS_PER_WAKE);
    bool hooks_ok = !script_runner || script_runner->succeeded();
    if (!run.ui_dump_path.empty() && !ui_dump::write(tree, run.ui_dump_path)) {
        std::fprintf(stderr, "velkstra: the ui dump could not be written to %s\n", run.ui_dump_path.c_str());
        hooks_ok = false;
    }
    if (!hooks_ok && tree.exit_code() == 0) return 4;
    return tree.exit_code();
}

bool display_available() {
    const auto x = os::env("DISPLAY");
    const auto w = os::env("WAYLAND_DISPLAY");
    return (x && !x->empty()) || (w && !w->empty());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    os::set_user_args(args);
    const Result<game::RunProfile> parsed = game::RunProfile::from_args(args, display_available());
    if (!parsed.ok()) {
        std::fprintf(stderr, "velkstra: %s\n\n%s", game::RunProfile::explain(parsed.reason(), args).c_str(),
                     game::RunProfile::usage().c_str());
        return 2;
    }
    const game::RunProfile& run = parsed.value();
    if (run.help) {
        std::fputs(game::RunProfile::usage().c_str(), stdout);
        return 0;
    }
    if (run.version) {
        std::printf("%s %s\n", game::GAME_NAME, game::version());
        return 0;
    }
    // A test script is read whole before anything starts: a bad line stops the run.
    UiScript ui_script;
    if (!run.ui_script_path.empty()) {
        ui_script = UiScript::load(run.ui_script_path);
        if (!ui_script.ok()) {
            if (ui_script.error_line > 0)
                std::fprintf(stderr, "velkstra: ui script %s line %d: %s\n", run.ui_script_path.c_str(),
                             ui_script.error_line, ui_script.reason.c_str());
            else
                std::fprintf(stderr, "velkstra: ui script %s: %s\n", run.ui_script_path.c_str(), ui_script.reason.c_str());
            return 2;
        }
    }
#ifndef VELKSTRA_SHIPPING
    // Everything but the shipped package reaches a local game server on loopback (tests, development).
    os::set_feature("developer_routes", true);
#endif
    if (run.server()) return run_server(run, std::move(ui_script));
    // The Fugitif transaction sandbox writes its lab files only when both switches are given.
    game::SandboxStore::allow(os::env("QZ_FUGITIF_TRANSACTION_SANDBOX").value_or("") == "1" &&
                              std::find(args.begin(), args.end(), "--fugitif-transaction-tests") != args.end());
    if (run.headless()) os::set_feature("headless", true);
    game::Profiler::set_request(run.performance_profile, run.coliseum_profile);
    game::ReportUpload::local_port = run.diagnostic_upload_local;

    // The car models are part of the install; without them the game would draw stand-in boxes,
    // so a broken install stops here with the list of what is missing.
    {
        const std::vector<std::string> missing = game::cartoon_models::check_assets(files::assets_dir());
        if (!missing.empty()) {
            log::error(game::cartoon_models::missing_assets_message(missing));
            return 1;
        }
    }

    RendererOptions options;
    // Headless, only a capture is drawn: everything else would be frames nobody sees.
    // A headless run that only reads its screens (the UI test hooks) lays them out without drawing.
    const bool pictures = run.draws() && (!run.headless() || !run.capture_path.empty());
    options.mode = !pictures ? RenderMode::Null : (run.headless() ? RenderMode::Headless : RenderMode::Window);
    // Where nobody looks at all, the UI is not laid out nor the scene walked either.
    options.idle = !run.draws();
    // A headless run read by its test hooks lays its screens out but draws none of them.
    options.canvas_unread = !pictures;
    // Headless, the one frame drawn is the capture's.
    options.few_frames = pictures && run.headless();
    options.title = game::GAME_NAME;
    // A desktop window opens full screen when the player left it so (the diagnostic reads nothing of theirs).
    options.fullscreen = options.mode == RenderMode::Window && !run.diagnostic &&
                         game::display_settings::fullscreen(files::user_path(game::display_settings::FILE_NAME));
    RendererResult made = create_renderer(options);
    if (!made.ok()) {
        // Without GL the program still runs its simulation; only drawing is lost.
        log::warning("no renderer (" + made.reason + "), drawing nothing");
        made.renderer = create_renderer({RenderMode::Null}).renderer;
    } else if (!made.reason.empty()) {
        log::warning("no window (" + made.reason + "), rendering off-screen");
    }
    Renderer& renderer = *made.renderer;
    Window* window = renderer.window();
    log::info(std::string("renderer ") + renderer.backend_name() + " " + (window ? window->driver_name() : "offscreen"));

    // The records credit Coliseum and Fugitif results through the modes' own evaluators.
    game::coliseum_progression::register_evaluator();
    game::fugitive_simulator::register_evaluator();
    // The garage, the rooms and the rewards ask the store which vehicles a pilot owns.
    game::vehicle_ownership::install();
    // A room's Coliseum and Fugitif rounds get their views from the modes' own view folders.
    game::coliseum_room_views::install();
    game::fugitif_room_views::install();
    // Every car model built from here on wears its number, livery and sticker.
    game::car_cosmetics::install();
    // and shows its boosts' flames and slipstream streaks.
    game::boost_effects::install();
    // The results pieces show the garage's avatars and portraits and the badge browser's art.
    game::result_pictures::install();

    SceneTree tree;
    attach_ui(tree, renderer);
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    // A closed terminal ends the run as a stop does, records saved, rather than killing it mid-write.
    std::signal(SIGHUP, on_stop_signal);
    // The crash trace watches every scene from before the first one enters the tree.
    {
        auto trace = std::make_unique<game::CrashTrace>();
        trace->developer_switch = run.crash_trace;
        trace->render_facts["renderer"] = renderer.backend_name();
        trace->render_facts["driver"] = window ? window->driver_name() : std::string("offscreen");
        trace->render_facts["adapter"] = renderer.adapter_name();
        // The profiler reports the same names, and the sizes as they are when it writes.
        game::Profiler::Platform platform;
        platform.renderer = trace->render_facts["renderer"].get<std::string>();
        platform.driver = trace->render_facts["driver"].get<std::string>();
        platform.adapter = renderer.adapter_name();
        platform.vsync = window && options.vsync ? 1 : 0;
        const Renderer* drawn = &renderer;
        platform.viewport_size = [drawn] { return std::pair<int, int>(drawn->width(), drawn->height()); };
        platform.window_size = [window, drawn] {
            return window ? std::pair<int, int>(window->point_width(), window->point_height())
                          : std::pair<int, int>(drawn->width(), drawn->height());
        };
        platform.physics_step_ms = [&tree] { return tree.last_physics_step_seconds() * 1000.0; };
        game::Profiler::set_platform(std::move(platform));
        tree.add_global(std::move(trace));
    }
    if (!run.scene.empty()) {
        // A stand-alone scene runs with the same test hooks and capture as the main scene.
        game::program_start::start_stand_alone(tree, run);
    } else {
        // The main scene and its globals (language, age access, storage notice, weekly outbox),
        // as every way back to it builds them.
        game::program_start::start_main(tree, run);
    }
    // The menus switch between the main scene and the Coliseum scene; whatever scene runs, the
    // program's stop goes through the main scene's own end when it is the one running. A room's
    // Coliseum or Fugitif round holds the main scene out of the tree: the tree itself quits then.
    auto end_current = [&tree](int code) {
        // A friends group hears this phone go before the program stops.
        game::OnlineFriends::window_closing(tree);
        if (auto* king = dynamic_cast<game::GameShell*>(tree.current_scene()); king && king->tree()) {
            king->end_program(code);
        } else {
            tree.quit(code);
        }
    };
    game::coliseum_launch::set_scene_switch(game::program_start::scene_switch(run));
    if (window) tree.set_input_poller([end_current, window] {
            if (!window->poll_events()) end_current(0);
        });
    UiScriptRunner* script_runner = nullptr;
    if (!run.ui_script_path.empty()) {
        script_runner = static_cast<UiScriptRunner*>(tree.add_global(std::make_unique<UiScriptRunner>(std::move(ui_script))));
        script_runner->quit = [end_current] { end_current(0); };
    }

    // A headless capture simulates up to its moment without drawing: only the frame it saves is
    // drawn (the shaders' clock follows simulated time, so the picture is the same).
    const bool hold_until_capture = run.headless() && !run.capture_path.empty();
    renderer.set_frames_held(hold_until_capture);
    std::string capture_path;
    run_loop(tree, run, [end_current] { end_current(0); }, [&] {
        // The frame just drawn is the one the screenshot shows.
        if (!capture_path.empty()) {
            const int status = renderer.save_screenshot(capture_path);
            if (status != 0) log::error("capture to " + capture_path + " failed (" + std::to_string(status) + ")");
            std::printf("SCREENSHOT_RESULT %d\n", status);
            std::fflush(stdout);
            tree.quit(status == 0 ? 0 : 1);
            return false;
        }
        if (auto* king = dynamic_cast<game::GameShell*>(tree.current_scene())) capture_path = king->take_due_capture();
        if (auto* lab = dynamic_cast<game::ColiseumLabScene*>(tree.current_scene())) capture_path = lab->take_due_capture();
        if (auto* fugitif = dynamic_cast<game::FugitifMatchScene*>(tree.current_scene()))
            capture_path = fugitif->take_due_capture();
        if (!capture_path.empty()) {
            renderer.set_frames_held(false);
            renderer.set_picture_only(true);
            // The held frames were not laid out: the picture frame's steps read the places of
            // a laid-out frame before it, as in a watched run.
            if (UiRoot* ui = tree.find_service<UiRoot>()) ui->layout();
        }
        return true;
    });
    log::info(std::string(game::GAME_NAME) + " " + game::version() + (run.headless() ? " (headless)" : ""));
    bool hooks_ok = !script_runner || script_runner->succeeded();
    if (!run.ui_dump_path.empty() && !ui_dump::write(tree, run.ui_dump_path)) {
        std::fprintf(stderr, "velkstra: the ui dump could not be written to %s\n", run.ui_dump_path.c_str());
        hooks_ok = false;
    }
    if (!hooks_ok && tree.exit_code() == 0) return 4;
    return tree.exit_code();
}
