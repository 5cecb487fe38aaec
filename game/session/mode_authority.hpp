// ModeAuthority: the host side of a Coliseum or Fugitif round, the same in shape for both modes:
// inputs in, snapshots and events out, over a MatchTransport. It holds no view and no room; the
// owner (the LAN room's adapter) builds the round's match, hands it to the mode's authority and
// relays what the authority reports.
//
// Inputs: every seat but the local one drives its slot from the latest "input" packet of its
// person (see mode_round.hpp), held by HeldInput's rule (a seq above the last one taken; fresh
// for HeldInput::STALE_SECONDS after it arrived), then the seat stands on idle pedals (a
// person's car is never handed to a bot), and so it does after its person's "leave". The local
// seat drives from the owner's source. Packets not framed as the round's, from an id that holds no seat or that the
// owner says is not connected, or malformed, are dropped.
//
// Order: the round waits until every connected seat has said "loaded", then "go" goes to every
// seat and the match races. Snapshots go at 30 Hz to every connected seat, each with a serial
// one above the last; a seat that loads late gets "go", a snapshot and the result at once. When
// the match ends the result goes to every connected seat, reliably, once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/record.hpp"
#include "game/match/slot_input.hpp"
#include "game/session/held_input.hpp"
#include "game/session/match_transport.hpp"
#include "game/session/mode_round.hpp"

namespace velkstra::game {

class ModeAuthority {
public:
    static constexpr double SEND_SECONDS = 1.0 / 30.0;

    ModeAuthority(MatchTransport& transport, ModeRound round, int local_seat);
    virtual ~ModeAuthority();
    ModeAuthority(const ModeAuthority&) = delete;
    ModeAuthority& operator=(const ModeAuthority&) = delete;

    MatchTransport& transport;
    const ModeRound round;
    const int local_seat;

    // --- set by the owner ---
    std::function<double()> clock;                         ///< seconds; none: inputs never go stale
    std::function<bool(const std::string& pid)> connected;  ///< none: every seat is connected
    std::function<Record()> history;                       ///< the series' earlier results
    std::function<void()> on_go;                           ///< the round races
    std::function<void(const Record& result)> on_result;   ///< the result packet, once

    // --- state ---
    bool racing = false;
    Record result;  ///< the result packet once the round ended (null before)
    std::map<std::string, bool> loaded;
    std::int64_t snapshot_serial = 0;
    int accepted_inputs = 0;

    void receive(const std::string& sender, const Record& packet);
    // Once per rendered frame: the go once everyone has loaded, snapshots at their cadence.
    void frame(double delta);
    void go();
    Record snapshot() const;
    // What seat `seat` drives with now: its person's fresh input, else idle pedals.
    SlotInput seat_input(int seat) const;

protected:
    // Called by the mode when its match has ended.
    void finish();
    // A source for the match's slot of `seat` that reads seat_input(seat).
    std::unique_ptr<InputSource> seat_source(int seat);

    virtual Record state() const = 0;
    virtual void add_to_snapshot(Record&) const {}
    // The result's mode part: facts, final snapshot and (Fugitif) the match's result.
    virtual void add_to_result(Record& packet) const = 0;
    virtual void start_racing() = 0;

private:
    double now() const { return clock ? clock() : 0.0; }
    bool is_connected(const std::string& pid) const { return !connected || connected(pid); }
    void broadcast(const Record& packet, bool reliable);

    std::map<std::string, HeldInput> held_;
    double send_clock_ = 0.0;
};

}  // namespace velkstra::game
