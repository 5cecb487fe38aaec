// KingAuthority: the host side of a King round, the same whichever link carries it (the room's
// host over its room link, the match server's King host over its relay link):
//
//   inputs     each person's seat drives from its latest "input" packet, by HeldInput's rule
//              (a seq above the one held; fresh for HeldInput::STALE_SECONDS), while the owner
//              says the seat is live; quiet, it stands on idle pedals; not live, it does what
//              the owner chose for it (idle pedals, or nothing: its bot drives);
//   go         "go" and a full snapshot to everyone the owner sends to;
//   realtime   while the owner says the round races, a snapshot at the link's snapshot_interval
//              (packed when the wire packs) and a "race_aux" every AUXILIARY_SECONDS;
//   result     held from the step the round ended until the next round begins, sent once to
//              everyone, again to a seat that catches up, and copies by the host's ResultResend
//              when it keeps one;
//   catch-up   a late or returning seat gets "go", a full snapshot and the held result.
//
// What stays the owner's: admission, the lobby, its seats and their presence, the phases around
// the race and their timers, which messages reach the authority (it never reads the link
// itself: the owner checks sender, seat and epoch, then hands over an input), and when a round
// begins, goes and ends. The texts are the King replica's, handed in as a KingWire by the tier
// that builds them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/record.hpp"
#include "game/match/slot_input.hpp"
#include "game/session/held_input.hpp"
#include "game/session/match_transport.hpp"
#include "game/session/result_resend.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class KingRound;

/// The texts of a King round: its snapshot (full after the go, else realtime), its "race_aux"
/// record and, for a link that packs them, the packed form of a realtime snapshot.
struct KingWire {
    using Snapshot = Record (*)(const KingRound&, std::int64_t epoch, std::int64_t tick, bool full, const Record& cues);
    using Auxiliary = Record (*)(const KingRound&, std::int64_t epoch, std::int64_t tick, const Record& cues);
    using Pack = Record (*)(const Record& snapshot);
    using Change = Record (*)(Record aux, Record& sent);
    Snapshot snapshot = nullptr;
    Auxiliary auxiliary = nullptr;
    Pack pack = nullptr;  ///< none: realtime snapshots travel in their ordinary form
    /// The race_aux record as it goes to guests that hold `sent` (what went before, which it
    /// updates); none: each record goes whole.
    Change change = nullptr;
    /// A realtime snapshot already packed: `pack(snapshot(round, epoch, tick, false, {}))`
    /// without the ordinary form in between; none: made that way.
    /// It is made in `into`, which may hold the last one (and keep its room).
    using PackedSnapshot = void (*)(const KingRound&, std::int64_t epoch, std::int64_t tick, Record& into);
    PackedSnapshot packed_snapshot = nullptr;
};

/// A person's seat on the host: its held controls while the seat is live, `when_away` while not.
class KingSeatInput : public InputSource {
public:
    std::function<bool()> live;
    std::function<double()> clock;
    std::optional<SlotInput> when_away = SlotInput{};

    bool take(const InputPacket& packet, double at) { return held_.take(packet, at); }
    void clear() { held_.clear(); }
    bool holds() const { return held_.present; }
    std::optional<SlotInput> read(std::uint64_t) override {
        if (live && !live()) return when_away;
        return held_.fresh(clock ? clock() : 0.0).value_or(SlotInput{});
    }

private:
    HeldInput held_;
};

class KingAuthority {
public:
    static constexpr double AUXILIARY_SECONDS = 0.2;

    KingAuthority(MatchTransport& transport, KingWire wire);
    KingAuthority(const KingAuthority&) = delete;
    KingAuthority& operator=(const KingAuthority&) = delete;

    MatchTransport& transport;
    const KingWire wire;

    // --- set by the owner ---
    std::function<double()> clock;                         ///< seconds; none: inputs never go stale
    std::function<std::vector<std::string>()> recipients;  ///< whom the round's texts go to, in order
    std::function<Record()> result_message;                ///< the text of the round that just ended
    /// Observes a step's cars (by slot) and answers the sound cues relayed with the full
    /// snapshots and the race_aux records, or null when they are the ones it answered last;
    /// none: an empty list.
    std::function<const Record*(const std::vector<const RigidBody3D*>& cars)> observe_cues;
    /// Copies of the result; none: it goes once (a guest that lost it asks again).
    std::optional<ResultResend> resend;

    // --- the match ---
    /// The match's round (null once it is gone); every seat source is dropped.
    void attach(KingRound* round);
    KingRound* round() const { return round_; }
    /// Slot `slot` drives from `pid`'s inputs, or (empty pid) from the round's own driver.
    void seat(int slot, const std::string& pid, std::function<bool()> live, std::optional<SlotInput> when_away = SlotInput{});

    // --- a round ---
    /// A new round: tick 0, cadences from zero, no input held, no result.
    void begin(std::int64_t epoch);
    void go();
    void catch_up(const std::string& pid, bool paused);
    /// Holds `packet` of `pid`'s seat unless it is no newer than the one held.
    bool take_input(const std::string& pid, const InputPacket& packet);
    void forget_input(const std::string& pid);
    void forget_inputs();
    bool holds_input(const std::string& pid) const;
    /// What `pid`'s seat drives with this step; nothing when no seat is `pid`'s.
    std::optional<SlotInput> seat_input(const std::string& pid) const;
    /// One fixed step of the round: its tick, then (when `observe`) the step's sound cues.
    void step(bool observe = true);
    /// Once per frame while the round races: snapshots and race_aux at their cadences.
    void send_realtime(double delta);
    /// Once per frame: a copy of the held result when the resend says one is due.
    void resend_result(double delta);
    /// The round ended: its result is held and sent; false when this round's is held already.
    bool finish();

    std::int64_t epoch() const { return epoch_; }
    std::int64_t tick() const { return tick_; }
    const Record& cues() const { return cues_; }
    /// The round's result once it ended; null before.
    const Record& result() const { return result_; }
    void broadcast(const Record& message, bool reliable = true);
    void broadcast(const std::vector<std::string>& to, const Record& message, bool reliable);

private:
    double now() const { return clock ? clock() : 0.0; }
    Record full_snapshot() const;

    KingRound* round_ = nullptr;
    std::map<std::string, KingSeatInput*> seats_;  // by pid; owned by the round
    std::int64_t epoch_ = 0;
    std::int64_t tick_ = 0;
    double snapshot_clock_ = 0.0;
    double auxiliary_clock_ = 0.0;
    Record cues_ = Record::array();
    std::vector<const RigidBody3D*> cue_cars_;  // reused at each step
    Record aux_sent_ = Record::object();       // what the round's race_aux records carried
    Record packed_sent_;                       // the last packed snapshot, refilled for the next
    // The cues a race_aux carries when it carries changes: those newer than the newest one heard
    // two records ago, so each goes in two records (one may be lost) and not in every record
    // while it stays in the ring.
    Record recent_cues();
    std::int64_t cue_floor_ = -1, cue_newest_ = -1;
    Record result_;
};

}  // namespace velkstra::game
