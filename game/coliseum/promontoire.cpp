/*
 * Answers where a point lies relative to the plateau and which way a car should head next. The
 * deck and ramp tests work on horizontal coordinates alone; height_at combines them into a surface
 * height, and route adds the points' own heights to tell a car on the deck from one beneath that
 * level. The route keeps no memory, so a caller asks again as the car moves.
 */
#include "game/coliseum/promontoire.hpp"

#include <cmath>

namespace velkstra::game::promontoire {

namespace {
const Vector3 UP(0, 1, 0);
}

double along(const Vector3& at, int ramp) { return at.dot(DIRECTIONS[ramp]); }
double across(const Vector3& at, int ramp) { return at.dot(DIRECTIONS[ramp].cross(UP)); }

// The sum test cuts the square's corners: (12, 12) passes both side limits but adds up to 24, over
// 22.63. A positive margin shrinks the outline, a negative one widens it.
bool on_top(const Vector3& at, double margin) {
    const double x = std::abs(at.x);
    const double z = std::abs(at.z);
    return x <= HALF - margin && z <= HALF - margin && x + z <= HALF + CORNER - margin;
}

int ramp_index(const Vector3& at) {
    for (int i = 0; i < RAMPS; ++i) {
        const double a = along(at, i);
        if (a >= HALF && a <= RAMP_END && std::abs(across(at, i)) <= RAMP_HALF_WIDTH) return i;
    }
    return -1;
}

double height_at(const Vector3& at) {
    if (on_top(at)) return HEIGHT;
    const int ramp = ramp_index(at);
    // Falls linearly outward: 3.6 at 16 m, 1.8 at 23 m and 0 at 30 m.
    if (ramp >= 0) return HEIGHT * (RAMP_END - along(at, ramp)) / RAMP_LENGTH;
    return 0.0;
}

std::array<Vector3, 8> polygon() {
    const float h = static_cast<float>(HALF);
    const float c = static_cast<float>(CORNER);
    return {Vector3(h, 0, c),   Vector3(c, 0, h),   Vector3(-c, 0, h), Vector3(-h, 0, c),
            Vector3(-h, 0, -c), Vector3(-c, 0, -h), Vector3(c, 0, -h), Vector3(h, 0, -c)};
}

Vector3 standard_position(int index) {
    const double angle = M_PI / 4.0 + index * M_PI / 2.0;
    // The diagonal faces lie 22.63 / sqrt(2) = 16 m from the centre, so the standards stand 14.55
    // m out, 1.45 m inside the edge.
    const double distance = (HALF + CORNER) / std::sqrt(2.0) - 1.45;
    return Vector3(static_cast<float>(std::cos(angle) * distance), static_cast<float>(HEIGHT),
                   static_cast<float>(std::sin(angle) * distance));
}

Vector3 foot(int ramp) { return DIRECTIONS[ramp] * static_cast<float>(RAMP_END + 3.0); }

Vector3 top_point(int ramp) {
    Vector3 p = DIRECTIONS[ramp] * static_cast<float>(HALF - 4.0);
    p.y = static_cast<float>(HEIGHT);
    return p;
}

PlateauRoute route(const Vector3& at, const Vector3& target, int preferred) {
    const bool above = at.y > 0.65 * HEIGHT && on_top(at);
    const bool target_above = target.y > 0.65 * HEIGHT && on_top(target);
    const int ramp = ramp_index(at);
    if (above && target_above) return {target, -1};
    if (!above && !target_above && ramp == -1) {
        bool crosses = false;
        // With both ends off the plateau, four samples of the straight line decide whether it is
        // blocked; the outline is widened by 2 m to leave clearance.
        for (double f : {0.2, 0.4, 0.6, 0.8}) {
            if (on_top(at.lerp(target, static_cast<float>(f)), -2.0)) crosses = true;
        }
        if (!crosses) return {target, -1};
    }
    int selected = preferred;
    if (selected < 0 || selected >= RAMPS) {
        double best = 0.0;
        for (int i = 0; i < RAMPS; ++i) {
            // The car's own distance counts five times the target's: 20 m and 50 m score 30,
            // beating 35 m and 0 m at 35.
            const double score = at.distance_to(foot(i)) + 0.2 * target.distance_to(foot(i));
            if (i == 0 || score < best) {
                best = score;
                selected = i;
            }
        }
    }
    // Leaving the deck ignores `preferred` and takes the foot nearest the target.
    if (above) {
        int nearest = 0;
        double best = 0.0;
        for (int i = 0; i < RAMPS; ++i) {
            const double d = target.distance_to(foot(i));
            if (i == 0 || d < best) {
                best = d;
                nearest = i;
            }
        }
        return {foot(nearest), nearest};
    }
    if (ramp >= 0) return {top_point(ramp), ramp};
    const Vector3 f = foot(selected);
    const Vector3 flat(at.x - f.x, 0.0f, at.z - f.z);
    // Within 3.5 m of the foot the goal switches to the deck, so the car lines up with the ramp
    // before climbing.
    if (flat.length() < 3.5f) return {top_point(selected), selected};
    return {f, selected};
}

}  // namespace velkstra::game::promontoire
