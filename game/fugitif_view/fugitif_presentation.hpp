// FugitifPresentation: what a player sees and does around a Fugitif match that renders: the
// course's background and lights, the follow camera, the HUD, the pause panel, the round
// recorder, the dust and tyre marks, and the control moves (shared pause, back button and loss of
// focus, leave, restart). It is added as a child of the match once the match has built its round,
// and lives and dies with it; a headless match gets none. With `player_drives` it becomes the
// match's input: truck `local_slot` from the HUD's pads and keys, and in a same-device duel truck
// 1 from the second keyboard (I, K, J, L).
#pragma once

#include <functional>
#include <memory>

#include "engine/core/node3d.hpp"
#include "engine/math/color.hpp"
#include "game/fugitif/truck_rig.hpp"

namespace velkstra {
class Camera3D;
class CanvasLayer;
class DirectionalLight3D;
class NativeRecorder;
class WorldEnvironment;
}  // namespace velkstra

namespace velkstra::game {

class FugitifHud;
class FugitifMatch;
class FugitifAudio;
class FugitifEffectsScene;
class FugitifRecordedRound;
class PausePanel;
class RoundRecorder;
class SoloSeries;
class DrawnSurfaceEffects;

class FugitifPresentation : public Node3D {
public:
    static constexpr float FOV = 62.0f;
    static constexpr float FAR = 700.0f;

    explicit FugitifPresentation(FugitifMatch& match);
    ~FugitifPresentation() override;

    // --- set before entering the tree ---
    bool player_drives = true;
    const SoloSeries* series = nullptr;
    bool uses_pilot_file = true;
    // The HUD's clock for double taps (tests); the system clock when unset.
    std::function<double()> clock;
    // The round recorder's plugin (tests); the platform's when unset.
    std::shared_ptr<NativeRecorder> recorder_backend;
    // In a friends room (set before entering the tree): the pause is the player's own, asked of
    // the room with the wanted state, and the pause panel's quit goes back to the room.
    std::function<void(bool paused)> room_pause;
    std::function<void()> room_leave;
    bool personal_pause = false;
    // Shows or hides the pause panel of a personal pause.
    void show_personal_pause(bool value);

    // The background colour of a course (0-5).
    static Color background(int track);
    // The second driver's keys in a same-device duel: gas I, brake K, J steers left, L right.
    DriveInput second_keyboard() const;
    // The follow camera's wanted position for the truck of `slot` (before smoothing).
    Vector3 camera_target(int slot) const;
    void update_camera(double delta);
    // The dust and tyre marks of one frame: held through a pause, a wait and the countdown,
    // stopped once the round has a result.
    void update_effects(double delta);
    void focus_lost();
    void back_requested();
    // The local player's pause outside a room: through the duel session when one carries the
    // round (the peer must hear it), else the match's own.
    void request_pause(bool value);

    FugitifMatch& match() { return match_; }
    FugitifHud* hud = nullptr;
    PausePanel* pause_panel = nullptr;
    Camera3D* camera = nullptr;
    FugitifAudio* audio = nullptr;
    RoundRecorder* recorder = nullptr;
    // Built inert when the match does not render.
    DrawnSurfaceEffects* effects = nullptr;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void process(double delta) override;

private:
    void build();
    void on_pause(bool paused);

    FugitifMatch& match_;
    bool built_ = false;
    bool effects_stopped_ = false;
    std::unique_ptr<FugitifRecordedRound> recorded_;
    std::unique_ptr<FugitifEffectsScene> effects_scene_;
};

}  // namespace velkstra::game
