// Shape of the ramp and of the raised side curbs, shared by the trailer the main scene builds,
// the cartoon trailer model and the Fugitif rigs. Stateless.
#pragma once

#include <array>

#include "engine/math/vector3.hpp"
#include "game/tracks/route_types.hpp"

namespace velkstra::game::ramp_entry {

// Half width of the ramp at a fraction of its length: half the top width up to 0.35, then
// widening smoothly by EXTRA_HALF_WIDTH (0.3 m) at the ground end.
double half_width(double top_width, double fraction);

// Eight points of one curb (side -1 left, +1 right), x multiplied by the side: points 0-3 at the
// front (z = -length / 2), 4-7 at the rear, each group the cross-section (edge - 0.3, top),
// (edge - 0.055, top + 0.18), (edge, top + 0.18), (edge, top) with edge = width / 2.
std::array<Vector3, 8> curb_points(int side, double width = 3.4, double length = 4.4, double top = 0.9);

// The curb mesh over those points by index: inner slope, top, outer face, front and rear caps
// (no bottom face), ten triangles.
inline constexpr std::array<std::array<int, 3>, 10> CURB_TRIANGLES = {{
    {0, 1, 4}, {1, 5, 4}, {1, 2, 5}, {2, 6, 5}, {2, 3, 6}, {3, 7, 6}, {0, 3, 1}, {1, 3, 2}, {4, 5, 7}, {5, 6, 7}}};
// The curb's triangles over its points with generated normals, facing outward on either side
// (the left curb is a mirror image, so its triangles are wound the other way round). The main
// scene puts it under a node named CURB_NODE_NAME in a two-sided material of CURB_COLOR,
// roughness 0.8.
RouteMesh curb_mesh(const std::array<Vector3, 8>& points);

// The ramp's driving surface behind the deck: twelve strips from the deck's rear edge
// (z = `deck_half_length`) down to the ground `length` further back, `half_width` wide at each
// strip's edge, at the deck geometry's ramp height. The drawn ramp and every collider of it
// (the main scene's, the server's) are this one mesh.
RouteMesh ramp_mesh(double width, double length, float deck_half_length);
inline constexpr const char* CURB_NODE_NAME = "RaisedSideCurb";
inline constexpr const char* CURB_COLOR = "#E2B947";

}  // namespace velkstra::game::ramp_entry
