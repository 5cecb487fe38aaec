// The rule numbers of a Coliseum round and the small pure functions built on them: the arena's
// shape, the spawn ring, the floor's surface records, impact damage and the contact-zone
// multipliers. Rooms, online sessions, the statistics and the menu pages read these values too,
// so they change only together with RULES_VERSION.
//
// Contact frame of the zone functions: a vector in the car's own frame, x to the car's right, y up,
// z toward the car's rear (the car faces -z). Every function is total: a non-finite input gives the
// neutral answer (no damage, no contact) rather than a converted NaN.
#pragma once

#include <array>
#include <string_view>

#include "engine/math/transform3d.hpp"
#include "engine/math/vector3.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra::game::coliseum_config {

inline constexpr int MODEL_COUNT = 14;
inline constexpr std::array<int, 5> COUNTS = {6, 8, 10, 12, 15};
inline constexpr std::array<int, 7> SOLO_COUNTS = {6, 8, 10, 12, 15, 20, 25};
inline constexpr std::array<std::string_view, 4> SURFACES = {"earth", "glacier", "dune", "promontoire"};
inline constexpr double MATCH_SECONDS = 90.0;
inline constexpr double OVERTIME_SECONDS = 30.0;
inline constexpr double OVERTIME_DAMAGE_MULTIPLIER = 3.0;
inline constexpr double OVERTIME_MESSAGE_SECONDS = 2.0;
inline constexpr std::string_view RULES_VERSION = "coliseum-90s-v7-balance83-r2";
inline constexpr double RADIUS_X = 52.0;
inline constexpr double RADIUS_Z = 44.0;
inline constexpr double IMPACT_THRESHOLD = 2.2;
inline constexpr double MAX_HIT = 38.0;
inline constexpr double PASSIVE_HIT_FACTOR = 0.1;
inline constexpr double KILL_RECOVERY = 20.0;
inline constexpr double SEPARATION_TIME = 0.28;
inline constexpr double ROOF_MULTIPLIER = 1.5;
inline constexpr double POWER_SCALE = 4.0 / 3.0;
inline constexpr double TITAN_SIDE_MULTIPLIER = 1.65;
inline constexpr double FRONT_MULTIPLIER = 0.72;
inline constexpr double REAR_MULTIPLIER = 1.0;
inline constexpr double DEFAULT_SIDE_MULTIPLIER = 1.25;

// Per vehicle model (catalogue id 0-13): starting and maximum health, the damage it deals, and
// the damage it takes on its flanks.
extern const std::array<double, MODEL_COUNT> HEALTH;
extern const std::array<double, MODEL_COUNT> POWER;
extern const std::array<double, MODEL_COUNT> SIDE_MULTIPLIERS;

// HEALTH / POWER of a model; an id outside 0-13 reads as model 0, so no caller divides by an
// absent maximum.
double health_of(int model);
double power_of(int model);

bool valid_count(int count, bool online = false);
bool valid_surface(std::string_view surface);

// (x / (52 - margin))^2 + (z / (44 - margin))^2 <= 1; y ignored. False for a non-finite point.
bool inside(const Vector3& point, double margin = 0.0);
// On the ellipse 11 m inside the edge, 0.6 m up, upright and facing the centre.
Transform3D spawn_pose(int slot, int count);
// The arena floor is one surface; the point is ignored.
SurfaceSample surface_at(std::string_view surface);
// The track id the driving model keys its surface behaviour on.
int track_id(std::string_view surface);

double smoothstep(double edge0, double edge1, double x);
double hit_damage(double speed, double power, double zone, double attack_share);
double zone_multiplier(const Vector3& local_contact, int model = -1);
double roof_multiplier(int model);
bool is_roof_contact(const Vector3& normal, const Vector3& point, double height);
double contact_zone(const Vector3& local_normal, const Vector3& local_point, double roof_height, int model = -1);

}  // namespace velkstra::game::coliseum_config
