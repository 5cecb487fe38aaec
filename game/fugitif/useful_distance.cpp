/*
 * Credits route distance only where progress along the course is backed by real horizontal
 * movement. `sample` projects a position onto the route and hands the station to `observe`, which
 * compares it with the previous one. The furthest point reached keeps a stretch from being paid
 * twice.
 */
#include "game/fugitif/useful_distance.hpp"

#include <algorithm>
#include <cmath>

#include "game/progression/player_statistics.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"

namespace velkstra::game {

// The statistics and the XP simulator read distances by this tag; the two must never drift.
static_assert(UsefulDistance::VERSION == player_statistics::USEFUL_DISTANCE_VERSION);

namespace {

// Longest step a sample may span before it counts as a stall or a glitch.
constexpr double MAX_DELTA = 0.25;

bool finite(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// `value` wrapped into [-lap / 2, lap / 2).
double wrap_half(double value, double lap) {
    // With a lap of 1000, going from 990 to 10 is -980, which wraps to +20. `fmod` keeps the
    // dividend's sign, hence the correction below.
    double w = std::fmod(value + lap * 0.5, lap);
    if (w < 0.0) w += lap;
    return w - lap * 0.5;
}

}  // namespace

void UsefulDistance::start(double station, const Vector3& position) {
    initialized = true;
    last_station = station;
    last_position = position;
    cursor = 0.0;
    furthest = 0.0;
    total = 0.0;
}

double UsefulDistance::observe(double station, double lap_length, const Vector3& position, double delta, bool grounded,
                               bool forward, double route_scale) {
    if (!std::isfinite(station) || !std::isfinite(lap_length) || lap_length <= 0.0 || !finite(position)) return total;
    if (!initialized) {
        start(station, position);
        return total;
    }
    // Returns before the reference moves, so the next valid sample measures from the old position.
    if (!std::isfinite(delta) || delta <= 0.0) return total;
    const double dx = double(position.x) - last_position.x;
    const double dz = double(position.z) - last_position.z;
    const double movement = std::sqrt(dx * dx + dz * dz);
    const double advance = wrap_half(station - last_station, lap_length);
    // The reference and `furthest` move before the checks below, so a refused jump is not paid
    // later.
    last_station = station;
    last_position = position;
    cursor += advance;
    // Back 10 and forward 15 from the furthest point yields only 5.
    const double fresh = std::max(0.0, cursor - furthest);
    furthest = std::max(furthest, cursor);
    if (delta > MAX_DELTA || movement > std::max(1.0, 60.0 * delta)) return total;
    if (!std::isfinite(route_scale) || route_scale <= 0.0) return total;
    // Refuses a station jump the movement cannot explain: 5 m of route for 0.5 m driven exceeds
    // the limit of 3.
    if (std::abs(advance) * route_scale > std::max(3.0, 3.0 * movement)) return total;
    if (!grounded || !forward || fresh <= 0.0) return total;
    total += std::min(movement, fresh * route_scale);
    return total;
}

double UsefulDistance::sample(const Circuit& circuit, const Vector3& position, double delta, bool grounded,
                              bool forward) {
    const RouteProjection at = circuit.drive_nearest(position);
    double scale = 1.0;
    if (at.branch && circuit.forest_route) {
        const ForestRoute& branch = *circuit.forest_route;
        // A 150 m branch spanning 100 m of stations counts 1.5 m per station metre.
        const double span = branch.exit - branch.entry;
        // A degenerate branch gives a non-positive or non-finite scale, which refuses the sample.
        scale = span > 0.0 ? branch.length / span : 0.0;
    }
    return observe(at.distance, circuit.length, position, delta, grounded, forward, scale);
}

}  // namespace velkstra::game
