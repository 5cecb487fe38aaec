// The computed pose of the truck and its trailer: orientation helpers (yaw, pitch, bank in the
// round's convention), the trailer's motion between two poses, and the pitch fits that keep the
// trailer's wheels and ramp end out of banked, undulating or lunar road surfaces. Stateless.
//
// A yaw a turns the forward direction (-z) to (-sin a, 0, -cos a); an orientation from yaw,
// pitch and bank is a turn by the yaw about up, then by the pitch about the right (+x) axis, then
// by the bank about the rearward (+z) axis.
#pragma once

#include <array>

#include "engine/math/transform3d.hpp"

namespace velkstra::game {
class Circuit;
}

namespace velkstra::game::trailer_pose {

inline constexpr double TRACTOR_LEAD = 5.8;          // tractor station ahead of the trailer's
inline constexpr double HITCH_BEHIND_TRACTOR = 2.2;  // along the tractor's own axes
inline constexpr double HITCH_HEIGHT = 0.73;
inline constexpr double HITCH_AHEAD = 3.1;           // hitch ahead of the trailer origin
inline constexpr double WHEEL_X = 1.47;
inline constexpr double WHEEL_RADIUS = 0.41;
inline constexpr double RAMP_END_X = 1.325;
inline constexpr double RAMP_END_Z = 5.2;
inline constexpr double VISUAL_WHEEL_RADIUS = 0.43;
// Ground contacts on the moon base, in this order.
inline constexpr std::array<std::array<double, 3>, 6> SELENE_TRAILER_CONTACTS = {{
    {-1.47, 0, -1}, {-1.47, 0, 1}, {-1.325, 0.035, 5.2}, {1.47, 0, -1}, {1.47, 0, 1}, {1.325, 0.035, 5.2}}};

Basis orientation(double yaw, double pitch, double bank);
// Yaw of a horizontal direction: atan2(-d.x, -d.z).
using velkstra::yaw_of;
// The first two angles of the yaw-pitch-bank decomposition of a basis.
double yaw_from(const Basis& basis);
double pitch_from(const Basis& basis);
// Angle wrapped to [-pi, pi].
double wrap_angle(double angle);
// The angular velocity (axis × angle / delta) of the turn from `before` to `after`.
Vector3 angular_velocity(const Basis& before, const Basis& after, double delta);
// The proposed transform turned by -pitch about `right` about the hitch point, which stays put.
Transform3D pitched_about_hitch(const Transform3D& proposed, const Vector3& right, const Vector3& hitch, double pitch);

// Undulating roads: quarry, moon base, forest, and the glacier with its update.
bool undulating(const Circuit& circuit);
// The pitch fit on banked and undulating roads (twelve bisection steps); the moon base uses its
// own fit. The proposed transform when no candidate clears.
Transform3D fit_banked_trailer(const Circuit& circuit, const Transform3D& proposed, const Basis& road_basis,
                               const Vector3& hitch);
Transform3D fit_selene_trailer(const Circuit& circuit, const Transform3D& proposed, const Basis& road_basis,
                               const Vector3& hitch);
// Least height of the moon base contacts above the lunar road, minus 0.028 m.
double selene_trailer_clearance(const Circuit& circuit, const Transform3D& pose);

}  // namespace velkstra::game::trailer_pose
