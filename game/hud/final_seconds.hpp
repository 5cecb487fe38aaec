// The round clock's look in the last ten seconds (bigger, yellow then red, popping on every new
// second) and in overtime (orange). Restyles only when the look changes.
#pragma once

namespace velkstra {
class Label;
}

namespace velkstra::game::final_seconds {

// `remaining` in seconds; `active` while the round's time runs.
void update(Label& clock, double remaining, bool active, bool overtime = false);

}  // namespace velkstra::game::final_seconds
