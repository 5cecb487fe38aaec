// FugitifTrack: the route of a Fugitif course. Tracks 1 to 5 are the King routes unchanged; the
// docks (track 0) are spread by ROAD_SCALE, flat (no banking, height 0) and given the wider road
// of ROAD_HALF_WIDTH with a gentler verge, so a rig and its pursuers have room.
//
// Invariants: on the docks every point has height 0, `banks` is empty and `bounds` is the
// 350 × 252 m field from (−175, −126); nothing is random, so every peer builds the same route.
#pragma once

#include <memory>

#include "game/tracks/circuit.hpp"

namespace velkstra::game {

class FugitifTrack : public Circuit {
public:
    // The route of track `index` (clamped to 0-5) with every update flag on; null only for a
    // canyon without its sample file.
    static std::unique_ptr<FugitifTrack> make(int index = 0);

    // The docks rule on track 0 (grip, rolling, speed factor and drag blend from the road edge to
    // loose gravel 7 m further out), the route's own rule elsewhere.
    SurfaceSample surface_at(const Vector3& point) const;

private:
    FugitifTrack() = default;
    void spread_docks();
};

}  // namespace velkstra::game
