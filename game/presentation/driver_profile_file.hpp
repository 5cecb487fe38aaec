// The driver profile's place in the active pilot's file: the section [driver], one key per key of
// the cleaned profile. The pilot's other sections (joystick, feedback, identity…) are kept.
#pragma once

#include "engine/core/record.hpp"
#include "game/progression/status.hpp"

namespace velkstra::game::driver_profile_file {

inline constexpr const char* SECTION = "driver";

// Writes every key of `cleaned` into [driver] of the active pilot's file (a missing file starts
// empty) through the atomic settings writer. The pending pilot's file is never written.
Status save(const Record& cleaned);

}  // namespace velkstra::game::driver_profile_file
