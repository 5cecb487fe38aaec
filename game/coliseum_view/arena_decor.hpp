// The visible architecture that rings the Coliseum behind its wall: three storeys of arcades and
// an attic, eight towers, four gates with their names, the loggia, the striped velarium, a stone
// frieze on the wall's inner face, standards and twelve brand panels. Built only where the arena
// renders, after the world's static merge.
//
// Invariants: it holds no collider and no gameplay meaning (the wall of the world closes the
// field); all its geometry lives in four batch meshes under the root "ColiseumArchitecture"
// ("Masonry", "CornicesAndColumns", "Bronze", "StandardsAndVelarium"); besides them only the
// texts and the panels' canvases, each panel a node named by its id in SLOT_IDS.
#pragma once

#include <array>
#include <string_view>

namespace velkstra {
class Node3D;
}

namespace velkstra::game::arena_decor {

inline constexpr int BAYS = 48;
inline constexpr int SEGMENTS = 144;
inline constexpr std::array<std::string_view, 12> SLOT_IDS = {
    "podium_01", "podium_02", "podium_03", "podium_04", "podium_05", "podium_06",
    "podium_07", "podium_08", "standard_01", "standard_02", "standard_03", "standard_04"};
inline constexpr std::array<std::string_view, 4> GATE_NAMES = {"PORTA VICTORIA", "PORTA AUREA", "PORTA FORTIS",
                                                               "PORTA MAGNA"};
inline constexpr std::string_view FONT = "fonts/BarlowCondensed-ExtraBold.ttf";

// Builds the architecture under `parent` (the arena node) and returns its root.
Node3D* build(Node3D& parent);

}  // namespace velkstra::game::arena_decor
