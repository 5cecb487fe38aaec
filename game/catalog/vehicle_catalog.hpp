// The 14 vehicle models (ids 0-13): names, garage ratings, descriptions, mass, centre of mass and
// the driving factors, the order choosers list them in, which ids may play online or in King,
// and `configure`, which turns a fresh car body into a car of a given model.
//
// Stateless: constants and functions only.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/core/node.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra::game::vehicle_catalog {

inline constexpr int COUNT = 14;
inline constexpr int TITAN = 10;

using Column = std::array<double, COUNT>;

extern const std::array<std::string_view, COUNT> NAMES;
extern const std::array<std::string_view, COUNT> ASPHALT_KEYS;
extern const std::array<std::string_view, 6> CATEGORIES;
extern const std::array<std::array<int, 6>, COUNT> RATINGS;  // out of 10, in CATEGORIES order
extern const std::array<int, COUNT> ICE_RATINGS;
extern const std::array<std::string_view, COUNT> DESCRIPTIONS;
extern const Column MASS;           // kg
extern const Column COM_Y;          // m above the body origin
extern const Column ENGINE;
extern const Column AGILITY;
extern const Column SPEED;          // top speed, m/s
extern const Column DIRT_GRIP;
extern const Column DIRT_TRACTION;
extern const Column ROLL_DAMP;      // CARROSSE has 0: no tilt damping at all
// Catalogue colours; Coliseum paints the player's car with the first when its own paint is unused.
extern const std::array<std::string_view, 10> COLORS;

// What the caller applies to the rigid body: the catalogue knows nothing of the physics layer.
struct BodyMass {
    double mass = 0.0;
    Vector3 center_of_mass;  // body space, custom centre of mass
};

// Writes the eight catalogue keys of the car metadata (`model`, `engine`, `agility`, `grip`,
// `asphalt_grip`, `dirt_traction`, `top_speed`, `roll_damp`) and returns the mass and centre of
// mass to set on the body. An id outside 0-13 is treated as 0.
BodyMass configure(Node& body, int model);
BodyMass body_mass(int model);

int asphalt_rating(int model);
int selectable_count();
const std::vector<int>& display_order();
// Every id but TITAN: the ids accepted online and the pool bot vehicles are drawn from.
const std::vector<int>& online_models();
bool available_in_king(int model);
// Every profile read from disk or from the garage passes through this: unavailable ids give 0.
int clean_local(int model);
// The vehicle a King round accepts: like clean_local, and TITAN (never in King) also gives 0.
int clean_for_king(int model);

}  // namespace velkstra::game::vehicle_catalog
