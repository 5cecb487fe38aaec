// The "--capture=<path>" screenshot: 4.8 s of racing into the first round that is actually
// driven, once the frame being drawn is finished, the view is saved as PNG at the path, the
// line "SCREENSHOT_RESULT <code>" is printed (0 on success) and the program quits with that
// code, so a shot that cannot be saved makes the program fail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/node.hpp"

namespace velkstra::game {

class ScreenCapture : public Node {
public:
    static constexpr double AFTER_SECONDS = 4.8;

    ScreenCapture();

    // The text after the last "--capture=" argument ("" when none, or when it is empty).
    static std::string path_from_args(const std::vector<std::string>& args);
    // Whether "--diagnostic" is one of the arguments.
    static bool diagnostic_from_args(const std::vector<std::string>& args);

    // The path still to capture; emptied once the capture is under way.
    std::string screen_capture;
    bool dedicated_server = false;

    // Racing time of the current round.
    std::function<double()> elapsed;
    // Frames the renderer has finished so far.
    std::function<std::uint64_t()> frames_drawn;
    // Saves the last finished frame; 0 on success.
    std::function<int(const std::filesystem::path&)> save;
    // Where the result line goes (standard output by default).
    std::function<void(const std::string&)> print;

    // A capture was asked for and has not been written yet.
    bool pending() const { return !screen_capture.empty() || waiting_; }
    // One frame's check (also run by process()).
    void check();
    int last_status() const { return status_; }

protected:
    void ready() override { set_process(true); }
    void process(double) override { check(); }

private:
    bool waiting_ = false;
    std::filesystem::path taken_;
    std::uint64_t trigger_frame_ = 0;
    int status_ = -1;
};

}  // namespace velkstra::game
