// The round clock panel at the top centre: the panel, the clock, its caption and the round line
// under it, all anchored at the parent's top centre.
#pragma once

#include <string>

namespace velkstra {
class Control;
class Label;
class Panel;
}  // namespace velkstra

namespace velkstra::game::race_clock {

struct Parts {
    Panel* panel = nullptr;     // "RoundClockPanel"
    Label* clock = nullptr;     // "RoundClock"
    Label* subtitle = nullptr;  // "RoundClockTitle"
    Label* round = nullptr;     // "RoundNumber"
};

Parts create(Control& parent, const std::string& subtitle = "");

}  // namespace velkstra::game::race_clock
