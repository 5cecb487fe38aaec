// display_settings: how a desktop window shows the game, in "display.cfg" (per-user data folder).
//
// File: INI (ConfigFile), section "window", key "fullscreen" (bool, default false). Other
// sections and keys survive a rewrite; a missing, unreadable or mistyped value reads as the
// default. Written through the atomic writer when the player changes it (the settings page, or
// F11 / Alt+Enter), read once at start-up before the window opens.
#pragma once

#include <filesystem>

namespace velkstra::game::display_settings {

inline constexpr const char* FILE_NAME = "display.cfg";

bool fullscreen(const std::filesystem::path& path);
bool save_fullscreen(const std::filesystem::path& path, bool on);

}  // namespace velkstra::game::display_settings
