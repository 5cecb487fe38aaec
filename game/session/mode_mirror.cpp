/*
 * Feeds a guest's match from the host's packets and sends the local pilot's controls back. receive
 * accepts the go and the result once each, and restores snapshots in rising serial order until the
 * result arrives. step is called separately and consults the same racing flag and result to decide
 * whether the pilot's source is read at all.
 */
#include "game/session/mode_mirror.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace velkstra::game {

ModeMirror::ModeMirror(MatchTransport& link, ModeRound described, std::unique_ptr<InputSource> local)
    : transport(link), round(std::move(described)), local_(std::move(local)) {
    transport.on_received = [this](const std::string& sender, const Record& packet) { receive(sender, packet); };
}

ModeMirror::~ModeMirror() {
    // After release_intake the hook may belong to another session, which this must not unhook.
    if (owns_intake_) transport.on_received = nullptr;
}

void ModeMirror::release_intake() {
    if (!owns_intake_) return;
    owns_intake_ = false;
    transport.on_received = nullptr;
}

void ModeMirror::loaded() { transport.send_to(MatchTransport::SERVER, round.envelope("loaded"), true); }

void ModeMirror::leave() { transport.send_to(MatchTransport::SERVER, round.envelope("leave"), true); }

bool ModeMirror::accepts_result(const Record& packet) const {
    if (!packet.contains("facts") || !packet["facts"].is_array() || packet["facts"].size() != round.members.size()) return false;
    for (const auto& fact : packet["facts"])
        if (!fact.is_object()) return false;
    return packet.contains("snapshot") && packet["snapshot"].is_object();
}

void ModeMirror::receive(const std::string& sender, const Record& packet) {
    if (sender != MatchTransport::SERVER || !round.frames(packet)) return;
    const std::string type = packet["type"].get<std::string>();
    if (type == "go") {
        // The host sends go again to a guest that repeats its loaded during the race, so a second
        // one must not restart the match.
        if (!result.is_null() || racing) return;
        racing = true;
        start_racing();
        if (on_go) on_go();
    } else if (type == "snapshot") {
        if (!result.is_null()) return;
        std::int64_t serial = 0;
        if (server_form) {
            // The server's seq compares as it came and is kept cut toward zero; the mode's
            // codec may ask more of it.
            const std::optional<double> seq = records::as_number(packet.value("seq", Record()));
            // The bounds are checked before the cast below, which is undefined for a double
            // outside the integer's range.
            if (!seq || !std::isfinite(*seq) || *seq < 0.0 || *seq > 1e12 || *seq <= static_cast<double>(snapshot_serial)) return;
            if (!restore(packet)) return;
            serial = static_cast<std::int64_t>(*seq);
        } else {
            if (!packet.contains("state") || !packet.contains("serial") || !mode_packets::whole_serial(packet["serial"])) return;
            serial = static_cast<std::int64_t>(packet["serial"].get<double>());
            // The order matters: an old serial never reaches restore, and a refused state leaves
            // snapshot_serial alone. With 12 held, 14 is taken and a late 13 is then dropped.
            if (serial <= snapshot_serial || !restore(packet["state"])) return;
        }
        snapshot_serial = serial;
        ++accepted_snapshots;
    } else if (type == "result") {
        if (!result.is_null() || !accepts_result(packet)) return;
        result = packet;
        apply_result(packet);
        if (on_result) on_result(result);
    } else if (type == "closed") {
        if (on_closed) on_closed();
    }
}

void ModeMirror::step(double delta) {
    ++steps_;
    const bool idle = !racing || !result.is_null() || !local_ || (holds_input && holds_input());
    // While idle the source is not read, yet steps_ still counts and idle controls still pass
    // through the cadence, so the host hears of released pedals.
    const SlotInput input = idle ? SlotInput{} : local_->read(steps_).value_or(SlotInput{});
    if (!cadence_.sample(input, delta)) return;
    transport.send_to(MatchTransport::SERVER, InputPacket{++input_seq_, input}.framed(round.envelope("input")), false);
    if (cadence_.changed) transport.flush_realtime();
}

void ModeMirror::frame(double delta) {
    transport.flush_realtime();
    follow(delta);
}

}  // namespace velkstra::game
