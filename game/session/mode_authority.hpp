// ModeAuthority: the host side of a Coliseum or Fugitif round, the same for both modes and on
// every transport (a LAN room's link, the match server's relay): inputs in, snapshots, the go and
// the result out, over a MatchTransport. It holds no view and no room; the owner builds the
// round's match, hands it to the mode's authority, picks the rules its transport plays by and
// relays what the authority reports.
//
// Seats: members [0, humans) of the round; a seat whose member is a bot has no person. Who is
// connected and who loaded are kept in a SeatPresence: the authority's own (every seat joined,
// unless the owner's `connected` says otherwise) or the owner's, shared across its rounds.
//
// Inputs: every seat but the local one drives its slot from the latest "input" packet of its
// person (see mode_round.hpp), held by HeldInput's rule (a seq above the last one taken; fresh
// for HeldInput::STALE_SECONDS after it arrived), then the seat stands on idle pedals, and so it
// does after its person's "leave" or while the person is not connected; with
// `Rules::absent_to_bot` an absent person's car is handed to its bot instead. The local seat
// drives from the owner's source. Packets not framed as the round's, from an id that holds no
// seat or that is not connected, or malformed, are dropped.
//
// Order: the round waits until every connected seat has said "loaded" (every person's seat, with
// `Rules::awaits_absent`: the owner's preparation window then decides), then "go" goes to every
// connected seat and the match races. A send tick comes every SEND_SECONDS, each with a serial one
// above the last; while the round races, a snapshot goes on the ticks the transport's spacing
// allows (`snapshot_interval`, between one tick and `Rules::max_spacing`) to every connected seat.
// A seat that loads while the round races gets "go" and a snapshot at once (and the result, when
// the result is not sent again by itself). When the match ends the result goes to every connected
// seat, reliably, then again every `Rules::resend_seconds` when that is set.
//
// Forms: the room's packets unless the owner gives its transport's own (`snapshot_form`,
// `result_form`).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/record.hpp"
#include "game/match/slot_input.hpp"
#include "game/session/held_input.hpp"
#include "game/session/match_transport.hpp"
#include "game/session/mode_round.hpp"
#include "game/session/result_resend.hpp"
#include "game/session/seat_presence.hpp"

namespace velkstra::game {

class ModeAuthority {
public:
    static constexpr double SEND_SECONDS = 1.0 / 30.0;

    // What differs between the transports' hosts; the room's by default.
    struct Rules {
        bool absent_to_bot = false;  ///< an absent person's car goes to its bot
        bool awaits_absent = false;  ///< the go waits for people not connected yet
        double resend_seconds = 0.0;  ///< the held result again at this interval; 0: once
        double max_spacing = 1.0;     ///< the widest snapshot spacing the mode allows
    };

    ModeAuthority(MatchTransport& transport, ModeRound round, int local_seat);
    virtual ~ModeAuthority();
    ModeAuthority(const ModeAuthority&) = delete;
    ModeAuthority& operator=(const ModeAuthority&) = delete;

    MatchTransport& transport;
    const ModeRound round;
    const int local_seat;
    Rules rules;

    // --- set by the owner ---
    std::function<double()> clock;                         ///< seconds; none: inputs never go stale
    std::function<bool(const std::string& pid)> connected;  ///< none: the presence book says
    std::function<Record()> history;                       ///< the series' earlier results
    std::function<void()> on_go;                           ///< the round races
    std::function<void(const Record& result)> on_result;   ///< the result packet, once
    std::function<void()> on_tick;                         ///< after each send tick's packets
    std::function<Record()> snapshot_form;                 ///< the transport's snapshot packet
    /// The transport's result packet; a null one holds and sends nothing (the owner ended the
    /// match otherwise).
    std::function<Record()> result_form;

    // --- state ---
    bool racing = false;
    Record result;  ///< the result packet once the round ended (null before)
    std::int64_t snapshot_serial = 0;
    int accepted_inputs = 0;
    /// Time gathered toward the next send tick; a host chaining rounds carries it over.
    double send_clock = 0.0;

    /// The owner's book instead of the authority's own (kept across the owner's rounds).
    void share_presence(SeatPresence& book) { book_ = &book; }
    SeatPresence& presence() { return *book_; }
    const SeatPresence& presence() const { return *book_; }

    void receive(const std::string& sender, const Record& packet);
    // Once per rendered frame: the go once everyone has loaded, then the send ticks.
    void frame(double delta);
    void go();
    /// Every seat the go waits for has loaded.
    bool all_loaded() const;
    Record snapshot() const;
    // What seat `seat` drives with now: its person's fresh input, else idle pedals; nothing when
    // an absent person's car goes to its bot.
    std::optional<SlotInput> seat_command(int seat) const;
    SlotInput seat_input(int seat) const { return seat_command(seat).value_or(SlotInput{}); }
    /// A person's held input is dropped (it left or joins again: its next seq starts afresh).
    void forget(const std::string& pid) { held_.erase(pid); }

protected:
    // Called by the mode when its match has ended.
    void finish();
    // A source for the match's slot of `seat` that reads seat_command(seat).
    std::unique_ptr<InputSource> seat_source(int seat);

    virtual Record state() const = 0;
    virtual void add_to_snapshot(Record&) const {}
    // The result's mode part: facts, final snapshot and (Fugitif) the match's result.
    virtual void add_to_result(Record& packet) const = 0;
    virtual void start_racing() = 0;

private:
    double now() const { return clock ? clock() : 0.0; }
    bool is_connected(const std::string& pid) const { return connected ? connected(pid) : book_->connected(pid); }
    bool person(int seat) const;
    void broadcast(const Record& packet, bool reliable);
    bool snapshot_due();

    SeatPresence own_book_;
    SeatPresence* book_ = &own_book_;
    std::map<std::string, HeldInput> held_;
    std::optional<ResultResend> resend_;
    double spacing_clock_ = 0.0;
};

}  // namespace velkstra::game
