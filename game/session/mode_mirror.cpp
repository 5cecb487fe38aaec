#include "game/session/mode_mirror.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace velkstra::game {

ModeMirror::ModeMirror(MatchTransport& link, ModeRound described, std::unique_ptr<InputSource> local)
    : transport(link), round(std::move(described)), local_(std::move(local)) {
    transport.on_received = [this](const std::string& sender, const Record& packet) { receive(sender, packet); };
}

ModeMirror::~ModeMirror() { transport.on_received = nullptr; }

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
        if (!result.is_null() || racing) return;
        racing = true;
        start_racing();
        if (on_go) on_go();
    } else if (type == "snapshot") {
        if (!result.is_null() || !packet.contains("state") || !packet.contains("serial") ||
            !mode_packets::whole_serial(packet["serial"]))
            return;
        const auto serial = static_cast<std::int64_t>(packet["serial"].get<double>());
        if (serial <= snapshot_serial) return;
        if (!restore(packet["state"])) return;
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
    const SlotInput input = racing && result.is_null() && local_ ? local_->read(steps_).value_or(SlotInput{}) : SlotInput{};
    const std::vector<double> state{input.drive.gas ? 1.0 : 0.0,
                                    input.drive.brake ? 1.0 : 0.0,
                                    std::clamp(input.drive.steer, -1.0, 1.0),
                                    static_cast<double>(input.boost_serial),
                                    static_cast<double>(input.shield_serial),
                                    static_cast<double>(input.brake_defense_serial),
                                    static_cast<double>(input.boost_defense_serial)};
    if (!cadence_.sample(state, delta)) return;
    SlotInput sent = input;
    sent.drive.steer = state[2];
    for (std::int64_t* count : {&sent.boost_serial, &sent.shield_serial, &sent.brake_defense_serial, &sent.boost_defense_serial})
        *count = std::max<std::int64_t>(0, *count);
    transport.send_to(MatchTransport::SERVER, mode_packets::input(round, ++input_seq_, sent), false);
    if (cadence_.changed) transport.flush_realtime();
}

void ModeMirror::frame(double) { transport.flush_realtime(); }

}  // namespace velkstra::game
