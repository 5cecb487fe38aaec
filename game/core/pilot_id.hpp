// Pilot ids: 16 lower-case hexadecimal characters (8 secure random bytes), "legacy" for the single
// pilot of an installation older than multiple pilots, or "pending" while none is selected.
// Every id is checked here before it names a file, so no text from a record, a peer or an older
// file can steer a path.
#pragma once

#include <string>
#include <string_view>

namespace velkstra::game::pilot_id {

inline constexpr std::string_view LEGACY = "legacy";
inline constexpr std::string_view PENDING = "pending";

// True for the three accepted forms only.
bool valid(std::string_view id);
// True for a real pilot (16 hex or legacy), false for pending and anything invalid.
bool names_pilot(std::string_view id);
// A new id from the secure random source.
std::string draw();
// The per-pilot file "<prefix><id><suffix>" ("profile.cfg" is handled by profile_path), or ""
// for an invalid id.
std::string file_name(std::string_view prefix, std::string_view id, std::string_view suffix);

}  // namespace velkstra::game::pilot_id
