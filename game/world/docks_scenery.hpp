// The docks harbour: quay walls on the water, an inner basin in the infield, warehouses, silos,
// cranes, containers, cargo yards, forklifts, lamps, ships, distant sheds, corner markers and
// slogans around the main scene's road, on the gravel ground of docks_ground.
//
// Exactly 49 obstacle bodies, each with one box collider (the silos: one cylinder each), made in
// a fixed order that is the order of `solid_objects` and of the "docks_prop_bounds" records:
// far cranes (4), basin walls (4), warehouse, silos (3), two warehouses, quay cranes (2),
// container row (11), side stacks (8), back row (3), cargo yards (8), forklifts (3). Everything
// else is visual. Nothing is random.
#pragma once

#include <cstdio>
#include <string>

#include "engine/math/color.hpp"

namespace velkstra::game {

struct WorldHost;

namespace docks_scenery {

inline constexpr int OBSTACLE_COUNT = 49;

// The paints the harbour's builder picks for its containers and the looks draw with, one value
// for both sides.
inline const Color STEEL = Color::hex("#394F60");
inline const Color TRIM = Color::hex("#71818A");
inline const Color RUST = Color::hex("#9C5035");

// `pattern` (one integer conversion, e.g. "DOCK / %02d") filled with `value`: the harbour's
// container codes and its silos' numbers.
inline std::string numbered(const char* pattern, int value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Builds the gravel ground and the whole harbour. Needs the host's arena, ground (made by the
// host, holding the quay floor), circuit and solid_objects.
void decorate(WorldHost& host);

}  // namespace docks_scenery
}  // namespace velkstra::game
