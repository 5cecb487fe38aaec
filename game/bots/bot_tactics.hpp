// How a bot follows another car to charge its slipstream and pulls out to pass once charged, and
// when it asks for its round boost. Each bot keeps its clocks and its last pass verdict in its own
// TacticsClocks.
#pragma once

#include <string_view>

#include "engine/math/vector3.hpp"
#include "game/bots/bot_skill.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class BotDrive;
class GameScene;

namespace bot_tactics {

inline constexpr double CHARGE_SECONDS = 1.0;

// One bot's tactical memory: how long it has seen a leader to follow and a chance to boost, when
// it next tests the pass corridor and the boost corridor (round clock; -1 not yet), and whether
// the pass was clear at the last test.
struct TacticsClocks {
    bot_skill::NoticeClock draft;
    bot_skill::NoticeClock boost;
    double pass_check = -1.0;
    bool pass_clear = false;
    double boost_check = -1.0;
};

// The aim that keeps the bot in a leader's wake, or pulls it out on `side` (-1 left, +1 right)
// once charged and the pass is clear; `target` unchanged when there is nothing to follow.
Vector3 draft_target(RigidBody3D& body, TacticsClocks& clocks, const BotDrive& drive, const GameScene& scene,
                     const Vector3& target, int level, int side);
// True when the bot asks for its round boost: the situation allows it and has lasted the
// reaction time, and a corridor ahead is clear. The request goes to the car with its controls.
bool try_boost(RigidBody3D& body, TacticsClocks& clocks, const BotDrive& drive, const GameScene& scene,
               std::string_view state, bool gas, bool brake, double steer, int level);

}  // namespace bot_tactics
}  // namespace velkstra::game
