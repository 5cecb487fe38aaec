// The login choice, "login_choice_v2.cfg" (INI-style settings):
//   [login] mode    "none", "guest" or "google" (missing or anything else reads as "none")
//           uid     game-server user id of the remembered login ("" when none)
//           address masked Google address of that login; "" for a guest
//   [guest] uid     user id of the guest account bound to the guest device id
//           device  lower-case hex SHA-256 of the guest device id that `uid` belongs to
// Keys not listed survive a rewrite. The file is a login credential: it is written through
// private_file (mode 0600, temporary file, fsync, rename), then "login_choice_v2.cfg.bak" with the
// same bytes. A file that does not parse, holds nothing, or lost a key of its sections (`mode`;
// `uid` and `device` together) reads as its backup when that one is whole, else as what still
// parses of it; `damaged()` then tells the login screen why the choice is asked again.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/config_file.hpp"
#include "game/core/status.hpp"

namespace velkstra::game::login_choice {

inline constexpr std::string_view FILE = "login_choice_v2.cfg";

ConfigFile read();
// The file is there but neither it nor its backup reads whole.
bool damaged();
std::string mode();
Status choose(std::string_view value, std::string_view uid = "", std::string_view address = "");
std::string uid();
std::string address(std::string_view uid);
Status remember_guest(std::string_view uid, std::string_view device);
std::string guest_uid(std::string_view device);
std::string guest_scope(std::string_view device);

}  // namespace velkstra::game::login_choice
