/*
 * Detects double taps per pedal and counts those on the gas as boost requests. BoostInput filters
 * raw events down to gas presses and releases and passes them to PedalTaps, which keeps the pedals
 * now down and the last clean single tap of each. A press can only pair after a release has stored
 * the one before it, so both must be reported, in order and on one clock.
 */
#include "game/vehicles/pedal_taps.hpp"

#include "engine/input/input_event.hpp"
#include "engine/ui/control.hpp"

namespace velkstra::game {

namespace {
// Stands for no earlier tap: at time 0 the gap is already 100, far beyond WINDOW.
constexpr double NO_TAP = -100.0;
bool pedal_kind(std::string_view kind) { return kind == "gas" || kind == "brake"; }
}  // namespace

bool PedalTaps::press(std::string_view kind, int id, double now) {
    // The first pointer to press a pedal owns it; a second finger or key on the same pedal is
    // ignored until the owner releases.
    if (!pedal_kind(kind) || down_.count(kind)) return false;
    double previous = NO_TAP;
    if (auto it = previous_.find(kind); it != previous_.end()) {
        previous = it->second;
        // Used up whether or not it pairs, so one tap never counts towards two doubles.
        previous_.erase(it);
    }
    const double gap = now - previous;
    const bool doubled = gap >= 0.0 && gap <= WINDOW;
    down_[std::string(kind)] = Down{id, doubled, now};
    return doubled;
}

void PedalTaps::release(int id, bool canceled) {
    for (auto it = down_.begin(); it != down_.end();) {
        if (it->second.id != id) {
            ++it;
            continue;
        }
        // The press time is stored, not the release time. Presses at 1.00 and 1.20 pair with a gap
        // of 0.20; the second, being doubled, stores nothing, so a third at 1.40 starts afresh.
        if (!canceled && !it->second.doubled) previous_[it->first] = it->second.time;
        else previous_.erase(it->first);
        it = down_.erase(it);
    }
}

void PedalTaps::reset() {
    previous_.clear();
    down_.clear();
}

bool PedalTaps::held(std::string_view kind) const { return down_.count(kind) > 0; }

void BoostInput::handle(const InputEvent& event, const Control* gas, bool allowed, double now) {
    if (!allowed) {
        clear();
        return;
    }
    // Keys are dealt with before the pad is checked, so they work with the pad missing or hidden.
    if (event.type == InputEventType::Key) {
        if (event.echo) return;
        if (event.key != Key::W && event.key != Key::Z && event.key != Key::Up) return;
        key(static_cast<int>(event.key), event.pressed, now);
        return;
    }
    if (!gas || !gas->is_visible_in_tree()) {
        clear();
        return;
    }
    const Rect2 pad = gas->global_rect();
    const bool inside = pad.has_point(event.position);
    switch (event.type) {
        case InputEventType::ScreenTouch:
            if (!event.pressed) pointer_released(event.index, event.canceled);
            else if (inside) pointer_pressed(event.index, now);
            break;
        case InputEventType::ScreenDrag:
            // Leaving the pad counts as cancelled, so that press cannot become the first half of a
            // pair. For a pointer that holds no pedal the release does nothing.
            if (!inside) pointer_released(event.index, true);
            break;
        case InputEventType::MouseButton:
            if (event.button != MouseButton::Left) break;
            if (!event.pressed) pointer_released(MOUSE_POINTER);
            else if (inside) pointer_pressed(MOUSE_POINTER, now);
            break;
        case InputEventType::MouseMotion:
            if (!inside) pointer_released(MOUSE_POINTER, true);
            break;
        default:
            break;
    }
}

void BoostInput::key(int key_id, bool pressed, double now) {
    const int pointer = -key_id - 10;
    if (pressed) {
        // A repeated press of a key still held is dropped before it reaches the taps.
        if (keys_held_.count(key_id)) return;
        keys_held_[key_id] = true;
        if (taps.press("gas", pointer, now)) ++sequence;
    } else {
        keys_held_.erase(key_id);
        taps.release(pointer);
    }
}

void BoostInput::pointer_pressed(int id, double now) {
    if (taps.press("gas", id, now)) ++sequence;
}

void BoostInput::pointer_released(int id, bool canceled) { taps.release(id, canceled); }

void BoostInput::clear() {
    taps.reset();
    keys_held_.clear();
}

void BoostInput::new_round() {
    clear();
    // clear leaves the serial alone, so only a new round starts it from zero.
    sequence = 0;
}

}  // namespace velkstra::game
