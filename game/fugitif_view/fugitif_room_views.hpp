// The views of a room's Fugitif round: the presentation under the round's FugitifMatch (the room
// drives the trucks), its HUD as the local pilot's input, defences included, its personal pause,
// and the results with this phone's reward, the room's round of rounds and the room's actions.
// Installed into mode_round_views at start-up.
#pragma once

namespace velkstra::game::fugitif_room_views {

void install();

}  // namespace velkstra::game::fugitif_room_views
