// HostPhase: where a King host's match stands, the same steps for the room's host and guests, for
// the match server's King host (only the server abandons a match) and for the phone's online
// client following it (only the client searches: its link joins the match it was assigned). Each
// name is the text the hosts' status, logs and tests read; it never changes with the enum.
#pragma once

#include <string>

namespace velkstra::game {

enum class HostPhase { Searching, Connecting, Lobby, Loading, Racing, Result, Abandoned, Closed };

/// "searching", "connecting", "lobby", "loading", "racing", "result", "abandoned" or "closed".
inline std::string host_phase_name(HostPhase phase) {
    switch (phase) {
        case HostPhase::Searching: return "searching";
        case HostPhase::Connecting: return "connecting";
        case HostPhase::Lobby: return "lobby";
        case HostPhase::Loading: return "loading";
        case HostPhase::Racing: return "racing";
        case HostPhase::Result: return "result";
        case HostPhase::Abandoned: return "abandoned";
        case HostPhase::Closed: break;
    }
    return "closed";
}

}  // namespace velkstra::game
