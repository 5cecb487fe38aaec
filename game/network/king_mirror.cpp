/*
 * Runs the guest's half of a round: begin rebuilds it around the replica, take filters incoming
 * records by epoch, and input numbers the local pilot's packets.
 */
#include "game/network/king_mirror.hpp"

#include "game/round/king_round.hpp"

namespace velkstra::game {

void KingMirror::begin(KingRound& round, const Record& options, const Record& match, const std::function<void()>& start) {
    replica.clear();
    restart_controls();
    // The seed has to be in place before start runs, and the host's match state is applied last,
    // on the started round.
    KingReplica::prepare_mirror(round, static_cast<std::uint64_t>(options.value("seed", std::int64_t{1})));
    if (start) start();
    KingReplica::finish_mirror(round, match);
}

bool KingMirror::take(const Record& message, std::int64_t epoch, double stamp) {
    if (message.value("epoch", std::int64_t{-1}) != epoch) return false;
    const std::string type = message.value("type", "");
    if (type == "snapshot") return replica.receive(message, stamp);
    if (type == "race_aux") return replica.receive_aux(message);
    return false;
}

Record KingMirror::input(const SlotInput& input, double delta, std::int64_t epoch) {
    if (!cadence_.sample(input, delta)) return Record();
    // Counted only when a packet is due, so skipped steps leave no gaps and a round's first packet
    // is number 1.
    ++input_seq_;
    return InputPacket{input_seq_, input}.framed(Record{{"type", "input"}, {"epoch", epoch}});
}

void KingMirror::restart_controls() {
    input_seq_ = 0;
    cadence_.reset();
}

}  // namespace velkstra::game
