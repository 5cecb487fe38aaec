// SdlInput: the one place SDL2 events become InputEvents and application notices. The window
// loop hands every SDL event to handle(); everything past this file sees only InputEvents, so
// it is tested with synthetic ones.
//
// Fingers: SDL names fingers by arbitrary 64-bit ids; each finger down takes the smallest free
// index (0, 1, ...) until it lifts, which is what controls and scenes count. Mouse events SDL
// synthesises from touches are marked `emulated`. The Android back key raises the back request.
#pragma once

#include <cstdint>
#include <map>

#include "engine/math/vector2.hpp"

union SDL_Event;

namespace velkstra {

class Input;

class SdlInput {
public:
    // Also tells keyboard_layout which key the system's layout puts at each place.
    explicit SdlInput(Input& input);

    // The window's size in pixels (touch positions arrive as fractions of it).
    void set_window_size(Vector2 size) { window_size_ = size; }
    // False for events that are not input (the caller handles quit and the rest).
    bool handle(const SDL_Event& event);

private:
    int finger_index(std::int64_t finger, bool allocate);

    Input& input_;
    Vector2 window_size_{1280, 720};
    std::map<std::int64_t, int> fingers_;
    std::map<std::int64_t, Vector2> finger_positions_;
};

}  // namespace velkstra
