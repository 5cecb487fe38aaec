// The short activity log of one account, "account_activity_<sha256 of the user id>.cfg":
// section `activity`, key `events`, a list of at most 32 records {`action`, `at` (Unix
// seconds)}, oldest first. Actions: "guest_connected", "google_sign_in", "google_linked",
// "sign_out" (written), "sign_in", "email_linked" (accepted when read). A file over 32 KiB, one
// that fails to load, or rows of another shape read as nothing.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/record.hpp"

namespace velkstra::game::account_activity {

std::string file_name(std::string_view account);
Record entries(std::string_view account);
bool record(std::string_view account, std::string_view action);

}  // namespace velkstra::game::account_activity
