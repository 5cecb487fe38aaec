// The input source of a remote person's car on the host (a room guest, an online player): the
// seat's latest accepted controls while they are fresh (received at most STALE seconds ago and
// the seat live: connected, the round not paused), idle pedals while the seat is live but quiet,
// and `when_away` while it is not (idle pedals unless the host hands the car to its bot).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "game/match/slot_input.hpp"

namespace velkstra::game {

class GuestSeatInput : public InputSource {
public:
    static constexpr double STALE = 0.25;

    // Whether the seat's input may drive now, and the clock.
    std::function<bool()> live;
    std::function<double()> clock;
    // What the car does while the seat is not live; nothing hands it to its bot.
    std::optional<SlotInput> when_away = SlotInput{};

    void receive(const SlotInput& input, double at) {
        latest_ = input;
        received_ = at;
    }
    // A packet no newer than the one held (the realtime channel may reorder) changes nothing.
    void receive(const InputPacket& packet, double at) {
        if (latest_ && packet.seq <= seq_) return;
        receive(packet.input, at);
        seq_ = packet.seq;
    }
    void clear() {
        latest_.reset();
        received_ = -100.0;
    }
    std::optional<SlotInput> read(std::uint64_t) override {
        if (live && !live()) return when_away;
        if (latest_ && (clock ? clock() : 0.0) - received_ <= STALE) return latest_;
        return SlotInput{};
    }

private:
    std::optional<SlotInput> latest_;
    std::int64_t seq_ = 0;
    double received_ = -100.0;
};

}  // namespace velkstra::game
