// ResultResend: when an online host sends its held result again, so that a phone whose copy was
// lost still gets one. From the first copy, another is due each time `interval` seconds of frame
// time have gathered, while less than `for_seconds` have passed since the first (for ever when
// none is given); a copy starts the count again. The host adds its frames' time and asks at its
// own moments (every frame, or on its send ticks).
//
// The room's host keeps no such timer: its guests ask again ("loaded", each second, while their
// round shows finished without a result) and it answers each of them.
#pragma once

#include <limits>

namespace velkstra::game {

class ResultResend {
public:
    static constexpr double WHILE_HELD = std::numeric_limits<double>::infinity();

    explicit ResultResend(double interval, double for_seconds = WHILE_HELD) : interval_(interval), for_seconds_(for_seconds) {}

    /// The result went out at `now`: copies follow.
    void start(double now) {
        held_ = true;
        first_at_ = now;
        gathered_ = 0.0;
    }
    /// The result is no longer held: no more copies.
    void stop() {
        held_ = false;
        gathered_ = 0.0;
    }
    bool held() const { return held_; }
    void advance(double delta) {
        if (held_) gathered_ += delta;
    }
    /// Whether a copy goes at `now`; when it does, the count starts again.
    bool due(double now) {
        if (!held_ || gathered_ < interval_ || now - first_at_ >= for_seconds_) return false;
        gathered_ = 0.0;
        return true;
    }

private:
    double interval_;
    double for_seconds_;
    bool held_ = false;
    double first_at_ = 0.0;
    double gathered_ = 0.0;
};

}  // namespace velkstra::game
