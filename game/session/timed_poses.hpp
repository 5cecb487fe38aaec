// TimedPoses: how a guest mirror places its bodies when the host's snapshots carry the host's
// physics tick (the match server's link stamps them so): the rows of each snapshot are kept
// with their tick and the bodies drawn a few ticks behind. A mirror without one blends toward
// the last snapshot instead. The link's owner picks it; the mirror does not know how it times.
#pragma once

#include <array>
#include <vector>

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class TimedPoses {
public:
    /// Position, rotation x y z w, velocity, spin of one body, in the snapshot's whole numbers.
    using Row = std::array<double, 13>;
    struct Scales {
        double position = 1.0;
        double velocity = 1.0;
        double angular = 1.0;
    };

    virtual ~TimedPoses() = default;
    virtual void push(long long tick, const std::vector<Row>& rows, double now, Scales scales) = 0;
    virtual void clear() = 0;
    /// Whether it holds poses to place the bodies from.
    virtual bool holds() const = 0;
    /// Places the bodies, in row order, for this frame.
    virtual void place(const std::vector<RigidBody3D*>& bodies, double delta, double now) = 0;
};

}  // namespace velkstra::game
