// ColiseumLabScene: the stand-alone scene `coliseum/lab` run from the command line. It hosts one
// Coliseum arena match: with --coliseum-auto it plays at once with slot 0 bot-driven, and run
// headless it ends after its series with one status line of its own
//   COLISEUM_LAB winner=<slot|draw> reason=<finish reason> rounds=<n> cars=<n> elapsed=<s>
// so the run can be timed. Where someone sees the frames it carries the arena's view (controls,
// HUD, lab menu, results, sound): the lab then opens on its setup menu, and a round launched from
// the menus (its preparation taken from the launch context) ends on its results panel, whose
// buttons continue the series or hand back to the main scene through coliseum_launch::back (the
// menu reopens on the mode chooser with Coliseum selected). Without a view the lab starts its
// default round at once and a series launched from the menus plays round after round and hands
// back at its end, or when the player taps "ColiseumBack".
// With --capture= the lab round starts at once (unless a UI script chooses) and the picture is
// taken CAPTURE_SECONDS into the first round.
#pragma once

#include <functional>
#include <string>

#include "engine/core/node.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/scene/run_profile.hpp"

namespace velkstra::game {

class ArenaMatch;
class ArenaView;

class ColiseumLabScene : public Node, public ObservedScene {
public:
    explicit ColiseumLabScene(RunProfile run);

    static constexpr double CAPTURE_SECONDS = 3.0;

    ArenaMatch* match = nullptr;
    ArenaView* view = nullptr;
    int rounds_played = 0;
    // Where the status line goes (standard output by default).
    std::function<void(const std::string&)> status_output;

    // Back to the menu's mode chooser (rounds launched from the menus only; false when no scene
    // switch runs).
    bool leave();
    // The capture path once its moment has come (then forgotten); empty otherwise.
    std::string take_due_capture();

    // --- what the diagnostics read (coliseum_observed.cpp) ---
    std::string observed_mode() const override { return "coliseum"; }
    Node* observed_node() override { return this; }
    bool observed_ready() const override { return match && is_ready(); }
    std::optional<std::string> observed_phase() const override;
    std::optional<int> observed_round_number() const override;
    std::optional<bool> observed_menu_open() const override;
    std::optional<bool> observed_paused() const override;
    std::optional<double> observed_countdown() const override;
    void raise_countdown(double seconds) override;
    std::optional<double> observed_game_clock() const override;
    std::optional<std::string> observed_surface() const override;
    std::optional<bool> observed_local_network() const override;
    std::optional<bool> observed_render_enabled() const override;
    std::optional<int> observed_cars() const override;
    std::optional<int> observed_alive() const override;
    std::vector<int> observed_models() const override;
    Record observed_trace_sample() const override;
    Record observed_ready_fields() const override;

protected:
    void enter_tree() override;

private:
    void on_finished(int winner);
    void build_back_button();
    RunProfile run_;
};

}  // namespace velkstra::game
