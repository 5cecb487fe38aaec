// The private online room's match endpoint: "/qz-match/<match>/<host session>". Private online
// rooms are switched off in this build; only the shape check that invitations need is here.
#pragma once

#include <string_view>

namespace velkstra::game::online_endpoint {

inline constexpr std::string_view MATCH_PATH = "/qz-match/";

// True for MATCH_PATH followed by two non-empty segments of letters, digits, '.', '_' or '-'
// (at most 128 characters each).
bool parse_endpoint(std::string_view endpoint);

}  // namespace velkstra::game::online_endpoint
