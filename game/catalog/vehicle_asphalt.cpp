/*
 * Looks up a model's asphalt coefficient, rates it, and blends it into a grip factor according to
 * how much pavement the wheels touch.
 */
#include "game/catalog/vehicle_asphalt.hpp"

#include <cmath>

#include "engine/math/mathf.hpp"

namespace velkstra::game::vehicle_asphalt {

const std::array<double, 9> RATING_BANDS = {0.82, 0.86, 0.9, 0.94, 0.98, 1.02, 1.06, 1.09, 1.12};

namespace {
struct Entry {
    std::string_view key;
    double grip;
};
constexpr std::array<Entry, 14> GRIP = {{
    {"puce", 1.08}, {"belier", 1.04}, {"gecko", 0.94}, {"fusee", 1.12}, {"bison", 1.0},
    {"lea", 1.04}, {"hugo", 1.0}, {"bot", 1.0}, {"police", 1.1}, {"pumpkin", 1.04},
    {"titan", 0.92}, {"turbo", 1.04}, {"manta", 1.0}, {"neon", 1.12}}};
}  // namespace

double grip(std::string_view key) {
    for (const Entry& e : GRIP)
        if (e.key == key) return e.grip;
    return 1.0;
}

// Starts at 1, so the result spans 1 to 10. BÉLIER's 1.04 reaches the six bands up to 1.02 and
// rates 7.
int rating_of(double coefficient) {
    int r = 1;
    for (double band : RATING_BANDS)
        if (coefficient >= band) ++r;
    return r;
}

int rating(std::string_view key) { return rating_of(grip(key)); }

double multiplier(double coefficient, int track, double paved_fraction, bool on_deck) {
    if (on_deck || (track != 0 && track != 2)) return 1.0;
    // A NaN or infinite fraction counts as unpaved, giving 1. With a coefficient of 1.12 and half
    // the surface paved, the factor is 1.06.
    const double f = std::isfinite(paved_fraction) ? math::clamp01(paved_fraction) : 0.0;
    return math::lerp(1.0, coefficient, f);
}

}  // namespace velkstra::game::vehicle_asphalt
