// The lab's two screens, built by the Coliseum HUD into its root: the setup menu (car count,
// floor, gladiator, play, language, exit) over the circling arena, and the lab results of a
// decided round (title, winner line, battle time, the ranking line at the time limit, one row
// per car in the combat's standings, rematch and setup).
//
// The language button switches the process-wide locale between "fr" and "en" and rebuilds the
// menu; it saves nothing, so the next start shows the saved language again.
#pragma once

#include <string>

namespace velkstra::game {

class ArenaMatch;
class ColiseumHud;

namespace coliseum_lab_screens {

void show_menu(ColiseumHud& hud);
void sync_choices(ColiseumHud& hud);
void build_results(ColiseumHud& hud);

/// "Résistance %d PV  ·  Impact ×%.2f" and the model's description line.
std::string vehicle_text(int model, bool english);
/// The lab results' title of a decided round ("VICTOIRE !", "TEMPS ÉCOULÉ", ...).
std::string lab_title(const ArenaMatch& scene, bool english);
/// The announcement's title: the lab title, or the results panel's heading in a round launched from the menus.
std::string round_title(const ArenaMatch& scene);

}  // namespace coliseum_lab_screens
}  // namespace velkstra::game
