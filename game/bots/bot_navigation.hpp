// Whether a bot leaves its route target for a direct line to a goal: the line must be short
// enough for the level, cheaper over the ground's surfaces than going round by the route target,
// and a clear, drivable corridor by ray tests. The verdict must have stood for the level's
// reaction time, and lapses once the bot or the goal moves away from where it was made.
#pragma once

#include "engine/math/vector3.hpp"

namespace velkstra::game {

class GameScene;

namespace bot_navigation {

// Distance weighted by the surfaces at 0.2, 0.5 and 0.8 of the way; plain distance off a route.
double travel_cost(const GameScene& scene, const Vector3& from, const Vector3& to);
// The direct line saves the level's share of the cost of going by `fallback`.
bool worthwhile(const GameScene& scene, const Vector3& from, const Vector3& goal, const Vector3& fallback,
                int level);
// A car's width of drivable ground with nothing in the way from `from` to `to` (1 to 60 m).
bool corridor(const GameScene& scene, const Vector3& from, const Vector3& to);

}  // namespace bot_navigation

// One bot's shortcut decision, evaluated at most every 0.25 s.
class BotNavigation {
public:
    double next_check = -1.0;
    Vector3 checked_from;
    Vector3 checked_goal;
    bool clear = false;
    double clear_since = -1.0;

    // `goal` when a standing shortcut verdict allows it, else `fallback`.
    Vector3 choose(const GameScene& scene, const Vector3& from, const Vector3& goal, const Vector3& fallback,
                   int level);
};

}  // namespace velkstra::game
