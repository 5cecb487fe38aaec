// The application's version code, which the room and LAN build tags end with: peers of another
// release refuse each other.
#pragma once

namespace velkstra::game::app_release {

inline constexpr int CURRENT_VERSION_CODE = 94;

}  // namespace velkstra::game::app_release
