// The two device ids of the game-server accounts: the guest device id
// ("nakama_guest_v2_device_id.txt", authenticates the device's guest account) and the login
// device id ("nakama_login_device_id.txt", a throwaway account used only before a Google login).
// Each file holds 64 lower-case hexadecimal characters (32 secure random bytes), optionally
// followed by white space.
//
// Invariants: ids are written only through private_file (0600, temporary file, fsync, rename);
// a file that exists but cannot be read is never replaced (the call fails); a file whose content
// is not an id is kept aside as "<name>.damaged" with a warning before a new id replaces it, so
// an id is never replaced silently. Ids are never logged.
#pragma once

#include <string>
#include <string_view>

namespace velkstra::game::device_identity {

inline constexpr std::string_view GUEST_FILE = "nakama_guest_v2_device_id.txt";
inline constexpr std::string_view LOGIN_FILE = "nakama_login_device_id.txt";
// The installation's id for the private online room transport and the legacy queue's logins.
inline constexpr std::string_view ROOM_FILE = "nakama_device_id.txt";

// "" on failure.
std::string get_id();
std::string get_login_id();
std::string get_room_id();
// Replaces the guest device id by a new one; "" on failure (the old one is then kept).
std::string new_guest();
bool valid_id(std::string_view value);

}  // namespace velkstra::game::device_identity
