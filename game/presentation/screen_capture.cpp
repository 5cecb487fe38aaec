/*
 * Watches the race clock once per frame and takes the requested screenshot in two steps: one check
 * notes the frame count, and a later one saves, reports and quits.
 */
#include "game/presentation/screen_capture.hpp"

#include <cstdio>

#include "engine/core/scene_tree.hpp"

namespace velkstra::game {

ScreenCapture::ScreenCapture() : Node("ScreenCapture") {
    print = [](const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    };
}

std::string ScreenCapture::path_from_args(const std::vector<std::string>& args) {
    static const std::string prefix = "--capture=";
    std::string path;
    for (const std::string& a : args)
        if (a.rfind(prefix, 0) == 0) path = a.substr(prefix.size());
    return path;
}

bool ScreenCapture::diagnostic_from_args(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "--diagnostic") return true;
    return false;
}

void ScreenCapture::check() {
    if (dedicated_server) return;
    const std::uint64_t drawn = frames_drawn ? frames_drawn() : 0;
    if (waiting_) {
        // The frame that was being drawn when the time came must be finished first.
        if (frames_drawn && drawn <= trigger_frame_) return;
        waiting_ = false;
        // With no saver set the status is 1, so the program still ends with a failure code.
        status_ = save ? save(taken_) : 1;
        if (print) print("SCREENSHOT_RESULT " + std::to_string(status_));
        if (tree()) tree()->quit(status_);
        return;
    }
    if (screen_capture.empty() || !elapsed || !(elapsed() > AFTER_SECONDS)) return;
    taken_ = screen_capture;
    // Clearing the path keeps the capture from starting twice; `waiting_` keeps `pending()` true
    // until it is saved.
    screen_capture.clear();
    // With 300 frames finished now, the save waits for a count of 301.
    trigger_frame_ = drawn;
    waiting_ = true;
}

}  // namespace velkstra::game
