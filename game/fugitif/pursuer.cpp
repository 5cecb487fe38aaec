/*
 * Overrides two hooks of the King bot's decisions: where to drive while chasing, and how to
 * correct that aim. The chase aims at a moving point behind the trailer, passed first through the
 * deck context's route and then through the navigation. Both hooks need the scene to be a
 * DeckContext; without one, the chase falls back to the King bot's own and the aim is left
 * unchanged.
 */
#include "game/fugitif/pursuer.hpp"

#include <algorithm>

#include "engine/math/mathf.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "game/bots/bot_skill.hpp"
#include "game/fugitif/deck_context.hpp"
#include "game/trailer/deck_geometry.hpp"
#include "game/vehicles/vehicle_body.hpp"

namespace velkstra::game {

namespace {
constexpr float SIGHT_HEIGHT = 0.6f;
}

Pursuer::Pursuer(int index) : KingBot(index) {
    style.plain_turns = true;
    style.tactics = false;
    style.chase_brake_margin = 0.7;
    style.offset_whole_approach = true;
}

Vector3 Pursuer::chase_target(KingBotScene& scene, int level, double& wanted) {
    auto* context = dynamic_cast<DeckContext*>(&scene);
    if (!context) return KingBot::chase_target(scene, level, wanted);
    const auto li = static_cast<std::size_t>(level);
    const Transform3D trailer = bot_trailer_transform(scene);
    const Vector3 position = body->global_position();
    const Vector3 behind =
        trailer.xform(Vector3(0.0f, 0.0f, static_cast<float>(deck_geometry::RAMP_END + INTERCEPT_BEHIND)));
    const Vector3 velocity = scene.support_velocity(behind);
    // Seconds to look ahead: 40 m at 20 m/s gives 2 s, unless the level's entry is smaller. The
    // floor of 8 m/s keeps a stopped car from dividing by zero.
    const double lead = std::min(bot_skill::APPROACH_LEAD[li],
                                 position.distance_to(behind) / std::max(8.0, double(body->linear_velocity().length())));
    // Half the turn made during the lead approximates the mean heading along the arc: 0.2 rad/s
    // over 2 s rotates the velocity by 0.2 rad.
    const double turn = math::clamp(scene.trailer_yaw_rate() * lead * 0.5, -0.35, 0.35);
    const Vector3 intercept = behind + Basis(Vector3::up(), static_cast<float>(turn)).xform(velocity) *
                                           static_cast<float>(lead);
    Vector3 aim = context->route_target(position, intercept);
    aim = navigation.choose(scene, position, intercept, aim, level);
    wanted = bot_skill::speed_limit(*body, drive);
    return aim;
}

Vector3 Pursuer::refine_aim(KingBotScene& scene, const Vector3& position, const Vector3& aim) {
    auto* context = dynamic_cast<DeckContext*>(&scene);
    PhysicsWorld* world = scene.physics();
    if (!context || !world) return aim;
    const Vector3 lift(0.0f, SIGHT_HEIGHT, 0.0f);
    const RayResult hit = world->intersect_ray(position + lift, aim + lift, STATIC_LAYER, {body->instance_id()});
    return hit ? context->route_target(position, aim) : aim;
}

}  // namespace velkstra::game
