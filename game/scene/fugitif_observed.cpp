// The Fugitif scene as the diagnostics read it: its match's phase, clocks and rigs.
#include <algorithm>

#include "game/fugitif/fugitif_match.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/scene/fugitif_match_scene.hpp"

namespace velkstra::game {

// Like the other readers here, gives nullopt until enter_tree has made the match, so a caller can
// tell a scene that is not ready from one whose value is 0 or false.
std::optional<std::string> FugitifMatchScene::observed_phase() const {
    return match ? std::optional<std::string>(std::string(phase_name(match->phase()))) : std::nullopt;
}
std::optional<int> FugitifMatchScene::observed_round_number() const {
    return match ? std::optional<int>(match->round_number()) : std::nullopt;
}
std::optional<bool> FugitifMatchScene::observed_paused() const {
    return match ? std::optional<bool>(match->paused()) : std::nullopt;
}
std::optional<double> FugitifMatchScene::observed_countdown() const {
    return match ? std::optional<double>(match->countdown()) : std::nullopt;
}
// Without a match the request is dropped, not kept for later.
void FugitifMatchScene::raise_countdown(double seconds) {
    if (match) match->raise_countdown(seconds);
}
// The same clock that take_due_capture compares with CAPTURE_SECONDS.
std::optional<double> FugitifMatchScene::observed_game_clock() const {
    return match ? std::optional<double>(match->elapsed()) : std::nullopt;
}
std::optional<int> FugitifMatchScene::observed_track_id() const {
    return match ? std::optional<int>(match->track_id()) : std::nullopt;
}
std::optional<bool> FugitifMatchScene::observed_local_network() const {
    return match ? std::optional<bool>(match->local_network()) : std::nullopt;
}
// `draws_` is false before enter_tree sets it, so the match check keeps that default from being
// reported as an answer.
std::optional<bool> FugitifMatchScene::observed_render_enabled() const {
    return match ? std::optional<bool>(draws_) : std::nullopt;
}
// Pursuers and trucks together: 2 rigs and 5 pursuers give 7.
std::optional<int> FugitifMatchScene::observed_cars() const {
    if (!match) return std::nullopt;
    return static_cast<int>(match->pursuer_bodies().size() + match->rigs().size());
}
// A null entry is skipped here though observed_rigs counts it, so this number can be below the rig
// count without a truck having been lost.
std::optional<int> FugitifMatchScene::observed_alive() const {
    if (!match) return std::nullopt;
    return static_cast<int>(std::count_if(match->rigs().begin(), match->rigs().end(), [](const TruckRig* r) { return r && r->alive; }));
}
std::optional<int> FugitifMatchScene::observed_rigs() const {
    return match ? std::optional<int>(static_cast<int>(match->rigs().size())) : std::nullopt;
}

}  // namespace velkstra::game
