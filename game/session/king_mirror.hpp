// KingMirror: a guest's side of a King round, the same wherever the host runs (a room's host
// phone, the match server). The owner reads its link and hands the mirror the round's messages;
// the mirror follows one round (its epoch) at a time: it builds the round as the host's, takes the
// snapshots and auxiliary records of that round into its replica, draws it each frame, takes the
// host's result, numbers and paces the local pilot's input packets, and keeps the heartbeat's
// time. The snapshot form (the room's plain one or the server's packed one) is the transport's:
// its owner gives the replica the form it reads.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/record.hpp"
#include "game/match/slot_input.hpp"
#include "game/session/input_cadence.hpp"
#include "game/session/king_guest_replica.hpp"
#include "game/session/seat_timers.hpp"

namespace velkstra::game {

class KingRound;

class KingMirror {
public:
    /// The guest's heartbeat: a ping (and, while the owner asks for it, its loaded again) this often.
    static constexpr double HEARTBEAT_SECONDS = seat_timers::HEARTBEAT_SECONDS;

    /// Follows round `epoch` from now on: everything of the last round forgotten, the inputs
    /// numbered anew, the controls idle, no go seen.
    void follow(std::int64_t epoch);
    /// A host's `begin` of round `epoch` (already cleaned): the round followed, then `round`
    /// prepared with the options' seed, started by `start` (the owner's profile and guards) and
    /// given the host's match state.
    void begin(std::int64_t epoch, KingRound& round, const Record& options, const Record& match, const std::function<void()>& start);
    /// The round followed; -1 before any.
    std::int64_t epoch() const { return epoch_; }
    /// The guest's `loaded` for the round followed.
    Record loaded() const;

    /// A `snapshot` or `race_aux` of the round followed into the replica; anything else, or
    /// another round's, is ignored. False when nothing was taken.
    bool take(const Record& message, double stamp);
    /// The host's go for the round followed.
    void go() { go_seen_ = true; }
    /// Once per rendered frame: the replica's moment drawn into `round` (the stall line while
    /// `reconnecting`). True once a round: at the first frame drawn after the go, when the
    /// player sees the race.
    bool frame(KingRound& round, double delta, double stamp, bool paused, bool reconnecting = false);
    /// The host's result (checked by the owner) into `round`: its match state, its final
    /// snapshot drawn at once, the cars frozen and the controls idle. False, nothing changed,
    /// when its match state does not restore.
    bool take_result(KingRound& round, const Record& message, double stamp);
    /// The round left: everything held forgotten (the round followed stays until the next).
    void clear() { replica_.clear(); }

    /// The local pilot's `input` for a step of `delta` seconds: the input packet of the round
    /// followed when one is due at the cadence, else null.
    Record input(const SlotInput& input, double delta);
    /// The last packet `input` gave carries a change (worth flushing at once).
    bool input_changed() const { return cadence_.changed; }
    /// Controls back to idle: the next input goes at once.
    void reset_controls() { cadence_.reset(); }

    /// Once per frame: true when the heartbeat is due (every HEARTBEAT_SECONDS), its time then
    /// starting again. While `may_beat` is false the time runs on and the beat waits for it.
    bool heartbeat(double delta, bool may_beat = true);

    /// What the guest holds of the host's round, and what the owner sets on it (the form of its
    /// transport's snapshots, the snapshot age's metrics).
    KingGuestReplica& replica() { return replica_; }
    const KingGuestReplica& replica() const { return replica_; }

private:
    KingGuestReplica replica_;
    InputCadence cadence_;
    std::int64_t epoch_ = -1;
    std::int64_t input_seq_ = 0;
    bool go_seen_ = false;
    bool shown_ = false;  ///< the first frame after the go was drawn
    double heartbeat_clock_ = 0.0;
};

}  // namespace velkstra::game
