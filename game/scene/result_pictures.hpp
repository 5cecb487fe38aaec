// Installs the pictures the results pieces (game/results, below the garage and the room layers)
// show of a pilot: the garage's avatar pictures and vehicle portraits, the badge browser's badge
// art, and the public identity's cleaning of avatar and badge ids; and what the results' report
// entry opens (the privacy screen). Called once at start-up.
#pragma once

namespace velkstra::game::result_pictures {
void install();
}  // namespace velkstra::game::result_pictures
