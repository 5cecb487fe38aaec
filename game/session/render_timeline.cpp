/*
 * Moves a drawing cursor through ticks that arrive irregularly. receive() records the newest tick
 * and sets the delay, then advance() steers the cursor towards that delayed position. The online
 * variant runs the base receive() first and may then raise the delay to cover the usual gap
 * between ticks.
 */
#include "game/session/render_timeline.hpp"

#include <algorithm>
#include <cmath>

namespace velkstra::game {

namespace {
constexpr double MAX_BEHIND = 12.0;
constexpr double JITTER_CAP = 12.0;
constexpr double JITTER_WEIGHT = 0.15;
constexpr double MAX_EXTRAPOLATION = 0.1;
}  // namespace

void RenderTimeline::clear() {
    cursor = -1.0;
    latest = -1;
    received_at = 0.0;
    jitter = 0.0;
    delay_ticks = MIN_DELAY;
}

void RenderTimeline::receive(long long tick, double stamp) {
    if (tick <= latest) return;
    if (latest >= 0) {
        // Ticks elapsed against ticks gained: 2 ticks arriving after 50 ms deviate by 1, which
        // moves a zero jitter to 0.15 and the delay to 3.3.
        const double deviation = std::fabs((stamp - received_at) * TICKS_PER_SECOND - static_cast<double>(tick - latest));
        jitter += (std::min(deviation, JITTER_CAP) - jitter) * JITTER_WEIGHT;
        delay_ticks = std::clamp(MIN_DELAY + 2.0 * jitter, MIN_DELAY, MAX_DELAY);
    }
    latest = tick;
    received_at = stamp;
    const double newest = static_cast<double>(latest);
    if (cursor < 0.0) cursor = newest - delay_ticks;
    cursor = std::max(cursor, newest - MAX_BEHIND);
}

double RenderTimeline::advance(double delta, double stamp, bool paused) {
    if (latest < 0) return 0.0;
    const double newest = static_cast<double>(latest);
    if (paused) {
        cursor = std::max(cursor, newest - delay_ticks);
        return cursor;
    }
    const double desired = newest + std::min(MAX_EXTRAPOLATION, std::max(0.0, stamp - received_at)) * TICKS_PER_SECOND - delay_ticks;
    // One tick short of `desired` runs at 1.08; from about two ticks the 1.15 limit holds.
    const double speed = std::clamp(1.0 + (desired - cursor) * 0.08, 0.85, 1.15);
    const double next = cursor + std::max(0.0, delta) * TICKS_PER_SECOND * speed;
    cursor = std::max(cursor, std::min(next, newest));
    return cursor;
}

void OnlineRenderTimeline::clear() {
    RenderTimeline::clear();
    intervals.clear();
}

void OnlineRenderTimeline::receive(long long tick, double stamp) {
    if (tick <= latest) return;
    if (latest >= 0) {
        // Measured before the base receive() overwrites `latest`.
        const long long gap = tick - latest;
        if (gap <= MAX_INTERVAL) {
            intervals.push_back(gap);
            if (intervals.size() > MAX_INTERVALS) intervals.erase(intervals.begin());
        } else {
            intervals.clear();
        }
    }
    RenderTimeline::receive(tick, stamp);
    if (intervals.empty()) return;
    std::vector<long long> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    // Gaps 2, 4, 4, 6 pick index 1, so 4, and the delay becomes at least 5.
    const double cadence = static_cast<double>(sorted[(sorted.size() - 1) / 2]);
    delay_ticks = std::clamp(std::max(delay_ticks, cadence + 1.0), MIN_DELAY, MAX_DELAY);
}

}  // namespace velkstra::game
