/*
 * Applies a host's round to a guest's KingRound through a replica: follow or begin sets the epoch,
 * take files the records carrying that epoch, and frame draws what the replica holds. In the other
 * direction, input turns pilot samples into numbered packets. go and frame share two flags, so the
 * first frame drawn after the go is reported once.
 */
#include "game/session/king_mirror.hpp"

#include "game/round/king_round.hpp"

namespace velkstra::game {

void KingMirror::follow(std::int64_t epoch) {
    replica_.clear();
    epoch_ = epoch;
    input_seq_ = 0;
    cadence_.reset();
    go_seen_ = shown_ = false;
}

void KingMirror::begin(std::int64_t epoch, KingRound& round, const Record& options, const Record& match,
                       const std::function<void()>& start) {
    follow(epoch);
    KingGuestReplica::prepare_mirror(round, static_cast<std::uint64_t>(options.value("seed", std::int64_t{1})));
    if (start) start();
    KingGuestReplica::finish_mirror(round, match);
}

Record KingMirror::loaded() const { return Record{{"type", "loaded"}, {"epoch", epoch_}}; }

bool KingMirror::take(const Record& message, double stamp) {
    if (message.value("epoch", std::int64_t{-1}) != epoch_) return false;
    const std::string type = message.value("type", "");
    if (type == "snapshot") return replica_.receive(message, stamp);
    if (type == "race_aux") return replica_.receive_aux(message);
    return false;
}

bool KingMirror::frame(KingRound& round, double delta, double stamp, bool paused, bool reconnecting) {
    replica_.render(round, delta, stamp, paused, reconnecting);
    // shown_ stays false while a condition fails, so a reconnection postpones the single true
    // return rather than losing it.
    if (shown_ || !go_seen_ || reconnecting || replica_.rendered_count == 0) return false;
    shown_ = true;
    return true;
}

bool KingMirror::take_result(KingRound& round, const Record& message, double stamp) {
    if (!replica_.restore_result(round, message, stamp)) return false;
    cadence_.reset();
    return true;
}

Record KingMirror::input(const SlotInput& input, double delta) {
    if (!cadence_.sample(input, delta)) return Record();
    // The number advances only when a packet is built, so samples the cadence holds back leave no
    // gaps.
    ++input_seq_;
    return InputPacket{input_seq_, input}.framed(Record{{"type", "input"}, {"epoch", epoch_}});
}

bool KingMirror::heartbeat(double delta, bool may_beat) {
    heartbeat_clock_ += delta;
    if (heartbeat_clock_ < HEARTBEAT_SECONDS || !may_beat) return false;
    // Zeroed rather than reduced by one interval, so a long hold ends in one beat, not a burst.
    heartbeat_clock_ = 0.0;
    return true;
}

}  // namespace velkstra::game
