// Render timeline: the clock a guest draws the host's match by. It counts in the host's fixed
// ticks (60 per second), keeps its cursor a few ticks behind the newest tick received, widens
// that delay when snapshots arrive irregularly, and runs between 0.85 and 1.15 times real speed
// to reach it smoothly. The cursor never goes back, never passes `latest`, and is never more
// than 12 ticks behind it. Constant time, no allocation.
#pragma once

namespace velkstra::game {

class RenderTimeline {
public:
    static constexpr double MIN_DELAY = 3.0;
    static constexpr double MAX_DELAY = 6.0;
    static constexpr double TICKS_PER_SECOND = 60.0;

    double cursor = -1.0;       ///< the tick shown; negative before the first receipt
    long long latest = -1;      ///< newest tick received
    double received_at = 0.0;   ///< caller's clock, seconds
    double jitter = 0.0;        ///< smoothed receipt irregularity, ticks
    double delay_ticks = MIN_DELAY;

    virtual ~RenderTimeline() = default;
    virtual void clear();
    virtual void receive(long long tick, double stamp);
    double advance(double delta, double stamp, bool paused = false);
};

}  // namespace velkstra::game
