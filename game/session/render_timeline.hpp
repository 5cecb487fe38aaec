// Render timeline: the clock a guest draws the host's match by. It counts in the host's fixed
// ticks (60 per second), keeps its cursor a few ticks behind the newest tick received, widens
// that delay when snapshots arrive irregularly, and runs between 0.85 and 1.15 times real speed
// to reach it smoothly. The cursor never goes back, never passes `latest`, and is never more
// than 12 ticks behind it. Constant time, no allocation.
//
// OnlineRenderTimeline is that clock whose delay also covers the observed snapshot cadence: the
// median of the last eight gaps between received ticks (the lower middle one for an even count),
// plus one, within 3 to 6. Snapshots every 2 ticks (a room's 30 a second) leave the delay to the
// jitter rule, so the two clocks agree there; every 4 ticks hold it at 5 or more, every 6 or
// slower at 6. A gap above 12 ticks forgets the gaps.
#pragma once

#include <cstddef>
#include <vector>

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

class OnlineRenderTimeline : public RenderTimeline {
public:
    static constexpr std::size_t MAX_INTERVALS = 8;
    static constexpr long long MAX_INTERVAL = 12;

    std::vector<long long> intervals;  ///< gaps between received ticks, newest last

    void clear() override;
    void receive(long long tick, double stamp) override;
};

}  // namespace velkstra::game
