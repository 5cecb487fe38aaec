/*
 * Looks up per-model factors by id, blends them by how loose the surface is, and rates hits from
 * other cars. affinity() starts from factors of 1 and the track decides which are replaced;
 * ice_rating() derives its score from the same ICE_GRIP table; deck_impact() stands apart and
 * reads contact rows. The model tables share one index, so a model's value has to sit at the same
 * place in each.
 */
#include "game/vehicles/terrain_balance.hpp"

#include <algorithm>

#include "engine/math/mathf.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game::terrain_balance {

const Column ICE_GRIP = {1.0, 1.0, 1.24, 0.88, 1.08, 0.96, 1.08, 1.16, 0.8, 1.0, 0.88, 0.88, 1.0, 0.8};
const Column ICE_TRACTION = {1.0, 1.0, 1.16, 0.92, 1.06, 0.98, 1.06, 1.1, 0.88, 1.0, 0.92, 0.92, 1.0, 0.88};
const Column ICE_BRAKE = {1.02, 1.02, 1.22, 0.9, 1.1, 0.96, 1.1, 1.16, 0.82, 1.02, 0.9, 0.9, 1.02, 0.82};
const Column LOOSE_GRIP = {1.0, 1.06, 1.36, 0.78, 1.2, 1.1, 1.2, 1.08, 0.9, 1.12, 1.32, 1.1, 1.24, 0.68};
const Column LOOSE_TRACTION = {1.0, 1.05, 1.28, 0.8, 1.17, 1.08, 1.16, 1.07, 0.92, 1.1, 1.27, 1.08, 1.2, 0.7};
const Column LOOSE_DRAG = {1.0, 0.96, 0.77, 1.22, 0.86, 0.94, 0.86, 0.95, 1.1, 0.94, 0.81, 0.94, 0.84, 1.28};
const Column SAND_SINK = {0.075, 0.115, 0.045, 0.095, 0.14, 0.08, 0.12, 0.055, 0.1, 0.13, 0.15, 0.085, 0.055, 0.105};
const std::array<double, 10> ICE_RATING_BANDS = {0.5, 0.6, 0.7, 0.8, 0.88, 0.96, 1.0, 1.08, 1.16, 1.24};

namespace {
std::size_t slot(int model) { return static_cast<std::size_t>(std::clamp(model, 0, 13)); }
}  // namespace

Affinity affinity(int model, const SurfaceSample& surface, int track) {
    const std::size_t i = slot(model);
    const double loose = std::isfinite(surface.loose) ? math::clamp01(surface.loose) : 0.0;
    Affinity a;
    switch (track) {
        case 4:
            a.grip = math::lerp(ICE_GRIP[i], LOOSE_GRIP[i], loose);
            // Model 2 at loose 0.5 lands halfway between 1.24 and 1.36, so 1.30.
            a.traction = math::lerp(ICE_TRACTION[i], LOOSE_TRACTION[i], loose);
            // Braking on loose ground shares the grip table. Drag below takes its table value
            // unblended, even at loose 0.
            a.brake = math::lerp(ICE_BRAKE[i], LOOSE_GRIP[i], loose);
            a.drag = LOOSE_DRAG[i];
            break;
        case 2:
        case 3: {
            // The moon base always keeps at least 35 % of its loose-ground character.
            const double l = track == 3 ? std::max(0.35, loose) : loose;
            a.grip = math::lerp(1.0, LOOSE_GRIP[i], l);
            a.traction = math::lerp(1.0, LOOSE_TRACTION[i], l);
            a.brake = math::lerp(1.0, LOOSE_GRIP[i], l);
            a.drag = LOOSE_DRAG[i];
            break;
        }
        case 1:
        case 5:
            a.drag = LOOSE_DRAG[i];
            break;
        default:
            break;
    }
    return a;
}

int ice_rating(int model) {
    const double grip = ICE_GRIP[slot(model)];
    int rating = 0;
    for (const double band : ICE_RATING_BANDS)
        if (grip >= band) ++rating;
    return rating;
}

double deck_impact(const RigidBody3D& body, const std::vector<ContactSample>& samples) {
    double strongest = 0.0;
    const double mass = std::max(static_cast<double>(body.mass()), 1.0);
    const Transform3D pose = body.global_transform();
    const Vector3 side = pose.basis.x().normalized();
    for (const ContactSample& row : samples) {
        const auto* other = dynamic_cast<const RigidBody3D*>(row.other.get());
        if (!other || !vehicle_metas::is_car(*other)) continue;
        const Vector3 impulse{row.impulse.x, 0.0f, row.impulse.z};
        const double length = impulse.length();
        const double change = length / mass;
        const Vector3 arm = row.point - pose.origin;
        // The cross product over the impulse length is the lever arm of the hit; dividing by at
        // least 1 keeps a zero impulse from giving NaN.
        const double offset = std::abs(arm.cross(impulse).y) / std::max(length, 1.0);
        const double sideways = std::abs(impulse.dot(side)) / std::max(length, 1.0);
        const double angle = std::max(sideways, math::clamp(offset / 1.1, 0.0, 1.0));
        // An impulse of 900 on a mass of 1000 changes speed by 0.9, halfway from 0.3 to 1.5, which
        // smoothstep turns into 0.5. Straight from the side it stays 0.5; head-on through the
        // centre it falls to 0.
        strongest = std::max(strongest, math::smoothstep(0.3, 1.5, change) * angle);
    }
    return math::clamp01(strongest);
}

}  // namespace velkstra::game::terrain_balance
