// A King bot as its slot's input source: each read is one step of the bot's decisions on its
// scene, in the SlotInput a person's controls give (pedals and steering, and the round boost as
// a request count, so a bot's boost is asked as a person's double taps ask it).
//
// Nothing when the bot does not drive this step: the countdown holds it, or its car left the
// world, which the bot's `wants_rescue` then says, for its owner to put the car back. A bot
// steers at KingBot::STEERING_SENSITIVITY, not at a pilot's setting.
//
// A read steps the bot: read it once per fixed step, with that step's length.
#pragma once

#include <cstdint>
#include <optional>

#include "game/bots/king_bot.hpp"
#include "game/match/slot_input.hpp"

namespace velkstra::game {

class BotInput : public InputSource {
public:
    // `seconds`: the length of the step the reads decide for (a round's last step may be short).
    BotInput(KingBot& bot, KingBotScene& scene, double seconds) : bot_(bot), scene_(scene), seconds_(seconds) {}

    std::optional<SlotInput> read(std::uint64_t) override {
        const std::optional<DriveInput> drive = bot_.step(scene_, seconds_);
        if (!drive) return std::nullopt;
        SlotInput input;
        input.drive = *drive;
        input.boost_serial = bot_.boost_requests();
        return input;
    }

private:
    KingBot& bot_;
    KingBotScene& scene_;
    double seconds_;
};

}  // namespace velkstra::game
