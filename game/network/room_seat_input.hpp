// The input source of a remote person's car on the host (a room guest, an online player): the
// seat's latest accepted controls while they are fresh (HeldInput's rule, and the seat live:
// connected, the round not paused), idle pedals while the seat is live but quiet, and
// `when_away` while it is not (idle pedals unless the host hands the car to its bot).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "game/match/slot_input.hpp"
#include "game/session/held_input.hpp"

namespace velkstra::game {

class GuestSeatInput : public InputSource {
public:
    // Whether the seat's input may drive now, and the clock.
    std::function<bool()> live;
    std::function<double()> clock;
    // What the car does while the seat is not live; nothing hands it to its bot.
    std::optional<SlotInput> when_away = SlotInput{};

    void receive(const SlotInput& input, double at) { held_.take(input, at); }
    // A packet no newer than the one held (the realtime channel may reorder) changes nothing.
    void receive(const InputPacket& packet, double at) { held_.take(packet, at); }
    void clear() { held_.clear(); }
    std::optional<SlotInput> read(std::uint64_t) override {
        if (live && !live()) return when_away;
        return held_.fresh(clock ? clock() : 0.0).value_or(SlotInput{});
    }

private:
    HeldInput held_;
};

}  // namespace velkstra::game
