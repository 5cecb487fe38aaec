// The main scene's answer to the online page's "online:<mode>": one online search with its
// waiting panel, kept under the scene and reused for every later search. The panel takes the
// screen over from the garage menu, then the search starts.
#pragma once

#include <functional>
#include <string>

#include "engine/core/node.hpp"
#include "engine/core/record.hpp"

namespace velkstra::game {

class GarageMenu;
class KingOnlineClient;
class OnlineSearch;
class OnlineWaitingPanel;

struct OnlineEntry {
    OnlineSearch* search = nullptr;
    OnlineWaitingPanel* panel = nullptr;
};

/// Connects the garage's `multiplayer_requested` for the "online:" actions. `motion` is the
/// player's motion preference, `active_profile` the profile the menu reopens with, `play_local`
/// plays a King search's local fallback (the queue's reply), after the panel is hidden. A
/// Coliseum search's fallback starts the local series from the garage (`public_match`). `draws`
/// is false where nothing draws the scene's frames: a Coliseum or Fugitif match then builds no
/// views.
void attach_online_entry(Node& scene, GarageMenu& garage, std::function<bool()> motion,
                         std::function<Record()> active_profile,
                         std::function<void(const Record&)> play_local = {}, bool draws = true);
/// The search and panel made under `scene` (both null before the first online request).
OnlineEntry online_entry(Node& scene);
/// The client of the King matches the searches under `scene` join (made on the first call), for
/// the scene that plays their rounds; `left` runs once the search has ended with the client's
/// session (its reason, empty when the player left).
KingOnlineClient& king_online_client(Node& scene);
void on_king_online_left(Node& scene, std::function<void(const std::string&)> left);
/// An online search or match runs: the search made under `scene`, its King match, or an online
/// session (a waiting session) among the children of `scene` or of the scene root.
bool online_session_running(const Node& scene);

}  // namespace velkstra::game
