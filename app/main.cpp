// The program: builds the scene tree with its global nodes, then runs the loop in a window,
// headless (no display, or --headless), or as the dedicated match server (--server).
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/game_version.hpp"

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
    const bool headless = os::has_user_arg("--headless") || !display_available();
    if (headless) os::set_feature("headless", true);
    if (os::has_user_arg("--server")) os::set_feature("server", true);

    SceneTree tree;
    // Nothing drives a match yet: run one second of the loop and leave cleanly.
    const std::uint64_t start = clock::monotonic_usec();
    std::uint64_t last = start;
    while (!tree.quit_requested() && tree.physics_frames() < static_cast<std::uint64_t>(SceneTree::PHYSICS_TICKS_PER_SECOND)) {
        const std::uint64_t now = clock::monotonic_usec();
        tree.iteration(headless ? SceneTree::PHYSICS_DELTA : static_cast<double>(now - last) / 1e6);
        last = now;
    }
    log::info(std::string(game::GAME_NAME) + " " + game::version() + (headless ? " (headless)" : ""));
    return tree.exit_code();
}
