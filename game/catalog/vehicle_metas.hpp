// The metadata keys on a car body: how the catalogue, the model builders and the modes hand a
// car's fixed numbers and looks to each other. A body counts as a car for the shared code exactly
// when it carries `model`. No other key is written on a car body; what the car's parts tell one
// another while it plays is typed (VehicleBody::play).
//
// The readers below give each key's default when it is absent or not a finite number.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "engine/core/node.hpp"
#include "engine/math/vector3.hpp"

namespace velkstra::game::vehicle_metas {

// Written by the catalogue's configure.
inline constexpr std::string_view MODEL = "model";
inline constexpr std::string_view ENGINE = "engine";
inline constexpr std::string_view AGILITY = "agility";
inline constexpr std::string_view GRIP = "grip";
inline constexpr std::string_view ASPHALT_GRIP = "asphalt_grip";
inline constexpr std::string_view DIRT_TRACTION = "dirt_traction";
inline constexpr std::string_view TOP_SPEED = "top_speed";
inline constexpr std::string_view ROLL_DAMP = "roll_damp";
// Written by the model builders.
inline constexpr std::string_view MODEL_ID = "model_id";
inline constexpr std::string_view HALF_WIDTH = "half_width";
inline constexpr std::string_view HALF_LENGTH = "half_length";
inline constexpr std::string_view ROOF_HEIGHT = "roof_height";
inline constexpr std::string_view AXLE = "axle";
inline constexpr std::string_view WHEELBASE = "wheelbase";
inline constexpr std::string_view WHEEL_RADIUS = "wheel_radius";
inline constexpr std::string_view WHEEL_CONTACT_POSITIONS = "wheel_contact_positions";
inline constexpr std::string_view WHEEL_CONTACT_RADII = "wheel_contact_radii";
// The racing number the body was built with, as its label reads ("07"); the view shows it.
inline constexpr std::string_view RACE_NUMBER = "race_number";
// Written by the mode that builds the car: the pilot's looks.
inline constexpr std::string_view PILOT_VISUAL = "pilot_visual";

bool is_car(const Record& meta);
bool is_car(const Node& body);

// A finite number under `key`, else the fallback.
double real(const Record& meta, std::string_view key, double fallback);
// A whole number under `key`, else the fallback.
int integer(const Record& meta, std::string_view key, int fallback);
// Exactly four finite 3D points ([x, y, z] lists) under `key`, else nothing.
std::optional<std::array<Vector3, 4>> four_points(const Record& meta, std::string_view key);

Record vector_record(const Vector3& v);

}  // namespace velkstra::game::vehicle_metas
