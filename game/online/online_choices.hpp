// The pilot's online choices, kept in the pilot file's section `online`:
//   mode               the online mode id last chosen; absent or unknown reads as "king"
//   vehicle_<mode>     the vehicle chosen for that mode; absent or not an online model reads as 0
//   options_<mode>     the OnlineMatchOptions last chosen for that mode, one record value, always
//                      cleaned on reading; absent gives the mode's defaults
// `profile` is a pilot id, the active pilot when empty.
//
// A save loads the whole pilot file, sets its keys in `online` and writes the whole file back
// through the atomic settings writer, so every other section stays as it was. A pilot file that
// exists but neither it nor its backup parses is never replaced: the save answers CantRead and
// writes nothing (and the writer refuses to create a pilot file that would hold only `online`).
// The pending pilot's file is never written: its saves succeed with nothing on disk.
#pragma once

#include <string_view>

#include "engine/core/record.hpp"
#include "game/core/status.hpp"

namespace velkstra::game::online_choices {

inline constexpr std::string_view SECTION = "online";

/// {mode, vehicles: {king, coliseum, fugitif}}.
Record read(std::string_view profile = "");
/// InvalidParameter (nothing written) for a mode that is not one of the three ids, a vehicle that
/// is not an online model or an invalid pilot id; otherwise the atomic writer's status.
Status save(std::string_view mode, int vehicle, std::string_view profile = "");
/// The stored options of the mode, cleaned; the defaults when absent.
Record read_options(std::string_view mode, std::string_view profile = "");
/// As `save`, and also "options_<mode>" = the cleaned `value`.
Status save_options(std::string_view mode, int vehicle, const Record& value, std::string_view profile = "");

}  // namespace velkstra::game::online_choices
