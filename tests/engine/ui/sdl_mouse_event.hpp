// A left-button SDL mouse event at a window position, for tests that feed the real event path.
#pragma once

#include <SDL2/SDL.h>

#include <cstring>

namespace velkstra::test_support {

inline SDL_Event sdl_mouse_event(Uint32 type, int x, int y) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

}  // namespace velkstra::test_support
