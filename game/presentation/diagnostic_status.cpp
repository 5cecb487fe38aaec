/*
 * Builds one JSON object from the car's position, hold, deck flag and speed and returns its dumped
 * text, passing each double through finite() first.
 */
#include "game/presentation/diagnostic_status.hpp"

#include <cmath>

#include "engine/core/record.hpp"

namespace velkstra::game::diagnostic_status {

namespace {
double finite(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

std::string line(const Vector3& p, double hold, bool on_deck, double speed) {
    Record out = Record::object();
    out["car_position"] = Record::array({finite(p.x), finite(p.y), finite(p.z)});
    out["hold"] = finite(hold);
    out["on_deck"] = on_deck;
    // A constant: reaching this line is itself the evidence.
    out["scene_runs"] = true;
    out["speed"] = finite(speed);
    return out.dump();
}

}  // namespace velkstra::game::diagnostic_status
