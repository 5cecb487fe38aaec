// The input source of a guest's car on the host: the guest's latest accepted controls while they
// are fresh (received at most STALE seconds ago, the guest connected, the round not paused), else
// idle pedals. Never nothing: a person's car is never taken over by its bot.
#pragma once

#include <functional>
#include <optional>

#include "game/match/slot_input.hpp"

namespace velkstra::game {

class GuestSeatInput : public InputSource {
public:
    static constexpr double STALE = 0.25;

    // Whether the seat's input may drive now (connected, not paused), and the clock.
    std::function<bool()> live;
    std::function<double()> clock;

    void receive(const SlotInput& input, double at) {
        latest_ = input;
        received_ = at;
    }
    void clear() {
        latest_.reset();
        received_ = -100.0;
    }
    bool fresh() const { return latest_ && (!live || live()) && (clock ? clock() : 0.0) - received_ <= STALE; }
    std::optional<SlotInput> read(std::uint64_t) override {
        if (fresh()) return latest_;
        return SlotInput{};
    }

private:
    std::optional<SlotInput> latest_;
    double received_ = -100.0;
};

}  // namespace velkstra::game
