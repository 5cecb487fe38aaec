/*
 * Scans the live cars for one that closes in fast enough on the car in `slot`, ignoring height.
 */
#include "game/coliseum/shield_ai.hpp"

namespace velkstra::game::shield_ai {

bool risk(int slot, const std::vector<ArenaCar>& cars, const std::vector<double>& health) {
    const int n = static_cast<int>(std::min(cars.size(), health.size()));
    if (slot < 0 || slot >= n || !(health[slot] > 0.0)) return false;
    const ArenaCar& own = cars[slot];
    for (int i = 0; i < n; ++i) {
        if (i == slot || !(health[i] > 0.0)) continue;
        const ArenaCar& rival = cars[i];
        Vector3 d = own.position - rival.position;
        d.y = 0.0f;
        const double distance = d.length();
        // The lower bound also keeps the division by distance below away from zero.
        if (!(distance >= MIN_DISTANCE && distance <= MAX_DISTANCE)) continue;
        Vector3 relative = rival.velocity - own.velocity;
        relative.y = 0.0f;
        // `d` points from the rival to this car, so a positive result means approach: a rival at
        // 12 m/s straight behind a car doing 6 closes at 6, above the limit.
        const double closing = relative.dot(d) / distance;
        if (closing > CLOSING_SPEED) return true;
    }
    return false;
}

}  // namespace velkstra::game::shield_ai
