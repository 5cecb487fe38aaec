#include "engine/os/url_opener.hpp"

#include <SDL.h>

namespace velkstra::url_opener {

bool open(const std::string& url) {
    // The address goes to another program's command line: no scheme but https, no spaces or
    // control characters that the opener could read as something else.
    if (url.rfind("https://", 0) != 0 || url.size() <= 8) return false;
    for (const unsigned char c : url)
        if (c <= 32 || c == 127) return false;
    return SDL_OpenURL(url.c_str()) == 0;
}

}  // namespace velkstra::url_opener
