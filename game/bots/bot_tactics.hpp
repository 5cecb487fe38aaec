// How a bot follows another car to charge its slipstream and pulls out to pass once charged, and
// when it fires its round boost. Per-car test clocks live on the car body's metadata
// (`bot_pass_check`, `bot_pass_clear`, `bot_boost_check`).
#pragma once

#include <string_view>

#include "engine/math/vector3.hpp"

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class BotDrive;
class GameScene;

namespace bot_tactics {

inline constexpr double CHARGE_SECONDS = 1.0;

// The aim that keeps the bot in a leader's wake, or pulls it out on `side` (-1 left, +1 right)
// once charged and the pass is clear; `target` unchanged when there is nothing to follow.
Vector3 draft_target(RigidBody3D& body, const BotDrive& drive, const GameScene& scene, const Vector3& target,
                     int level, int side);
// Fires the round boost when the situation allows it and has lasted the reaction time, and a
// corridor ahead is clear; true when the boost fired.
bool try_boost(RigidBody3D& body, BotDrive& drive, const GameScene& scene, std::string_view state, bool gas,
               bool brake, double steer, int level);

}  // namespace bot_tactics
}  // namespace velkstra::game
