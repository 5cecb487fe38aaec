// The player's driving input in a King round: the four on-screen pads, the fingers that are
// down, the mouse, the keyboard keys (tested by key position so QWERTY and AZERTY both work:
// gas W/Z/Up, brake S/Down, left A/Q/Left, right D/Right, pause Escape), and the platform's focus,
// background and back notifications.
//
// The round loop asks two things every fixed step: `held(key)` for gas and brake, and
// `read_steering()` (+1 fully left, −1 fully right). A finger the joystick owns never holds a
// pad, so one finger is never both; several fingers may hold several pads at once.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "game/match/match_phase.hpp"
#include "engine/core/object.hpp"
#include "engine/input/input_event.hpp"
#include "engine/math/vector2.hpp"
#include "game/touch/steering_scene.hpp"

namespace velkstra {
class Control;
class Input;
}  // namespace velkstra

namespace velkstra::game {

class DrivePad;
class SteeringJoystick;

// What the player input asks of the main scene and its neighbours (pause flow, garage, sessions,
// recorder). Answers default to "absent": no lobby, no picker, no recorder.
class PlayerInputHost {
public:
    virtual ~PlayerInputHost() = default;
    virtual bool menu_open() const = 0;
    virtual double countdown() const = 0;
    virtual MatchPhase phase() const = 0;
    virtual bool session_started() const = 0;
    virtual void pause_game() = 0;
    virtual void resume_game() = 0;

    // Boost double taps on the gas pad.
    virtual void boost_taps(const InputEvent& event, const DrivePad* gas, bool allowed, double now) {}
    virtual void clear_boost_taps() {}
    // Screens that take the back request themselves.
    virtual bool language_picker_showing() const { return false; }
    virtual bool crash_report_showing() const { return false; }
    virtual bool lobby_visible() const { return false; }
    virtual void lobby_go_back() {}
    // The round recorder.
    virtual bool recorder_requesting() const { return false; }
    virtual void recorder_stop_now() {}
    // The garage's part of the back chain.
    virtual bool garage_exists() const { return false; }
    virtual bool pause_panel_showing() const { return false; }
    virtual bool garage_name_field_focused() const { return false; }
    virtual void release_garage_name_field() {}
    virtual bool garage_go_back() { return false; }
    virtual void end_program() {}
    // The monotonic clock in seconds, for the boost taps.
    virtual double now() const { return 0.0; }
};

class PlayerInput : public SteeringScene {
public:
    static constexpr const char* KEYS[4] = {"left", "right", "brake", "gas"};

    PlayerInput(PlayerInputHost& host, Input& input);

    // Makes a pad under `root`, anchored bottom-right when `right` else bottom-left, with its
    // offsets from that corner, and files it under `key`.
    DrivePad* create_pad(Control& root, const std::string& key, Vector2 pos, Vector2 size, bool right);
    // The four King pads at their places.
    void create_pads(Control& root);
    // The joystick layer over the whole of `root`; with `uses_pilot_file` false it keeps the
    // default preferences and never touches the pilot's file.
    bool uses_pilot_file = true;
    SteeringJoystick* create_joystick(Control& root);
    SteeringJoystick* joystick() const;

    bool held(std::string_view key) const;
    double read_steering() const;

    // Hooks the scene's input handler and the focus, background and back notifications to the
    // tree's input service, for as long as `owner` lives.
    void connect(const Object* owner);

    // The pedal keys the round loop adds to the pads (by key position: W or Z, S, and the arrows).
    bool gas_key_down() const;
    bool brake_key_down() const;

    // Every input event that reaches the scene, in the platform's order.
    void handle_input(InputEvent& event);
    // Focus loss, background, back request.
    void focus_lost();
    void app_paused();
    void back_requested();

    // Forgets the fingers and the mouse and drops the joystick's finger (pause, round changes).
    void release_all();
    // Sets every pad's drawn state from `held`.
    void show_held_pads();
    void release_pads();

    const std::map<int, Vector2>& touches() const { return touches_; }
    bool mouse_down() const { return mouse_down_; }

    // SteeringScene.
    bool menu_open() const override { return host_.menu_open(); }
    double countdown() const override { return host_.countdown(); }
    MatchPhase phase() const override { return host_.phase(); }
    DrivePad* pad(std::string_view kind) const override;
    void clear_pointers() override;

private:
    bool racing_now() const;
    bool pad_under(const DrivePad& pad, Vector2 point) const;
    void lose_focus();

    PlayerInputHost& host_;
    Input& input_;
    std::map<std::string, ObjectId, std::less<>> pads_;
    ObjectId joystick_;
    std::map<int, Vector2> touches_;
    bool mouse_down_ = false;
};

}  // namespace velkstra::game
