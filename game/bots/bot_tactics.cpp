/*
 * Bends a driver's aim towards a leader's wake or out to pass, and judges when a round boost is
 * worth asking for. Both functions run state and geometry tests first, then the reaction delay of
 * bot_skill::notice, and the corridor query last, spaced about a quarter second apart. The
 * caller's TacticsClocks carries all memory between calls, so one instance must stay with one bot.
 * Neither function touches the controls: one returns a point, the other a yes or no.
 */
#include "game/bots/bot_tactics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/physics/rigid_body3d.hpp"
#include "game/bots/bot_drive.hpp"
#include "game/bots/bot_navigation.hpp"
#include "game/bots/bot_skill.hpp"
#include "game/bots/king_bot_scene.hpp"
#include "game/vehicles/game_scene.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game::bot_tactics {

namespace {

constexpr std::array<double, 3> DRAFT_LATERAL = {0.8, 2.5, 3.5};
constexpr std::array<double, 3> BOOST_TRAILER_DISTANCE = {40.0, 34.0, 30.0};
constexpr std::array<double, 3> BOOST_CHARGE_LIMIT = {2.0, 0.95, 0.7};  // level 0 never waits for the wake
constexpr double PASS_OFFSET = 3.6;
constexpr double AIM_AHEAD = 18.0;

}  // namespace

Vector3 draft_target(RigidBody3D& body, TacticsClocks& clocks, const BotDrive& drive, const GameScene& scene,
                     const Vector3& target, int level, int side) {
    const auto l = static_cast<std::size_t>(bot_skill::level(level));
    if (!drive.has_slipstream() || drive.slipstream_cooldown() > 0.0 || scene.slipstream_enabled() != true)
        return target;
    const Transform3D pose = body.global_transform();
    const Vector3 position = pose.origin;
    const Vector3 forward = -pose.basis.column(2);
    const Vector3 right = pose.basis.column(0);
    // 0.94 is about the cosine of 20 degrees: an aim further off the nose means a turn, which
    // drafting would cut short.
    if (forward.dot((target - position).normalized()) < 0.94f) return target;

    RigidBody3D* leader = nullptr;
    float nearest = std::numeric_limits<float>::max();
    for (RigidBody3D* rival : scene.competitors()) {
        if (!rival || rival == &body || !drive.slipstream_follows(body, *rival)) continue;
        const SlipstreamGeometry gap = drive.slipstream_geometry(body, *rival);
        if (gap.gap < 5.5 || gap.gap > 12.0 || gap.lateral >= DRAFT_LATERAL[l]) continue;
        const float distance = rival->global_position().distance_to(position);
        if (distance < nearest) {
            nearest = distance;
            leader = rival;
        }
    }
    const double now = scene.elapsed();
    // Called even without a leader, because that call resets the clock; it then returns false,
    // which also guards the leader dereference below.
    if (!bot_skill::notice(clocks.draft, leader != nullptr, now, level)) return target;

    double lateral = (leader->global_position() - position).dot(right);
    if (drive.slipstream_charge() + 0.0001 >= CHARGE_SECONDS) {
        const double check = clocks.pass_check;
        // The next test is set 0.25 ahead, so a check more than 0.3 ahead means the round clock
        // restarted. With check at 80.25 and now at 0, the test runs at once instead of waiting 80
        // seconds. Between tests the last verdict holds.
        if (now >= check || now < check - 0.3) {
            clocks.pass_check = now + 0.25;
            const Vector3 aim = position + forward * static_cast<float>(AIM_AHEAD) +
                                right * static_cast<float>(lateral + side * PASS_OFFSET);
            clocks.pass_clear = bot_navigation::corridor(scene, position, aim);
        }
        if (clocks.pass_clear) lateral += side * PASS_OFFSET;
    }
    // The sideways aim is capped: a leader 2.0 to the right passed on the right gives 2.0 + 3.6 =
    // 5.6, cut to 4.5.
    return position + forward * static_cast<float>(AIM_AHEAD) + right * static_cast<float>(std::clamp(lateral, -4.5, 4.5));
}

bool try_boost(RigidBody3D& body, TacticsClocks& clocks, const BotDrive& drive, const GameScene& scene,
               std::string_view state, bool gas, bool brake, double steer, int level) {
    const auto l = static_cast<std::size_t>(bot_skill::level(level));
    const Transform3D pose = body.global_transform();
    const double speed = body.linear_velocity().length();
    bool available = drive.has_round_boost() && !drive.round_boost_used() && state == "chase" && gas && !brake &&
                     std::abs(steer) <= 0.25 && drive.road_contact() && pose.basis.column(1).y >= 0.85f &&
                     speed >= 8.0 &&
                     pose.origin.distance_to(bot_trailer_transform(scene).origin) >= BOOST_TRAILER_DISTANCE[l];
    // Above level 0 the boost is kept back while a slipstream boost runs or is nearly charged: an
    // expert at charge 0.8 waits, since 0.8 is past 0.7.
    if (available && l > 0)
        available = !(drive.has_slipstream() && drive.slipstream_boost() > 0.0) &&
                    drive.slipstream_charge() < BOOST_CHARGE_LIMIT[l];
    const double now = scene.elapsed();
    if (!bot_skill::notice(clocks.boost, available, now, level)) return false;

    const double check = clocks.boost_check;
    if (now < check && now >= check - 0.3) return false;
    clocks.boost_check = now + 0.25;

    // The corridor grows with the boosted speed (1.55 equals ROUND_BOOST_MULTIPLIER) plus a
    // margin: 20 m/s needs 39.1 m, and below about 11 m/s the 24 m floor applies.
    const double reach = std::max(24.0, speed * 1.55 * 1.1 + 5.0);
    const Vector3 forward = -pose.basis.column(2);
    if (!bot_navigation::corridor(scene, pose.origin, pose.origin + forward * static_cast<float>(reach))) return false;
    return true;
}

}  // namespace velkstra::game::bot_tactics
