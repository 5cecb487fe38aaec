// FugitifMatchScene: the stand-alone scene `fugitif/match` run from the command line. It hosts
// one Fugitif round on the docks (a duel with --fugitif-duel) whose trucks are driven by a plain
// autopilot that follows the course, so the round plays without anyone at the controls; where it
// draws, the round's presentation shows it (camera on truck 0, HUD, mirrors), and a --capture
// picture is taken 4.8 s into the race. Run headless (or with --fugitif-no-ui) it ends with one status
// line of its own and quits:
//   FUGITIF_MATCH variant=<solo|duel> winner=<slot|draw|none> reason=<finish reason> tick=<steps>
//   elapsed=<s> bots=<n> alive=<trucks alive> distance=<m of truck 0>
#pragma once

#include <functional>
#include <string>

#include "engine/core/node3d.hpp"
#include "engine/core/record.hpp"
#include "game/scene/run_profile.hpp"

namespace velkstra::game {

class FugitifMatch;
struct RigCommand;
class TruckRig;
class FugitifTrack;

class FugitifMatchScene : public Node3D {
public:
    explicit FugitifMatchScene(RunProfile run);

    FugitifMatch* match = nullptr;
    std::function<void(const std::string&)> status_output;

    // The autopilot's command for a rig on a course: full gas toward a point 14 m ahead on the
    // rig's lane of the route.
    static RigCommand autopilot(const TruckRig& rig, const FugitifTrack& course, double lane);
    // The status line of a finished result.
    static std::string status_line(const Record& result);

    static constexpr double CAPTURE_SECONDS = 4.8;
    // The --capture path once the race has run CAPTURE_SECONDS, once; empty otherwise.
    std::string take_due_capture();

protected:
    void enter_tree() override;

private:
    void on_finished(const Record& result);
    RunProfile run_;
    bool draws_ = false;
    std::string capture_path_;
};

}  // namespace velkstra::game
