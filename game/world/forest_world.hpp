// The forest (track 5): a forest floor, the dirt road with its verge, the shortcut branch's road,
// the two bumps with sloping shoulders, hundreds of trees kept clear of the road, the branch,
// three open crossings and the sponsor boards, three belts of backdrop trees, ferns, log piles,
// eight sponsor boards, flexible route markers, batched undergrowth, a finish gate and the start
// marks.
//
// Two generators: 26092605 for the world, 2609261908 for the undergrowth. The draw order is part
// of the world. The backdrop belts draw between the trees and the ferns; the world generator is
// then put back to its state before the belts and advanced by exactly 580 draws (one belt), so
// what follows does not depend on the number of belts.
//
// Obstacles (solid_objects, with placement records): physical trees in placement order, log
// piles, sponsor boards, the finish gate's two posts and beam.
#pragma once

#include "engine/math/vector3.hpp"

namespace velkstra::game {
class Circuit;
}

namespace velkstra::game {

struct WorldHost;

namespace forest_world {

// Inside one of the three open crossings through the woods.
bool open_crossing(const Vector3& p);
void build(WorldHost& host);

}  // namespace forest_world
}  // namespace velkstra::game
