// The timers a round's host keeps on each person's seat, the same whichever link carries the
// round (the room's host, the match server's King host): how often it checks, how long a seat
// may be silent or take to load, and how long a seat that went may still come back.
#pragma once

namespace velkstra::game::seat_timers {

inline constexpr double HEARTBEAT_SECONDS = 1.0;  ///< heartbeats, with the silence and window checks
inline constexpr double SILENT_SECONDS = 3.0;     ///< a connected seat silent longer is marked gone
inline constexpr double LOADING_SECONDS = 20.0;   ///< to report loaded; also the silence allowed meanwhile
inline constexpr double WINDOW_SECONDS = 15.0;    ///< a seat gone longer may not come back

}  // namespace velkstra::game::seat_timers
