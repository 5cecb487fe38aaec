// The program: builds the scene tree with its global nodes, then runs the loop in a window,
// headless (no display, or --headless), or as the dedicated match server (--server).
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/window.hpp"
#include "engine/render/renderer_factory.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/game_version.hpp"

using namespace velkstra;

namespace {

bool display_available() {
    const auto x = os::env("DISPLAY");
    const auto w = os::env("WAYLAND_DISPLAY");
    return (x && !x->empty()) || (w && !w->empty());
}

// Frames drawn before a capture, so the shot shows a settled frame.
constexpr std::uint64_t CAPTURE_FRAME = 3;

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

    RendererOptions options;
    options.mode = server ? RenderMode::Null : (headless ? RenderMode::Headless : RenderMode::Window);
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

    SceneTree tree;
    attach_ui(tree, renderer);
    if (window) tree.set_input_poller([&tree, window] {
            if (!window->poll_events()) tree.quit(0);
        });
    const auto capture = os::user_arg_value("--capture=");

    // Nothing drives a match yet: run one second of the loop and leave cleanly.
    const std::uint64_t start = clock::monotonic_usec();
    std::uint64_t last = start;
    while (!tree.quit_requested() && tree.physics_frames() < static_cast<std::uint64_t>(SceneTree::PHYSICS_TICKS_PER_SECOND)) {
        const std::uint64_t now = clock::monotonic_usec();
        tree.iteration(headless ? SceneTree::PHYSICS_DELTA : static_cast<double>(now - last) / 1e6);
        last = now;
        if (capture && renderer.counters().frames >= CAPTURE_FRAME) {
            const int status = renderer.save_screenshot(*capture);
            if (status != 0) log::error("capture to " + *capture + " failed (" + std::to_string(status) + ")");
            tree.quit(status);
        }
    }
    log::info(std::string(game::GAME_NAME) + " " + game::version() + (headless ? " (headless)" : ""));
    return tree.exit_code();
}
