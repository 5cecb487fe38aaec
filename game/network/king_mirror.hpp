// KingMirror: a guest's side of a King round, the same wherever the host runs (a room's host
// phone, the match server). The owner reads its link and hands the mirror the round's messages;
// the mirror builds the round as the host's, takes the snapshots and auxiliary records of the
// round's epoch into its replica, and paces the local pilot's input packets. The snapshot form
// (the room's plain one or the server's packed one) is the replica's concern: it reads both.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/record.hpp"
#include "game/match/slot_input.hpp"
#include "game/network/king_replica.hpp"
#include "game/session/input_cadence.hpp"

namespace velkstra::game {

class KingRound;

class KingMirror {
public:
    KingReplica replica;

    /// A host's `begin` (already cleaned): everything of the last round forgotten, then `round`
    /// prepared with the options' seed, started by `start` (the owner's profile and guards) and
    /// given the host's match state.
    void begin(KingRound& round, const Record& options, const Record& match, const std::function<void()>& start);
    /// A `snapshot` or `race_aux` of round `epoch` into the replica; anything else, or another
    /// round's, is ignored. False when nothing was taken.
    bool take(const Record& message, std::int64_t epoch, double stamp);
    /// The local pilot's `input` for a step of `delta` seconds: the input packet of round `epoch`
    /// when one is due at the cadence, else null.
    Record input(const SlotInput& input, double delta, std::int64_t epoch);
    /// The last packet `input` gave carries a change (worth flushing at once).
    bool input_changed() const { return cadence_.changed; }
    /// Controls back to idle: the next input goes at once.
    void reset_controls() { cadence_.reset(); }
    /// A new round's numbering and controls (the replica keeps what it holds).
    void restart_controls();

private:
    InputCadence cadence_;
    std::int64_t input_seq_ = 0;
};

}  // namespace velkstra::game
