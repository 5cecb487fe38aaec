// ColiseumLabScene: the stand-alone scene `coliseum/lab` run from the command line. It hosts one
// Coliseum arena match: with --coliseum-auto it plays at once with slot 0 bot-driven, and run
// headless it ends after its series with one status line of its own
//   COLISEUM_LAB winner=<slot|draw> reason=<finish reason> rounds=<n> cars=<n> elapsed=<s>
// so the run can be timed. A launch record in the root meta makes it an integrated round: its
// series plays round after round, and at its end, or when the player taps "ColiseumBack", the
// scene hands back to the main scene through coliseum_launch::back (the menu reopens on the mode
// chooser with Coliseum selected).
#pragma once

#include <functional>
#include <string>

#include "engine/core/node.hpp"
#include "game/scene/run_profile.hpp"

namespace velkstra::game {

class ArenaMatch;

class ColiseumLabScene : public Node {
public:
    explicit ColiseumLabScene(RunProfile run);

    ArenaMatch* match = nullptr;
    int rounds_played = 0;
    // Where the status line goes (standard output by default).
    std::function<void(const std::string&)> status_output;

    // Back to the menu's mode chooser (integrated rounds only; false when no scene switch runs).
    bool leave();

protected:
    void enter_tree() override;

private:
    void on_finished(int winner);
    void build_back_button();
    RunProfile run_;
};

}  // namespace velkstra::game
