// BoundaryDamage: wall hits and scrapes. A car driving into the arena's continuous wall, or into a
// side face of the promontoire's plateau or ramps, takes one hit; a car grinding along a wall takes
// a small damage every step. After a hit the car is locked (no new hit, scrapes only) until it has
// spent SEPARATION_TIME away from every wall.
//
// Closing speeds come from the car's velocity of the previous fixed step, bounded by what the
// contact's impulse can account for, so a light touch never counts as a fast hit.
#pragma once

#include <map>
#include <vector>

#include "game/coliseum/arena_car.hpp"
#include "game/coliseum/impact_event.hpp"

namespace velkstra::game {

class BoundaryDamage {
public:
    static constexpr double HIT_CAP = 26.0;
    static constexpr double SCRAPE_THRESHOLD = 1.5;
    static constexpr double SCRAPE_RATE = 0.18;
    static constexpr double SCRAPE_CAP = 3.0;

    // Slot -> seconds spent away from every wall since its last hit.
    std::map<int, double> locks;

    // Horizontal unit vector from the car into the wall of this contact; zero when the contact is
    // not with a wall (a top, a slope, the floor, a standard's base, a car).
    static Vector3 wall_direction(const ArenaContact& contact);

    std::vector<ImpactEvent> step(const std::vector<ArenaCar>& cars, const std::vector<Vector3>& previous,
                                  const std::vector<double>& health, double dt);
};

}  // namespace velkstra::game
