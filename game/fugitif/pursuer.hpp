// Pursuer: the decision layer of one computer-driven car hunting a Fugitif truck. It decides as
// the King bots do (same personalities, states, skill tables and thresholds: hold, contest,
// boarding, approach, queue, recover) but chases in its own way: far from its truck it drives to
// an intercept point behind the trailer through the course's navigation instead of along a racing
// lane, checks its line of sight to the aim against the static world, turns slowly at a large
// heading error and uses no boost or slipstream tactics.
//
// A plain object owned by the match, which reads it as its car's input source (match/bot_input)
// once per fixed step after the head start, against the deck context of the truck pursued, and
// drives the car's PursuerDrive on that input at STEERING_SENSITIVITY. Writing -1 to
// `start_elapsed` (a new target truck) makes the next step reset the strategy.
#pragma once

#include "game/bots/king_bot.hpp"

namespace velkstra::game {

class DeckContext;

class Pursuer : public KingBot {
public:
    static constexpr double CHASE_DISTANCE = 25.0;
    static constexpr double INTERCEPT_BEHIND = 6.0;  // behind the ramp's foot
    // Collision layer of the static world, the only one the line-of-sight ray looks at.
    static constexpr std::uint32_t STATIC_LAYER = 1;

    explicit Pursuer(int bot_index = 0);

protected:
    Vector3 chase_target(KingBotScene& scene, int level, double& wanted) override;
    Vector3 refine_aim(KingBotScene& scene, const Vector3& position, const Vector3& aim) override;
};

}  // namespace velkstra::game
