/*
 * Turns wheel samples, pedals and signed speed into the numbers a car drive works with: axes,
 * reverse build-up, wanted yaw rate and tyre figures. GroundSums::add runs once per wheel, tyres
 * then divides the traction and brake sums by the wheel count, and shake_on_deck scales a finished
 * Tyres. Nothing is kept here between calls; the reverse timers belong to the caller and are
 * reached through references.
 */
#include "game/vehicles/drive_rules.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/node3d.hpp"
#include "engine/math/mathf.hpp"
#include "game/tracks/circuit.hpp"
#include "game/vehicles/vehicle_body.hpp"

namespace velkstra::game::drive_rules {

DriveFrame frame(const Transform3D& pose, const Vector3& normal_sum, bool grounded) {
    DriveFrame out;
    out.forward = -pose.basis.z().normalized();
    out.right = pose.basis.x().normalized();
    if (grounded) {
        out.normal = normal_sum.normalized();
        // Taking away the part along the normal lays forward in the ground plane, so the normal
        // must be set first. The cross product then gives a right that is perpendicular to both.
        out.forward = (out.forward - out.normal * out.forward.dot(out.normal)).normalized();
        out.right = out.forward.cross(out.normal).normalized();
    }
    return out;
}

void ReverseState::step(bool brake, double speed, double delta) const {
    if (brake) {
        brake_hold += delta;
        // Engagement latches: once set, a rising speed does not undo it, only letting go of the
        // brake does. Speed is signed, so a car already rolling backwards passes the test too.
        if (speed <= 0.35 && brake_hold >= 0.06) reverse_engaged = true;
        if (reverse_engaged) reverse_hold = std::min(REVERSE_RAMP, reverse_hold + delta);
    } else {
        brake_hold = 0.0;
        reverse_hold = 0.0;
        reverse_engaged = false;
    }
}

double reverse_acceleration(double power, double speed, double speed_factor, bool snow, bool on_trailer) {
    double reverse_limit = math::lerp(5.2, REVERSE_LIMIT, power) * speed_factor;
    double reverse_accel = math::lerp(10.0, 16.0, power) * (snow ? 0.72 : 1.0);
    if (on_trailer) {
        reverse_limit = std::min(reverse_limit, 3.5);
        reverse_accel = std::min(reverse_accel, 8.0);
    }
    // Three times the gap to the target speed, capped both ways. At power 1 and factor 1 off snow,
    // a standing car gets -12.5 * 3 = -37.5, cut to -16. Beyond the limit the sign turns and slows
    // the car.
    return math::clamp((-reverse_limit - speed) * 3.0, -reverse_accel, reverse_accel);
}

double wanted_yaw_rate(double steering, double sensitivity, double agility, double speed) {
    const double turn_rate = math::lerp(1.95, 1.1, math::clamp(std::abs(speed) / 17.0, 0.0, 1.0));
    // The last factor fades the yaw out below 1.6 m/s, so a standing car does not turn on the
    // spot.
    const double wanted = steering * sensitivity * agility * turn_rate * math::clamp(std::abs(speed) / 1.6, 0.0, 1.0);
    return speed < 0.0 ? -wanted : wanted;
}

Node3D* roll_child(Node3D& pivot) {
    for (const auto& child : pivot.children())
        if (child->name().rfind("Roll", 0) == 0)
            if (auto* n = dynamic_cast<Node3D*>(child.get())) return n;
    return nullptr;
}

void GroundSums::add(const SurfaceSample& surface, const terrain_balance::Affinity& affinity) {
    grip += surface.grip * affinity.grip;
    traction += affinity.traction;
    brake += affinity.brake;
    rolling += surface.rolling;
    speed_factor += std::isfinite(surface.speed_factor) ? surface.speed_factor : 1.0;
    drag += (std::isfinite(surface.drag) ? surface.drag : 0.0) * affinity.drag;
    ++wheels;
}

Tyres tyres(int track, bool carried, double surface_grip, double car_grip, double dirt_traction, const GroundSums& sums) {
    Tyres t;
    t.dirt = (track == Circuit::QUARRY || track == Circuit::FOREST) && !carried;
    t.snow = track == Circuit::GLACIER && !carried;
    // Guards the divisions below: with no wheel sampled, the base figures stand unscaled.
    const bool averaged = sums.wheels > 0 && !carried;
    const double gw = sums.wheels;
    t.grip_gain = carried ? 5.0 : 9.5 * surface_grip * (t.dirt ? car_grip : 1.0);
    t.limit = carried ? 8.0 : (t.dirt ? 9.5 * car_grip : 24.0);
    if (!carried && (track == Circuit::CANYON || track == Circuit::MOON_BASE || track == Circuit::GLACIER))
        t.limit *= surface_grip;
    t.traction = t.dirt ? math::clamp(0.62 * dirt_traction, 0.48, 0.88) : (t.snow ? 0.66 : 1.0);
    // Applied after the clamp, so the final dirt traction may lie outside 0.48 to 0.88.
    if (averaged) t.traction *= sums.traction / gw;
    t.brake_decel = t.snow ? 6.3 : (t.dirt ? 13.0 * dirt_traction : 22.0);
    if (averaged) t.brake_decel *= sums.brake / gw;
    return t;
}

void shake_on_deck(Tyres& t, double disturbance) {
    t.grip_gain *= math::lerp(1.0, 0.46, disturbance);
    t.limit *= math::lerp(1.0, 0.65, disturbance);
}

void hold_pedals(VehicleBody& body, bool gas, bool brake) { body.play.pedals = CarPedals{gas, brake}; }

}  // namespace velkstra::game::drive_rules
