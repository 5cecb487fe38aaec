/*
 * Turns touches, mouse and keys into what the round loop asks for: whether a pad is held and how
 * far to steer. Events enter through handle_input(), which lets the joystick claim a finger first
 * and then records pointers in touches_ and mouse_down_. held() and read_steering() work out their
 * answers from that state when called. Pads and joystick are kept as object ids and looked up on
 * each use, so no raw pointer outlives a call. Focus loss drops the pointers and may pause through
 * the host.
 */
#include "game/touch/player_input.hpp"

#include <cctype>

#include "engine/input/input.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/style_box.hpp"
#include "game/touch/drive_pad.hpp"
#include "game/touch/steering_joystick.hpp"

namespace velkstra::game {

PlayerInput::PlayerInput(PlayerInputHost& host, Input& input) : host_(host), input_(input) {}

// The pad ignores the mouse because held() does the hit test itself. The key must not be empty, or
// substr(1) throws; "left" gives the name PadLeft. A second pad under the same key replaces the
// first in pads_, so pad() no longer finds the earlier one.
DrivePad* PlayerInput::create_pad(Control& root, const std::string& key, Vector2 pos, Vector2 size, bool right) {
    auto* p = root.emplace_child<DrivePad>(key);
    p->set_name(std::string("Pad") + static_cast<char>(std::toupper(key[0])) + key.substr(1));
    p->mouse_filter = MouseFilter::Ignore;
    p->set_anchors(right ? 1.0f : 0.0f, 1.0f, right ? 1.0f : 0.0f, 1.0f);
    p->set_offsets(pos.x, pos.y, pos.x + size.x, pos.y + size.y);
    pads_[key] = p->instance_id();
    return p;
}

void PlayerInput::create_pads(Control& root) {
    // Negative y is upwards from the bottom corner. The pads share a lower edge 72 above the
    // bottom: -224 + 152, -262 + 190 and -312 + 240 each give -72.
    create_pad(root, "left", {28, -224}, {152, 152}, false);
    create_pad(root, "right", {224, -224}, {152, 152}, false);
    create_pad(root, "brake", {-520, -262}, {244, 190}, true);
    create_pad(root, "gas", {-260, -312}, {236, 240}, true);
}

SteeringJoystick* PlayerInput::create_joystick(Control& root) {
    // scene and uses_pilot_file are set before the joystick joins the tree, because its ready()
    // loads the preferences and syncs the pads through them.
    auto made = std::make_unique<SteeringJoystick>("SteeringJoystick");
    made->scene = this;
    made->uses_pilot_file = uses_pilot_file;
    auto* j = root.add(std::move(made));
    joystick_ = j->instance_id();
    return j;
}

SteeringJoystick* PlayerInput::joystick() const { return dynamic_cast<SteeringJoystick*>(Object::from_id(joystick_)); }

DrivePad* PlayerInput::pad(std::string_view kind) const {
    const auto it = pads_.find(kind);
    return it == pads_.end() ? nullptr : dynamic_cast<DrivePad*>(Object::from_id(it->second));
}

bool PlayerInput::racing_now() const {
    return !host_.menu_open() && host_.countdown() <= 0.0 && host_.phase() == MatchPhase::Racing;
}

bool PlayerInput::pad_under(const DrivePad& p, Vector2 point) const {
    return p.is_inside_tree() && p.global_rect().has_point(point);
}

bool PlayerInput::held(std::string_view key) const {
    if (!racing_now()) return false;
    const SteeringJoystick* j = joystick();
    // In joystick mode the arrow pads are hidden but stay in the tree, so pad_under() alone would
    // still hit them.
    if ((key == "left" || key == "right") && j && j->mode == 0) return false;
    const DrivePad* p = pad(key);
    if (!p) return false;
    for (const auto& [index, position] : touches_) {
        if (j && j->owns_touch(index)) continue;
        if (pad_under(*p, position)) return true;
    }
    if (j && j->finger == SteeringJoystick::MOUSE) return false;
    return mouse_down_ && pad_under(*p, input_.mouse_position());
}

double PlayerInput::read_steering() const {
    if (!racing_now()) return 0.0;
    const bool left = held("left") || input_.is_physical_key_pressed(Key::A) || input_.is_physical_key_pressed(Key::Q) ||
                      input_.is_physical_key_pressed(Key::Left);
    const bool right = held("right") || input_.is_physical_key_pressed(Key::D) || input_.is_physical_key_pressed(Key::Right);
    // Pads and keys win over the joystick. Left and right together give 1 - 1 = 0, which counts as
    // no digital input and lets the joystick's axis through.
    const int digital = (left ? 1 : 0) - (right ? 1 : 0);
    if (digital != 0) return digital;
    const SteeringJoystick* j = joystick();
    return j && j->available() ? j->axis : 0.0;
}

// The callbacks capture this, so the PlayerInput must live at least as long as owner.
void PlayerInput::connect(const Object* owner) {
    input_.input.connect(owner, [this](InputEvent& event) { handle_input(event); });
    input_.focus_changed.connect(owner, [this](bool focused) {
        if (!focused) focus_lost();
    });
    input_.pause_changed.connect(owner, [this](bool paused) {
        if (paused) app_paused();
    });
    input_.back_requested.connect(owner, [this] { back_requested(); });
}

bool PlayerInput::gas_key_down() const {
    return input_.is_physical_key_pressed(Key::W) || input_.is_physical_key_pressed(Key::Z) || input_.is_physical_key_pressed(Key::Up);
}

bool PlayerInput::brake_key_down() const {
    return input_.is_physical_key_pressed(Key::S) || input_.is_physical_key_pressed(Key::Down);
}

void PlayerInput::handle_input(InputEvent& event) {
    const bool allowed = !host_.menu_open() && host_.countdown() <= 0.0 && host_.phase() == MatchPhase::Racing;
    host_.boost_taps(event, pad("gas"), allowed, host_.now());
    // The joystick sees the event even while a menu is open, because handle() drops its finger
    // when steering is unavailable. The return below does not test the countdown, so a finger set
    // down during it is recorded and holds its pad once racing starts.
    if (SteeringJoystick* j = joystick()) j->handle(event);
    if (host_.menu_open() || host_.phase() == MatchPhase::Finished) return;
    switch (event.type) {
        case InputEventType::ScreenTouch:
            if (event.pressed) touches_[event.index] = event.position;
            else touches_.erase(event.index);
            break;
        case InputEventType::ScreenDrag: touches_[event.index] = event.position; break;
        case InputEventType::MouseButton:
            if (event.button == MouseButton::Left && !event.emulated) mouse_down_ = event.pressed;
            break;
        case InputEventType::Key:
            if (event.key == Key::Escape && event.pressed && !event.echo) {
                host_.pause_game();
                event.handled = true;
            }
            break;
        default: break;
    }
}

void PlayerInput::clear_pointers() {
    touches_.clear();
    mouse_down_ = false;
}

void PlayerInput::release_all() {
    clear_pointers();
    if (SteeringJoystick* j = joystick()) j->reset();
}

void PlayerInput::show_held_pads() {
    for (const char* key : KEYS)
        if (DrivePad* p = pad(key)) p->pressed = held(key);
}

void PlayerInput::release_pads() {
    for (const char* key : KEYS)
        if (DrivePad* p = pad(key)) p->pressed = false;
}

// Pointers are dropped before the early return, so a permission dialog also ends held input. The
// menu_open() test keeps a second notification from pausing again once the menu is up.
void PlayerInput::lose_focus() {
    host_.clear_boost_taps();
    release_all();
    if (host_.recorder_requesting()) return;  // the permission dialog took the focus
    host_.recorder_stop_now();
    if (host_.session_started() && !host_.menu_open()) host_.pause_game();
}

void PlayerInput::focus_lost() { lose_focus(); }
void PlayerInput::app_paused() { lose_focus(); }

// The first matching case takes the request, so the order matters: the name field gives up its
// focus before the garage steps back, and the program ends only when the garage has nothing to go
// back to and no session has started.
void PlayerInput::back_requested() {
    if (host_.language_picker_showing() || host_.crash_report_showing()) return;
    if (host_.lobby_visible()) {
        host_.lobby_go_back();
        return;
    }
    if (!host_.garage_exists()) return;
    if (host_.pause_panel_showing()) host_.resume_game();
    else if (!host_.menu_open()) host_.pause_game();
    else if (host_.garage_name_field_focused()) host_.release_garage_name_field();
    else if (host_.garage_go_back()) return;
    else if (host_.session_started()) host_.resume_game();
    else host_.end_program();
}

}  // namespace velkstra::game
