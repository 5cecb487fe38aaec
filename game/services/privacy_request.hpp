// The device's receipt of account-deletion requests: "privacy_request.cfg", section `requests`,
// account user id -> request id, plus a process-wide copy in memory. While any is known, a guest
// sign-in never asks the game server to create an account: a player who asked for deletion must
// not silently get a fresh one behind the request's back.
#pragma once

#include <string>
#include <string_view>

#include "game/core/status.hpp"

namespace velkstra::game::privacy_request {

inline constexpr std::string_view FILE_NAME = "privacy_request.cfg";

// A request is remembered in memory or the file exists (readable or not: when in doubt, pending).
bool pending();
// Records the request id of the account; the file is rewritten through a temporary file.
Status remember(std::string_view uid, std::string_view id);
// Forgets the account's request; the file goes once no request is left.
Status clear(std::string_view uid);
// Forgets the memory copy (tests).
void reset();

}  // namespace velkstra::game::privacy_request
