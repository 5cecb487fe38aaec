// A truck's input source answered by a function of the truck's pedals and steering (the
// autopilot, a script, a second keyboard): the drive only, no defence asked.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "game/match/slot_input.hpp"

namespace velkstra::game {

class TruckDriver : public InputSource {
public:
    explicit TruckDriver(std::function<DriveInput()> drive) : drive_(std::move(drive)) {}
    std::optional<SlotInput> read(std::uint64_t) override {
        if (!drive_) return std::nullopt;
        SlotInput input;
        input.drive = drive_();
        return input;
    }

private:
    std::function<DriveInput()> drive_;
};

}  // namespace velkstra::game
