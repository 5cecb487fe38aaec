// RoomView: the screen a friends room asks its scene to show. Each name is the text logs and
// tests read; it never changes with the enum.
#pragma once

#include <string>

namespace velkstra::game {

// Garage: solo again; Lobby: the room, with its status; Result: the round's results; Loading:
// the round loads on every phone; Race: the round plays; Pause: a guest's round paused by its host.
enum class RoomView { Garage, Lobby, Result, Loading, Race, Pause };

/// "garage", "lobby", "result", "loading", "race" or "pause".
inline std::string room_view_name(RoomView view) {
    switch (view) {
        case RoomView::Garage: return "garage";
        case RoomView::Lobby: return "lobby";
        case RoomView::Result: return "result";
        case RoomView::Loading: return "loading";
        case RoomView::Race: return "race";
        case RoomView::Pause: break;
    }
    return "pause";
}

}  // namespace velkstra::game
