/*
 * Holds the per-model tables and computes arena geometry, floor records and impact damage from the
 * header's constants. The functions keep no state, so equal arguments give equal results. For a
 * contact, contact_zone picks a roof, flank, front or rear multiplier, and hit_damage takes a
 * multiplier of that kind as its zone argument.
 */
#include "game/coliseum/coliseum_config.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/basis.hpp"

namespace velkstra::game::coliseum_config {

namespace {
constexpr double S = POWER_SCALE;
}

const std::array<double, MODEL_COUNT> HEALTH = {85, 145, 105, 125, 175, 90, 160, 105, 135, 150, 190, 120, 110, 130};
// Entries with S are raised by 4/3 and the others are final: model 0 gets about 1.267, model 2
// stays at 1.15. The position is the model id, so the three tables must keep the same order.
const std::array<double, MODEL_COUNT> POWER = {0.95 * S, 1.2 * S,  1.15,     1.05 * S, 1.3 * S, 0.95 * S, 1.16 * S,
                                               1.02 * S, 1.12 * S, 1.14 * S, 1.4 * S,  1.35,    1.1,      1.4};
const std::array<double, MODEL_COUNT> SIDE_MULTIPLIERS = {1.35, 1.1,  1.5, 1.25, 1.25, 1.35, 1.15,
                                                          1.4,  1.25, 1.0, TITAN_SIDE_MULTIPLIER, 1.2, 1.45, 1.25};

double health_of(int model) { return HEALTH[(model >= 0 && model < MODEL_COUNT) ? model : 0]; }
double power_of(int model) { return POWER[(model >= 0 && model < MODEL_COUNT) ? model : 0]; }

bool valid_count(int count, bool online) {
    if (online) return std::find(COUNTS.begin(), COUNTS.end(), count) != COUNTS.end();
    return std::find(SOLO_COUNTS.begin(), SOLO_COUNTS.end(), count) != SOLO_COUNTS.end();
}

bool valid_surface(std::string_view surface) {
    return std::find(SURFACES.begin(), SURFACES.end(), surface) != SURFACES.end();
}

// Both radii are checked before the divisions: a margin of 44 makes rz zero and gives false. The
// edge counts as inside, as x = 50, z = 0 does with margin 2.
bool inside(const Vector3& point, double margin) {
    if (!point.is_finite() || !std::isfinite(margin)) return false;
    const double rx = RADIUS_X - margin;
    const double rz = RADIUS_Z - margin;
    if (rx <= 0.0 || rz <= 0.0) return false;
    const double x = point.x / rx;
    const double z = point.z / rz;
    return x * x + z * z <= 1.0;
}

// Slots are spread by equal angles starting at +z: with count 4, slot 0 stands near (0, 0.6, 33)
// and slot 1 near (-41, 0.6, 0). A count below 1 is read as 1 to keep the divisor positive.
Transform3D spawn_pose(int slot, int count) {
    const int n = std::max(1, count);
    const double a = 2.0 * M_PI * slot / n + M_PI / 2.0;
    const Vector3 at(static_cast<float>(std::cos(a) * 41.0), 0.6f, static_cast<float>(std::sin(a) * 33.0));
    const Vector3 forward = Vector3(-at.x, 0.0f, -at.z).normalized();
    return Transform3D(Basis::looking_at(forward), at);
}

SurfaceSample surface_at(std::string_view surface) {
    SurfaceSample s;
    if (surface == "glacier") {
        s.grip = 0.14;
        s.rolling = 0.65;
        s.sand = true;
        s.has_snow = true;
        s.snow = true;
    } else if (surface == "dune") {
        s.grip = 0.68;
        s.rolling = 1.6;
        s.speed_factor = 0.8;
        s.drag = 0.24;
        s.loose = 1.0;
        s.sand = true;
    } else {
        // Also serves "promontoire" and unknown names; fields not set here keep the defaults of
        // SurfaceSample.
        s.grip = 0.86;
        s.loose = 1.0;
    }
    return s;
}

int track_id(std::string_view surface) {
    if (surface == "glacier") return 4;
    if (surface == "dune") return 2;
    return 1;
}

// The edges must differ, since their difference is the divisor.
double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double hit_damage(double speed, double power, double zone, double attack_share) {
    if (!std::isfinite(speed) || !std::isfinite(power) || !std::isfinite(zone) || !std::isfinite(attack_share)) return 0.0;
    if (speed <= IMPACT_THRESHOLD) return 0.0;
    const double attack = smoothstep(0.2, 0.8, std::clamp(attack_share, 0.0, 1.0));
    // The cap applies before the attack share. At speed 12.2, power 1.2 and zone 1 the base is
    // 19.8: a share of 0.8 or more deals it all, 0.5 deals 55 percent, and 0.2 or less deals 1.98.
    const double base = std::min(MAX_HIT, (speed - IMPACT_THRESHOLD) * 1.65 * power * zone);
    return std::max(0.0, base * (PASSIVE_HIT_FACTOR + (1.0 - PASSIVE_HIT_FACTOR) * attack));
}

double zone_multiplier(const Vector3& v, int model) {
    // The flank test comes first and covers more than the diagonal: (7, 0, -10) is still front,
    // (8, 0, -10) is flank.
    if (std::abs(v.x) > 0.75 * std::abs(v.z)) {
        return (model >= 0 && model < MODEL_COUNT) ? SIDE_MULTIPLIERS[model] : DEFAULT_SIDE_MULTIPLIER;
    }
    return v.z < 0.0f ? FRONT_MULTIPLIER : REAR_MULTIPLIER;
}

double roof_multiplier(int model) { return model == 12 ? 2.0 : ROOF_MULTIPLIER; }

bool is_roof_contact(const Vector3& normal, const Vector3& point, double height) {
    return normal.y > 0.65f && point.y >= height - 0.2;
}

// A steep normal away from the roof says little about which side was touched, so the contact point
// decides instead, with the default flank multiplier of 1.25 because no model is passed.
double contact_zone(const Vector3& local_normal, const Vector3& local_point, double roof_height, int model) {
    if (is_roof_contact(local_normal, local_point, roof_height)) return roof_multiplier(model);
    if (std::abs(local_normal.y) > 0.65f) return zone_multiplier(local_point);
    return zone_multiplier(local_normal, model);
}

}  // namespace velkstra::game::coliseum_config
