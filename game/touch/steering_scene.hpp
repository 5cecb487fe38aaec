// What the driving controls read of the scene that owns them: whether the race runs, its pads,
// and the way to forget the fingers the scene follows. King's player input offers it; the other
// modes' HUDs can offer the same.
#pragma once

#include <string_view>

#include "game/match/match_phase.hpp"

namespace velkstra::game {

class DrivePad;

class SteeringScene {
public:
    virtual ~SteeringScene() = default;
    virtual bool menu_open() const = 0;
    // Seconds of start countdown left; above 0 only during a countdown.
    virtual double countdown() const = 0;
    // The phase of the match's current round.
    virtual MatchPhase phase() const = 0;
    // The pad of a kind ("left", "right", "gas", "brake"), or null.
    virtual DrivePad* pad(std::string_view kind) const = 0;
    // Empties the followed touches and lifts the mouse.
    virtual void clear_pointers() = 0;
};

}  // namespace velkstra::game
