// The cells of the icon sheet (assets/progression/icons.png, drawn by tools/art_gen): 4 columns ×
// 2 rows of square pictures, numbered left to right, top to bottom. Every cell the menus and the
// results show is named here, so a test can check that each one is drawn.
#pragma once

#include <array>

namespace velkstra::game::icon_cells {

inline constexpr const char* SHEET = "assets/progression/icons.png";
inline constexpr int COLUMNS = 4;
inline constexpr int ROWS = 2;

inline constexpr int HELMET = 0;    // solo play, the pilot's default avatar
inline constexpr int LOCAL = 1;     // play on the same Wi-Fi
inline constexpr int ONLINE = 2;    // play online
inline constexpr int ACCOUNT = 3;   // the account button
inline constexpr int TROPHY = 4;    // the season pass, the victory cup
inline constexpr int UPDATES = 5;   // the updates button
inline constexpr int SETTINGS = 6;  // the settings button

inline constexpr std::array<int, 7> SHOWN = {HELMET, LOCAL, ONLINE, ACCOUNT, TROPHY, UPDATES, SETTINGS};

}  // namespace velkstra::game::icon_cells
