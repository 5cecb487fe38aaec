// The docks' gravel ground: replaces the main scene's flat quay floor with a 250 × 180 m mesh
// carrying three low mounds, drawn with a gravel shader painted by a looseness mask that follows
// the road (0 on the road, 1 on loose gravel), and repaints the embankment aprons with it.
//
// The mask follows the docks surface's looseness rule, so what is drawn matches where the
// surface turns loose. Nothing here is random.
#pragma once

#include <array>

#include "engine/math/vector2.hpp"

namespace velkstra::game {
class Circuit;
}

namespace velkstra::game {

struct WorldHost;

namespace docks_ground {

inline constexpr int MASK_WIDTH = 256;
inline constexpr int MASK_HEIGHT = 180;
inline constexpr std::array<Vector2, 3> MOUNDS = {Vector2(-21, -20), Vector2(9, -20), Vector2(24, 17)};

// Mound height at the ground point p = (x, z) lying `gap` metres from the centre line.
double height_at(const Vector2& p, double gap);
// Looseness of the point (x, z): smoothstep(w, w + 7, gap).
double looseness(const Circuit& circuit, double x, double z);
// Lays the gravel ground's collider on the host's existing ground body in place of the quay
// floor's; its looks draw it, painted by a MASK_WIDTH × MASK_HEIGHT looseness mask.
void build(WorldHost& host);

}  // namespace docks_ground
}  // namespace velkstra::game
