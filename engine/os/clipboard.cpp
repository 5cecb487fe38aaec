/*
 * Keeps copied text in a process-wide string and, once SDL video is up, hands it to the system
 * clipboard too; reading prefers the system's text and falls back to the kept string.
 */
#include "engine/os/clipboard.hpp"

#include <mutex>

#include <SDL.h>

namespace velkstra::clipboard {
namespace {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}
std::string& kept() {
    static std::string text;
    return text;
}

}  // namespace

void set_text(const std::string& text) {
    {
        std::lock_guard lock(mutex());
        kept() = text;
    }
    // The lock covers only the kept copy and is released before SDL is called.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_SetClipboardText(text.c_str());
}

std::string get_text() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    }
    std::lock_guard lock(mutex());
    return kept();
}

}  // namespace velkstra::clipboard
