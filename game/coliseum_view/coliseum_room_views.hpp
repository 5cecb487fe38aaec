// The views of a room's Coliseum round: the arena view under the round's ArenaMatch, its pads and
// keys as the local pilot's input, its personal pause and the results with this phone's reward
// (the next round's button for the host only). Installed into mode_round_views at start-up.
#pragma once

namespace velkstra::game::coliseum_room_views {

void install();

}  // namespace velkstra::game::coliseum_room_views
