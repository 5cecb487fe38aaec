// Files that hold login credentials (device ids, the login choice): written to "<name>.tmp"
// created with mode 0600, flushed and fsynced, renamed over the target, and the directory
// fsynced, so a crash leaves either the old or the new file whole and no other local user can
// read either. Where the data folder takes no file at all, the bytes are held for the run as the
// settings writer holds its records (profiles::held_text reads them back).
#pragma once

#include <string_view>

#include "game/core/status.hpp"

namespace velkstra::game::private_file {

// `name` is relative to the per-user data directory.
Status write(std::string_view name, std::string_view bytes);

}  // namespace velkstra::game::private_file
