// update_gate: the update requirement as the garage menu meets it. `gate` runs before the menu
// opens a network key: while the requirement is pending it shows the required-update notice
// (layer 120, one at a time on the menu) and answers true, and the menu stays where it was.
// `attach_panel` gives the menu its update panel: the page "updates", the footer button in the
// home page's slot, the release checks and the start-up notice; the menu is the panel's host
// through a small adapter, so the panel knows nothing of the menu's classes.
#pragma once

#include "game/platform/update_service.hpp"

namespace velkstra::game {

class GarageMenu;
class UpdatePanel;

namespace update_gate {
bool required();
bool gate(GarageMenu& garage);
// Builds the panel on `garage` and adds it under the menu; the panel.
UpdatePanel* attach_panel(GarageMenu& garage, UpdateService::Options service = {});
}  // namespace update_gate

}  // namespace velkstra::game
