// The docks' own part of the track, laid before the harbour builder runs: the one docks base the
// King round plays, and that the tests and benches build the docks from.
//
// In order: the "Ground" body (made fresh and stored in the host) with its flat quay floor
// (250 × 180 m, top at 0, with a box collider); the verge and asphalt ribbons of the banked road
// and the verge's triangle-mesh collider "RoadSurface" on the ground; the embankment aprons
// ("Embankments", marked "docks_apron", with their triangle-mesh collider of the same name) that
// slope from the road edge down to the quay; the chalk lines, centre dashes and kerbs
// ("RoadMarkings"); the two fence bodies "OuterBarrier-1" and "OuterBarrier1", appended to
// `solid_objects`; and, when the host offers grid poses, the six grid boxes ("GridMarks").
//
// Invariants: the colliders, their names and their order are those of the played round (its
// pinned outcomes depend on them); nothing here is random; the apron faces are wound
// counter-clockwise seen from above on both sides, so wheel rays from above meet their front.
#pragma once

namespace velkstra::game {

struct WorldHost;

namespace docks_base {
// Lays the docks base into the host's arena; needs `arena` and `circuit` (nothing is
// laid without them), reads `grid_pose` when set, and sets `ground`.
void lay(WorldHost& host);
}  // namespace docks_base

}  // namespace velkstra::game
