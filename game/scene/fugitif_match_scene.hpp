// FugitifMatchScene: the stand-alone scene `fugitif/match` run from the command line. It hosts
// one Fugitif round on the docks (a duel with --fugitif-duel). In a window the round's presentation
// shows it (camera on the local truck, HUD, mirrors, pause) and the player drives the local truck
// from the HUD's pads and keys (a same-device duel's second truck from I, K, J, L); the pause
// panel's quit leaves the program, and the results' next button reloads the scene for a new
// round. Headless, the trucks are driven by a plain autopilot that follows the course, so the
// round plays without anyone at the controls, and a --capture picture is taken 4.8 s into the
// race. Run headless (or with --fugitif-no-ui) it ends with one status line of its own and quits:
//   FUGITIF_MATCH variant=<solo|duel> winner=<slot|draw|none> reason=<finish reason> tick=<steps>
//   elapsed=<s> bots=<n> alive=<trucks alive> distance=<m of truck 0>
// A duel over the secure LAN link: --fugitif-host (on --fugitif-port=, default 29909; 0 picks a
// free port) prints "QZ_FUGITIF_INVITATION <invitation>" on its own stdout line, and a guest
// joins with --fugitif-join=<that invitation>.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/node3d.hpp"
#include "engine/core/record.hpp"
#include "game/diagnostics/observed_scene.hpp"
#include "game/vehicles/vehicle_drive.hpp"
#include "game/scene/run_profile.hpp"

namespace velkstra::game {

class FugitifMatch;
class TruckRig;
class FugitifTrack;
class DuelSession;
class DuelRoomLink;

class FugitifMatchScene : public Node3D, public ObservedScene {
public:
    explicit FugitifMatchScene(RunProfile run);
    ~FugitifMatchScene() override;

    FugitifMatch* match = nullptr;
    std::function<void(const std::string&)> status_output;

    // The autopilot's command for a rig on a course: full gas toward a point 14 m ahead on the
    // rig's lane of the route.
    static DriveInput autopilot(const TruckRig& rig, const FugitifTrack& course, double lane);
    // The status line of a finished result.
    static std::string status_line(const Record& result);

    // --- what the diagnostics read (fugitif_observed.cpp) ---
    std::string observed_mode() const override { return "fugitif"; }
    Node* observed_node() override { return this; }
    bool observed_ready() const override { return match && is_ready(); }
    std::optional<std::string> observed_phase() const override;
    std::optional<int> observed_round_number() const override;
    std::optional<bool> observed_paused() const override;
    std::optional<double> observed_countdown() const override;
    void raise_countdown(double seconds) override;
    std::optional<double> observed_game_clock() const override;
    std::optional<int> observed_track_id() const override;
    std::optional<bool> observed_local_network() const override;
    std::optional<bool> observed_render_enabled() const override;
    std::optional<int> observed_cars() const override;
    std::optional<int> observed_alive() const override;
    std::optional<int> observed_rigs() const override;

    static constexpr double CAPTURE_SECONDS = 4.8;
    // The --capture path once the race has run CAPTURE_SECONDS, once; empty otherwise.
    std::string take_due_capture();
    // The next round: the current scene becomes a fresh copy of this one (at the end of the frame).
    void reload();

protected:
    void enter_tree() override;
    void physics_process(double delta) override;

private:
    void on_finished(const Record& result);
    void open_duel(bool hosting, const std::string& invitation, const std::string& port_text);
    RunProfile run_;
    std::unique_ptr<DuelSession> duel_;
    DuelRoomLink* duel_link_ = nullptr;  // owned by duel_
    bool draws_ = false;
    std::string capture_path_;
};

}  // namespace velkstra::game
