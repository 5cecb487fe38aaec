/*
 * Wraps the garage in a short-lived GarageLaunchSource and passes it with the match settings to
 * coliseum_launch. The source holds a reference and reads the garage at each call, so the garage
 * must outlive it.
 */
#include "game/menu/coliseum_launcher.hpp"

#include "game/menu/garage_menu.hpp"

namespace velkstra::game {

bool GarageLaunchSource::can_resume() const { return garage_.can_resume; }
int GarageLaunchSource::selected_vehicle() const { return garage_.selected_vehicle; }
Record GarageLaunchSource::profile() const { return garage_.profile(); }
SceneTree* GarageLaunchSource::tree() const { return garage_.tree(); }

coliseum_launch::LaunchReport coliseum_launcher::launch_report(GarageMenu& garage, int count, const std::string& surface,
                                                               int rounds, int difficulty) {
    const GarageLaunchSource source(garage);
    return coliseum_launch::launch_report(source, count, surface, rounds, difficulty);
}

}  // namespace velkstra::game
