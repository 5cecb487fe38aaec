// How two pieces shared with the King round see a Fugitif match: the round recorder reads it as
// an ObservedScene (phase, round, countdown, pause panel), the surface effects as a GameScene whose
// cars are the pursuers, then the tractor and trailer of each truck still in the round. Plain
// objects owned by the presentation, not nodes, so the diagnostics that look for scenes among the
// nodes never take them for one.
#pragma once

#include "game/diagnostics/observed_scene.hpp"
#include "game/vehicles/game_scene.hpp"

namespace velkstra::game {

class FugitifMatch;
class PausePanel;

class FugitifRecordedRound final : public ObservedScene {
public:
    // `pause_panel` may be null (no pause overlay).
    FugitifRecordedRound(FugitifMatch& match, PausePanel* pause_panel) : match_(match), pause_panel_(pause_panel) {}

    std::string observed_mode() const override { return "fugitif"; }
    Node* observed_node() override;
    std::optional<std::string> observed_phase() const override;
    std::optional<int> observed_round_number() const override;
    std::optional<bool> observed_menu_open() const override;
    std::optional<bool> observed_paused() const override;
    // A Fugitif round is under way from its set-up on.
    std::optional<bool> observed_session_started() const override { return true; }
    std::optional<double> observed_countdown() const override;
    void raise_countdown(double seconds) override;
    bool observed_has_network() const override;
    bool observed_network_in_match() const override;
    bool observed_pause_visible() const override;
    Control* observed_pause_root() const override;
    std::shared_ptr<StyleBox> observed_panel_style(const Color& colour) const override;

private:
    FugitifMatch& match_;
    PausePanel* pause_panel_;
};

class FugitifEffectsScene final : public GameScene {
public:
    explicit FugitifEffectsScene(const FugitifMatch& match) : match_(match) {}

    // The pursuers, then each live truck's tractor and trailer.
    const std::vector<RigidBody3D*>& competitors() const override;
    const CollisionObject3D* ground() const override;
    int track_id() const override;
    PhysicsWorld* physics() const override;
    const Circuit* circuit() const override;

private:
    const FugitifMatch& match_;
    mutable std::vector<RigidBody3D*> competitors_;
};

}  // namespace velkstra::game
