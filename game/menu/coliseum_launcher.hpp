// coliseum_launcher: starts a solo Coliseum series from the menu. It refuses while a match can be
// resumed (stage "resume"), builds and checks the ColiseumPreparation record (stage "profile"),
// records the choices in the pilot file (stage "save"), puts the record on the scene root under
// "qz_coliseum_preparation" and asks the main scene's mode registry to switch to the Coliseum
// scene (stage "scene"; the marker is removed again when the switch cannot start).
#pragma once

#include <string>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game {

class GarageMenu;

struct LaunchReport {
    std::string stage;            // the step that failed, or "" on success
    Status error = Status::Ok;
};

namespace coliseum_launcher {
// The preparation record of a solo series for the garage's current profile.
Record preparation(GarageMenu& garage, int count, const std::string& surface, int rounds, int difficulty);
LaunchReport launch_report(GarageMenu& garage, int count, const std::string& surface, int rounds, int difficulty);
}  // namespace coliseum_launcher

}  // namespace velkstra::game
