/*
 * Keeps the seats, tick, cues and result of a round it does not own, and turns them into messages
 * for the recipients. The owner attaches a round, seats people and calls begin before go. From
 * then on step advances the tick and gathers cues, send_realtime spends frame time on snapshots
 * and race_aux records, and finish holds the result that resend_result and catch_up repeat. Inputs
 * flow the other way, through take_input into sources handed to the round.
 */
#include "game/session/king_authority.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/physics/rigid_body3d.hpp"
#include "game/round/king_round.hpp"

namespace velkstra::game {

KingAuthority::KingAuthority(MatchTransport& link, KingWire texts) : transport(link), wire(texts) {}

void KingAuthority::attach(KingRound* round) {
    round_ = round;
    // The pointers belong to the round's sources, so they are dropped here without being
    // dereferenced.
    seats_.clear();
}

void KingAuthority::seat(int slot, const std::string& pid, std::function<bool()> live, std::optional<SlotInput> when_away) {
    if (!round_) return;
    for (auto it = seats_.begin(); it != seats_.end();) {
        if (it->first == pid) it = seats_.erase(it);
        else ++it;
    }
    if (pid.empty()) {
        round_->set_input_source(slot, nullptr);
        return;
    }
    auto source = std::make_unique<KingSeatInput>();
    source->live = std::move(live);
    // The source captures this authority, which must therefore outlive any read of it.
    source->clock = [this] { return now(); };
    source->when_away = when_away;
    // The raw pointer is taken before the move below gives ownership to the round.
    seats_[pid] = source.get();
    round_->set_input_source(slot, std::move(source));
}

void KingAuthority::begin(std::int64_t epoch) {
    epoch_ = epoch;
    tick_ = 0;
    snapshot_clock_ = auxiliary_clock_ = 0.0;
    aux_sent_ = Record::object();  // a round's first race_aux carries everything
    // With the floor at -1, the first record takes cues from id 0 up.
    cue_floor_ = cue_newest_ = -1;
    forget_inputs();
    result_ = Record();
    if (resend) resend->stop();
}

// Dereferences the round unchecked, so callers test round_ first.
Record KingAuthority::full_snapshot() const { return wire.snapshot(*round_, epoch_, tick_, true, cues_); }

void KingAuthority::go() {
    broadcast(Record{{"type", "go"}, {"epoch", epoch_}, {"paused", false}});
    if (round_) broadcast(full_snapshot());
}

void KingAuthority::catch_up(const std::string& pid, bool paused) {
    transport.send_to(pid, Record{{"type", "go"}, {"epoch", epoch_}, {"paused", paused}});
    if (round_) transport.send_to(pid, full_snapshot());
    if (!result_.is_null()) transport.send_to(pid, result_);
}

bool KingAuthority::take_input(const std::string& pid, const InputPacket& packet) {
    const auto it = seats_.find(pid);
    // Stamped with the same clock the seat source later uses to judge freshness.
    return it != seats_.end() && it->second->take(packet, now());
}

void KingAuthority::forget_input(const std::string& pid) {
    const auto it = seats_.find(pid);
    if (it != seats_.end()) it->second->clear();
}

void KingAuthority::forget_inputs() {
    for (auto& [pid, source] : seats_) source->clear();
}

bool KingAuthority::holds_input(const std::string& pid) const {
    const auto it = seats_.find(pid);
    return it != seats_.end() && it->second->holds();
}

std::optional<SlotInput> KingAuthority::seat_input(const std::string& pid) const {
    const auto it = seats_.find(pid);
    if (it == seats_.end()) return std::nullopt;
    return it->second->read(static_cast<std::uint64_t>(tick_));
}

void KingAuthority::step(bool observe) {
    // The tick counts even when cues are not observed or no round is attached.
    ++tick_;
    if (!observe || !observe_cues || !round_) return;
    // After the round's step: the impacts of the step just taken.
    cue_cars_.assign(round_->competitors().begin(), round_->competitors().end());
    const Record* answer = observe_cues(cue_cars_);
    // Copied only when the ring changed: most steps hear nothing, and say so.
    if (!answer) return;
    const Record& cues = *answer;
    // An answer that is not an array empties the held list.
    if (!cues.is_array()) {
        if (!cues_.empty()) cues_ = Record::array();
    } else if (cues != cues_) {
        cues_ = cues;
    }
}

void KingAuthority::send_realtime(double delta) {
    if (!round_) return;
    snapshot_clock_ += delta;
    auxiliary_clock_ += delta;
    // The recipients once a frame, for the spacing and for what this frame sends.
    const std::vector<std::string> to = recipients ? recipients() : std::vector<std::string>{};
    const double interval = transport.snapshot_interval(to);
    if (snapshot_clock_ >= interval) {
        // Keeps the remainder so the cadence does not drift, and sends one snapshot however many
        // intervals a long frame covered.
        snapshot_clock_ = std::fmod(snapshot_clock_, interval);
        if (wire.pack && wire.packed_snapshot) {
            wire.packed_snapshot(*round_, epoch_, tick_, packed_sent_);
            broadcast(to, packed_sent_, false);
        } else {
            const Record snapshot = wire.snapshot(*round_, epoch_, tick_, false, Record());
            broadcast(to, wire.pack ? wire.pack(snapshot) : snapshot, false);
        }
    }
    if (auxiliary_clock_ >= AUXILIARY_SECONDS) {
        auxiliary_clock_ = std::fmod(auxiliary_clock_, AUXILIARY_SECONDS);
        // Sent as changes, the record carries the recent cues rather than the ring of 32: a
        // guest plays each cue once by its id, and the whole ring went out at every new bump.
        Record aux = wire.auxiliary(*round_, epoch_, tick_, wire.change ? recent_cues() : cues_);
        if (wire.change) broadcast(to, wire.change(std::move(aux), aux_sent_), false);
        else broadcast(to, aux, false);
    }
}

// Example: the ring's newest id is 5, then 7, then stays 7. The first record carries ids up to 5
// and leaves the floor at -1; the second carries ids up to 7 and raises it to 5; the third carries
// 6 and 7; the fourth carries none.
Record KingAuthority::recent_cues() {
    Record out = Record::array();
    std::int64_t newest = cue_newest_;
    for (const Record& cue : cues_) {
        const auto id = cue.is_object() && cue.contains("id") ? records::as_integer(cue["id"]) : std::nullopt;
        if (!id) continue;
        if (*id > cue_floor_) out.push_back(cue);
        newest = std::max(newest, *id);
    }
    // The floor takes the previous newest id before that is replaced; swapping these two lines
    // would send each cue only once.
    cue_floor_ = cue_newest_;
    cue_newest_ = newest;
    return out;
}

void KingAuthority::resend_result(double delta) {
    if (!resend || result_.is_null()) return;
    resend->advance(delta);
    if (resend->due(now())) broadcast(result_);
}

bool KingAuthority::finish() {
    if (!result_.is_null()) return false;
    // Without a result_message an empty object is held, which is not null, so a second finish
    // still returns false.
    result_ = result_message ? result_message() : Record::object();
    if (resend) resend->start(now());
    broadcast(result_);
    return true;
}

void KingAuthority::broadcast(const Record& message, bool reliable) {
    broadcast(recipients ? recipients() : std::vector<std::string>{}, message, reliable);
}

void KingAuthority::broadcast(const std::vector<std::string>& to, const Record& message, bool reliable) {
    if (!to.empty()) transport.send_many(to, message, reliable);
}

}  // namespace velkstra::game
