// What a friends group's online match does at its results, the same for every mode: the
// captions and the one enabled case of the results' buttons, whether leaving keeps the group,
// and the phone's own request of the next round a while after each result of an unfinished
// match (a group plays its rounds back to back; only the leader may start a new match, and only
// while the group is idle).
//
// Plain values in, plain values out: the sessions read their friends group service and their
// round, this decides.
#pragma once

#include <cstdint>
#include <string>

namespace velkstra::game::group_results {

/// Seconds between a result of an unfinished match and the phone's own next.
constexpr double NEXT_SECONDS = 8.0;

struct Group {
    bool leader = false;  ///< this pilot leads the group
    bool busy = false;    ///< the group service has a request in flight
    std::string phase;    ///< the group's phase ("idle", "preparing", "queued", ...)
};

struct Buttons {
    std::string next;
    bool next_disabled = true;
    std::string menu;
};

/// The results' buttons of a group's round; `complete`: no further round follows.
Buttons buttons(bool complete, const Group& group, bool english);

/// Leaving a live group's match leaves the group, except the leader's own leave (no reason)
/// from the held result of a complete match: the group stays for its next game.
bool keeps_group(const std::string& reason, bool result_held, bool complete, bool leader);

// The phone's own next, armed by a result of an unfinished match.
class NextRound {
public:
    void arm(std::int64_t round, double now) {
        round_ = round;
        at_ = now + NEXT_SECONDS;
    }
    void cancel() { round_ = -1; }
    bool armed() const { return round_ >= 0; }
    /// True once, when the wait is over and the session is still at that round's held result
    /// with the group live; the wait ends either way once it is over.
    bool due(double now, std::int64_t round, bool result_held, bool group_live);

private:
    std::int64_t round_ = -1;
    double at_ = 0.0;
};

}  // namespace velkstra::game::group_results
