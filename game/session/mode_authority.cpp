/*
 * Runs a round from the host's side through two entry points: receive, called for arriving
 * packets, and frame, called by the owner. receive records who has loaded and the latest input of
 * a seat, which seat_command hands to the match through seat_source. frame starts the race once
 * all_loaded holds, then cuts time into send ticks. The racing flag and the null or set result
 * decide whether a tick may carry a snapshot or a repeat of the result stored by finish.
 */
#include "game/session/mode_authority.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace velkstra::game {

ModeAuthority::ModeAuthority(MatchTransport& link, ModeRound described, int seat)
    : transport(link), round(std::move(described)), local_seat(seat) {
    for (const std::string& pid : round.seat_ids())
        if (!pid.empty()) own_book_.join(pid, 0.0);
    transport.on_received = [this](const std::string& sender, const Record& packet) { receive(sender, packet); };
}

ModeAuthority::~ModeAuthority() { transport.on_received = nullptr; }

std::unique_ptr<InputSource> ModeAuthority::seat_source(int seat) {
    // The source reads through this authority and must not outlive it; the step number is ignored,
    // so freshness depends on the clock alone.
    return std::make_unique<ScriptedInput>([this, seat](std::uint64_t) { return seat_command(seat); });
}

bool ModeAuthority::person(int seat) const {
    return seat >= 0 && seat < round.humans && static_cast<std::size_t>(seat) < round.members.size() &&
           !round.members[static_cast<std::size_t>(seat)].value("bot", false);
}

std::optional<SlotInput> ModeAuthority::seat_command(int seat) const {
    if (seat < 0 || seat >= round.humans || static_cast<std::size_t>(seat) >= round.members.size()) return SlotInput{};
    const std::string pid = round.members[static_cast<std::size_t>(seat)].value("pid", "");
    const bool present = person(seat) && is_connected(pid);
    // An empty optional, unlike idle pedals, is what hands the car to a bot, so this comes before
    // the idle fallbacks below.
    if (!present && rules.absent_to_bot) return std::nullopt;
    const auto it = held_.find(pid);
    if (!present || it == held_.end()) return SlotInput{};
    return it->second.fresh(now()).value_or(SlotInput{});
}

void ModeAuthority::receive(const std::string& sender, const Record& packet) {
    if (!round.frames(packet)) return;
    const int seat = round.seat_of(sender);
    if (seat < 0 || seat == local_seat || !person(seat) || !is_connected(sender)) return;
    const std::string type = packet["type"].get<std::string>();
    if (type == "loaded") {
        presence().set_loaded(sender, true);
        if (racing) {
            // A late or returning guest catches up at once.
            transport.send_to(sender, round.envelope("go"), true);
            transport.send_to(sender, snapshot(), true);
            // Sent last, because a ModeMirror that holds a result ignores a later go or snapshot.
            // With resending on, the next repeat brings it instead.
            if (!result.is_null() && rules.resend_seconds <= 0.0) transport.send_to(sender, result, true);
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

bool ModeAuthority::all_loaded() const {
    for (int seat = 0; seat < round.humans; ++seat) {
        if (seat == local_seat || !person(seat)) continue;
        const std::string pid = round.members[static_cast<std::size_t>(seat)].value("pid", "");
        // With nobody left to wait for, the loop falls through to true and the race can start on
        // the first frame.
        if (!rules.awaits_absent && !is_connected(pid)) continue;
        if (!presence().loaded(pid)) return false;
    }
    return true;
}

void ModeAuthority::go() {
    if (racing) return;
    racing = true;
    start_racing();
    broadcast(round.envelope("go"), true);
    if (on_go) on_go();
}

bool ModeAuthority::snapshot_due() {
    std::vector<std::string> to;
    for (const std::string& pid : round.seat_ids())
        if (is_connected(pid)) to.push_back(pid);
    double spacing = transport.snapshot_interval(to);
    // A NaN would slip through clamp, since its comparisons are false for it.
    if (!std::isfinite(spacing)) spacing = SEND_SECONDS;
    // The inner max keeps the upper bound from falling below the lower one, which clamp requires.
    spacing = std::clamp(spacing, SEND_SECONDS, std::max(SEND_SECONDS, rules.max_spacing));
    if (spacing <= SEND_SECONDS + 1e-9) return true;
    // With a spacing of 0.05 and frames of 1/30 s, the clock reads 0.033 (held), 0.067 (sent,
    // 0.017 left), then 0.05 (sent, 0 left): two ticks in three carry a snapshot. The 1e-9 margin
    // lets the third pass despite rounding.
    if (spacing_clock_ < spacing - 1e-9) return false;
    // The remainder modulo the spacing, kept clear of rounding just below a whole spacing.
    spacing_clock_ -= spacing * std::floor((spacing_clock_ + 1e-9) / spacing);
    spacing_clock_ = std::max(0.0, spacing_clock_);
    return true;
}

void ModeAuthority::frame(double delta) {
    if (!racing && all_loaded()) go();
    send_clock += delta;
    spacing_clock_ += delta;
    if (resend_) resend_->advance(delta);
    while (send_clock >= SEND_SECONDS) {
        // Subtracting keeps the leftover time: from an empty clock, a frame of 0.08 s runs two
        // ticks and leaves about 0.013.
        send_clock -= SEND_SECONDS;
        // Counts ticks, not packets, so serials skip when the spacing holds snapshots back.
        ++snapshot_serial;
        if (racing && result.is_null()) {
            if (snapshot_due()) broadcast(snapshot(), false);
        } else if (!result.is_null() && resend_ && resend_->due(now())) {
            broadcast(result, true);
        }
        if (on_tick) on_tick();
    }
    transport.flush_realtime();
}

Record ModeAuthority::snapshot() const {
    if (snapshot_form) return snapshot_form();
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
    if (!to.empty()) transport.send_many(to, packet, reliable);
}

void ModeAuthority::finish() {
    if (!result.is_null()) return;
    Record packet;
    if (result_form) {
        packet = result_form();
        // result stays null here, so ticks go on sending snapshots while racing, and finish can be
        // called again.
        if (packet.is_null()) return;
    } else {
        packet = round.envelope("result");
        add_to_result(packet);
        packet["history"] = history ? history() : Record::array();
    }
    result = packet;
    if (rules.resend_seconds > 0.0) {
        resend_.emplace(rules.resend_seconds);
        resend_->start(now());
    }
    broadcast(packet, true);
    transport.flush_realtime();
    if (on_result) on_result(result);
}

}  // namespace velkstra::game
