#include "game/session/mode_authority.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace velkstra::game {

ModeAuthority::ModeAuthority(MatchTransport& link, ModeRound described, int seat)
    : transport(link), round(std::move(described)), local_seat(seat) {
    loaded[transport.local_id()] = true;
    transport.on_received = [this](const std::string& sender, const Record& packet) { receive(sender, packet); };
}

ModeAuthority::~ModeAuthority() { transport.on_received = nullptr; }

std::unique_ptr<InputSource> ModeAuthority::seat_source(int seat) {
    return std::make_unique<ScriptedInput>([this, seat](std::uint64_t) { return std::optional<SlotInput>(seat_input(seat)); });
}

SlotInput ModeAuthority::seat_input(int seat) const {
    if (seat < 0 || seat >= round.humans) return SlotInput{};
    const auto it = held_.find(round.members[static_cast<std::size_t>(seat)].value("pid", ""));
    return it == held_.end() ? SlotInput{} : it->second.fresh(now()).value_or(SlotInput{});
}

void ModeAuthority::receive(const std::string& sender, const Record& packet) {
    if (!round.frames(packet)) return;
    const int seat = round.seat_of(sender);
    if (seat < 0 || seat == local_seat || !is_connected(sender)) return;
    const std::string type = packet["type"].get<std::string>();
    if (type == "loaded") {
        loaded[sender] = true;
        if (racing) {
            // A late or returning guest catches up at once.
            transport.send_to(sender, round.envelope("go"), true);
            transport.send_to(sender, snapshot(), true);
            if (!result.is_null()) transport.send_to(sender, result, true);
        }
    } else if (type == "input") {
        const std::optional<InputPacket> input = InputPacket::valid(packet);
        if (!input) return;
        // A late or repeated packet is an older state than the one held.
        if (held_[sender].take(*input, now())) ++accepted_inputs;
    } else if (type == "leave") {
        held_[sender].present = false;  // its car stands (its seq is kept); the owner decides about the seat
    }
}

void ModeAuthority::go() {
    if (racing) return;
    racing = true;
    start_racing();
    transport.send_many(round.seat_ids(), round.envelope("go"), true);
    if (on_go) on_go();
}

void ModeAuthority::frame(double delta) {
    if (!racing) {
        bool all = true;
        for (const std::string& pid : round.seat_ids())
            if (is_connected(pid) && !loaded.count(pid)) all = false;
        if (all) go();
    }
    send_clock_ += delta;
    if (send_clock_ < SEND_SECONDS) return;
    send_clock_ = std::fmod(send_clock_, SEND_SECONDS);
    ++snapshot_serial;
    if (racing && result.is_null()) broadcast(snapshot(), false);
    transport.flush_realtime();
}

Record ModeAuthority::snapshot() const {
    Record packet = round.envelope("snapshot");
    packet["serial"] = snapshot_serial;
    packet["state"] = state();
    add_to_snapshot(packet);
    return packet;
}

void ModeAuthority::broadcast(const Record& packet, bool reliable) {
    std::vector<std::string> to;
    for (const std::string& pid : round.seat_ids())
        if (is_connected(pid)) to.push_back(pid);
    transport.send_many(to, packet, reliable);
}

void ModeAuthority::finish() {
    if (!result.is_null()) return;
    Record packet = round.envelope("result");
    add_to_result(packet);
    packet["history"] = history ? history() : Record::array();
    result = packet;
    broadcast(packet, true);
    transport.flush_realtime();
    if (on_result) on_result(result);
}

}  // namespace velkstra::game
