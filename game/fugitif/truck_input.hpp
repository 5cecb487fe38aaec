// A truck's input source answered by a function of the truck's own command (an autopilot, a
// script, a second keyboard): the drive only, no defence asked.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "game/fugitif/truck_rig.hpp"
#include "game/match/slot_input.hpp"

namespace velkstra::game {

class TruckDriver : public InputSource {
public:
    explicit TruckDriver(std::function<RigCommand()> drive) : drive_(std::move(drive)) {}
    std::optional<SlotInput> read(std::uint64_t) override {
        if (!drive_) return std::nullopt;
        const RigCommand c = drive_();
        SlotInput input;
        input.drive.gas = c.gas;
        input.drive.brake = c.brake;
        input.drive.steer = c.steer;
        return input;
    }

private:
    std::function<RigCommand()> drive_;
};

}  // namespace velkstra::game
