// The program: builds the scene tree with its global nodes, then runs the loop in a window,
// headless (no display, or --headless), or as the dedicated match server (--server).
#include <cstdio>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/window.hpp"
#include "engine/render/renderer_factory.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/coliseum/coliseum_progression.hpp"
#include "game/fugitif/fugitive_simulator.hpp"
#include "game/game_version.hpp"
#include "game/scene/king_scene.hpp"
#include "game/vehicles/cartoon_models.hpp"

using namespace velkstra;

namespace {

bool display_available() {
    const auto x = os::env("DISPLAY");
    const auto w = os::env("WAYLAND_DISPLAY");
    return (x && !x->empty()) || (w && !w->empty());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    os::set_user_args(args);
    if (os::has_user_arg("--version")) {
        std::printf("%s %s\n", game::GAME_NAME, game::version());
        return 0;
    }
    const bool server = os::has_user_arg("--server");
    const bool headless = server || os::has_user_arg("--headless") || !display_available();
    if (headless) os::set_feature("headless", true);
    if (server) os::set_feature("server", true);

    // The car models are part of the install; without them the game would draw stand-in boxes,
    // so a broken install stops here with the list of what is missing. The server draws nothing.
    if (!server) {
        const std::vector<std::string> missing = game::cartoon_models::check_assets(files::assets_dir());
        if (!missing.empty()) {
            log::error(game::cartoon_models::missing_assets_message(missing));
            return 1;
        }
    }

    RendererOptions options;
    // The diagnostic run without a capture draws nothing anyone sees: it simulates only.
    const bool draws = !(headless && os::has_user_arg("--diagnostic") && !os::user_arg_value("--capture="));
    options.mode = server || !draws ? RenderMode::Null : (headless ? RenderMode::Headless : RenderMode::Window);
    options.title = game::GAME_NAME;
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

    game::coliseum_progression::register_evaluator();
    game::fugitive_simulator::register_evaluator();

    SceneTree tree;
    attach_ui(tree, renderer);
    if (window) tree.set_input_poller([&tree, window] {
            if (!window->poll_events()) tree.quit(0);
        });
    // The main scene: King rounds, the diagnostic run and the dedicated server's waiting scene.
    auto made_scene = std::make_unique<game::KingScene>();
    made_scene->dedicated_server = server;
    auto* scene = static_cast<game::KingScene*>(tree.set_current_scene_now(std::move(made_scene)));

    // The diagnostic run and a capture want their result as fast as the machine allows; a game
    // without a window and the server run at the real pace of the fixed loop.
    const bool fast = scene->diagnostic || !scene->screen_capture.empty();
    std::string capture_path;
    std::uint64_t last = clock::monotonic_usec();
    while (!tree.quit_requested()) {
        const std::uint64_t now = clock::monotonic_usec();
        if (headless) {
            tree.iteration(SceneTree::PHYSICS_DELTA);
            if (!fast) {
                const std::uint64_t tick = static_cast<std::uint64_t>(SceneTree::PHYSICS_DELTA * 1e6);
                const std::uint64_t spent = clock::monotonic_usec() - now;
                if (spent < tick) std::this_thread::sleep_for(std::chrono::microseconds(tick - spent));
            }
        } else {
            tree.iteration(static_cast<double>(now - last) / 1e6);
        }
        last = now;
        // The frame just drawn is the one the screenshot shows.
        if (!capture_path.empty()) {
            const int status = renderer.save_screenshot(capture_path);
            if (status != 0) log::error("capture to " + capture_path + " failed (" + std::to_string(status) + ")");
            std::printf("SCREENSHOT_RESULT %d\n", status);
            std::fflush(stdout);
            tree.quit(status == 0 ? 0 : 1);
            break;
        }
        capture_path = scene->take_due_capture();
    }
    log::info(std::string(game::GAME_NAME) + " " + game::version() + (headless ? " (headless)" : ""));
    return tree.exit_code();
}
