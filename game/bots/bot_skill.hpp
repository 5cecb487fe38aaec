// The tables that make a computer driver easy, normal or expert (levels 0, 1, 2), shared by the
// King bots, the Coliseum bots and the Fugitif pursuers, with the speed and reaction functions
// built on them. Stateless: `notice` keeps its clock in the bot's own NoticeClock.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace velkstra {
class RigidBody3D;
}

namespace velkstra::game {

class BotDrive;
class GameScene;

namespace bot_skill {

inline constexpr std::array<double, 3> THINK_SECONDS = {0.035, 0.035, 0.016};
inline constexpr std::array<double, 3> REACTION_SECONDS = {0.5, 0.3, 0.15};
inline constexpr std::array<double, 3> STUCK_SECONDS = {0.78, 0.56, 0.4};
inline constexpr std::array<double, 3> QUEUE_SECONDS = {0.72, 0.54, 0.4};
inline constexpr std::array<double, 3> HOLD_THREAT_SECONDS = {2.2, 2.0, 1.8};
inline constexpr std::array<double, 3> HEADING_NOISE = {0.012, 0.003, 0.0};
inline constexpr std::array<double, 3> STEERING_GAIN = {2.15, 2.3, 2.4};
inline constexpr std::array<double, 3> APPROACH_LEAD = {0.25, 0.5, 0.8};
inline constexpr std::array<double, 3> SHORTCUT_RANGE = {28.0, 42.0, 60.0};
inline constexpr std::array<double, 3> SHORTCUT_GAIN = {0.12, 0.06, 0.02};

inline constexpr double DEFAULT_TOP_SPEED = 14.5;
inline constexpr double ROUND_BOOST_MULTIPLIER = 1.55;
inline constexpr double SLIPSTREAM_MULTIPLIER = 1.12;

// A level from any whole number: clamped to 0..2.
int level(int value);
// The level of the scene's difficulty.
int scene_level(const GameScene& scene);
// The Coliseum bot's decision interval for a slot.
double arena_think_seconds(int slot, int difficulty = 1);
// The car's top speed (metadata `top_speed`, 14.5 by default) times the running boost's multiplier.
double speed_limit(const RigidBody3D& body, const BotDrive* drive = nullptr);
// Wanted speed for a heading change `bend` (radians) over the look-ahead.
double cruise_speed(const RigidBody3D& body, const BotDrive* drive, double bend, int difficulty);
// The docks' corner speed: a lateral budget over the bend's curvature.
double docks_cruise_speed(const RigidBody3D& body, const BotDrive* drive, double bend, int difficulty,
                          double lookahead);
// Since when a bot has seen one situation (a leader to follow, a chance to boost); empty while it
// sees nothing. One per situation and bot.
struct NoticeClock {
    std::optional<double> since;
};
// Reaction delay: true once `available` has held for REACTION_SECONDS[level] on `clock`. A call
// with `available` false forgets the situation.
bool notice(NoticeClock& clock, bool available, double now, int difficulty);

}  // namespace bot_skill
}  // namespace velkstra::game
