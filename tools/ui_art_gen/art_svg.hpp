// The SVG documents of the interface art: the pause panel reference picture, the controls strip,
// the login paddock, the badge artworks and the badge icons. Each function returns a complete SVG
// document; the generator rasterises the pictures and writes the icons as they are.
#pragma once

#include <string>
#include <vector>

namespace velkstra::art {

// The look of one badge artwork: its emblem and its two palette colours.
struct BadgeArt {
    std::string key;
    std::string emblem;  // helmet, trophy, wrench, globe, ramp, shield, stopwatch, gauge, road, comeback, ...
    std::string dark;
    std::string light;
};

std::string pause_reference(int width, int height);
std::string controls_strip(int width, int height);
// The login screen's paddock picture.
std::string paddock(int width, int height);
std::string badge_art(const BadgeArt& art, int width, int height);
// The icon of a key (status icons, grade marks, action icons), 64 x 64 view box.
std::string icon(const std::string& key);

// Every badge artwork the game names (legacy keys and catalogue keys).
std::vector<BadgeArt> badge_arts();
// Every icon key the game names.
std::vector<std::string> icon_keys();

}  // namespace velkstra::art
