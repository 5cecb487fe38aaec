// coliseum_launcher: the garage menu's side of a solo Coliseum launch. It only presents the
// garage to coliseum_launch (which checks, saves, hands the start record to the launch context and
// switches scenes through its scene switch); the report is coliseum_launch's own.
#pragma once

#include "game/launch/coliseum_launch.hpp"

namespace velkstra::game {

class GarageMenu;

// The garage menu as a launch sees it: the resumable match, the chosen vehicle, the pilot card
// and the tree it runs in.
class GarageLaunchSource : public coliseum_launch::Garage {
public:
    explicit GarageLaunchSource(GarageMenu& garage) : garage_(garage) {}
    bool can_resume() const override;
    int selected_vehicle() const override;
    Record profile() const override;
    SceneTree* tree() const override;

private:
    GarageMenu& garage_;
};

namespace coliseum_launcher {
coliseum_launch::LaunchReport launch_report(GarageMenu& garage, int count, const std::string& surface, int rounds,
                                            int difficulty);
}  // namespace coliseum_launcher

}  // namespace velkstra::game
