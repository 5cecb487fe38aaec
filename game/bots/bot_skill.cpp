/*
 * Turns a difficulty and the state of a car into the speeds and delays a bot acts on. Table
 * lookups go through `level`, so a difficulty outside 0 to 2 reads the nearest row. Both cruise
 * speeds are capped by `speed_limit`, which a running boost raises. `notice` keeps its state in
 * the caller's clock, so each thing to be noticed needs its own.
 */
#include "game/bots/bot_skill.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/math/mathf.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/bots/bot_drive.hpp"
#include "game/vehicles/game_scene.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game::bot_skill {

namespace {
std::size_t at(int difficulty) { return static_cast<std::size_t>(level(difficulty)); }
}  // namespace

int level(int value) { return std::clamp(value, 0, 2); }

int scene_level(const GameScene& scene) { return level(scene.difficulty()); }

double arena_think_seconds(int slot, int difficulty) {
    // Slots 0, 1 and 2 add 0, 0.0125 and 0.025 s, so bots need not all think at the same moment.
    // `posmod` keeps a negative slot in range: -1 counts as 2.
    return REACTION_SECONDS[at(difficulty)] + static_cast<double>(math::posmod(static_cast<long long>(slot), 3LL)) * 0.0125;
}

double speed_limit(const RigidBody3D& body, const BotDrive* drive) {
    const double top = vehicle_metas::real(body.meta(), vehicle_metas::TOP_SPEED, DEFAULT_TOP_SPEED);
    double multiplier = 1.0;
    if (drive) {
        if (drive->has_round_boost() && drive->round_boost_remaining() > 0.0) multiplier = ROUND_BOOST_MULTIPLIER;
        // Boosts do not multiply: the stronger one counts.
        if (drive->has_slipstream() && drive->slipstream_boost() > 0.0) multiplier = std::max(multiplier, SLIPSTREAM_MULTIPLIER);
    }
    return top * multiplier;
}

double cruise_speed(const RigidBody3D& body, const BotDrive* drive, double bend, int difficulty) {
    constexpr std::array<double, 3> full_bend = {0.72, 0.85, 0.95};
    const double limit = speed_limit(body, drive);
    const double curve = math::clamp(std::abs(bend) / full_bend[at(difficulty)], 0.0, 1.0);
    // At level 0 a bend of 0.36 is half of 0.72, so a limit of 25 gives 16.75. A car limited to 15
    // starts from 19.5 and is held at 15 until the bend is sharp enough to matter.
    return std::min(limit, math::lerp(std::max(19.5, limit), 8.5, curve));
}

double docks_cruise_speed(const RigidBody3D& body, const BotDrive* drive, double bend, int difficulty,
                          double lookahead) {
    constexpr std::array<double, 3> budget = {9.0, 11.0, 13.0};
    // Speed squared times curvature stays within the budget: a bend of 0.5 over 10 m is 0.05, and
    // at level 1 the root of 11 / 0.05 is about 14.8. The floor of 0.001 avoids dividing by zero
    // on a straight, where the speed limit usually decides.
    const double curvature = std::max(0.001, std::abs(bend) / std::max(1.0, lookahead));
    return std::min(speed_limit(body, drive), std::sqrt(budget[at(difficulty)] / curvature));
}

bool notice(NoticeClock& clock, bool available, double now, int difficulty) {
    if (!available) {
        // A single call without the chance forgets the start, so the reaction time must pass again
        // in full.
        clock.since.reset();
        return false;
    }
    // A time kept from before the round clock restarted counts as now.
    if (!clock.since || *clock.since > now) clock.since = now;
    return now - *clock.since + 0.00001 >= REACTION_SECONDS[at(difficulty)];
}

}  // namespace velkstra::game::bot_skill
