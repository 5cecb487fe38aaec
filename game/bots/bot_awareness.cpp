/*
 * Scores the rivals on the deck at each update and carries the best from `candidate` to
 * `selected`. `noticed` adds up the time the present candidate has led, so `update` needs the time
 * since its last call as `dt`.
 */
#include "game/bots/bot_awareness.hpp"

#include <algorithm>
#include <array>

#include "engine/physics/rigid_body3d.hpp"
#include "game/bots/bot_skill.hpp"
#include "game/vehicles/game_scene.hpp"

namespace velkstra::game {

void BotAwareness::reset() {
    candidate.reset();
    selected.reset();
    noticed = 0.0;
}

RigidBody3D* BotAwareness::threat() const { return selected.get(); }

void BotAwareness::update(const GameScene& scene, const RigidBody3D& body, int level, double dt) {
    constexpr std::array<double, 3> hold_weight = {0.0, 3.0, 5.0};
    const auto l = static_cast<std::size_t>(bot_skill::level(level));
    const Vector3 position = body.global_position();
    RigidBody3D* best = nullptr;
    double best_urgency = 0.0;
    for (RigidBody3D* car : scene.competitors()) {
        if (!car || car == &body || !scene.vehicle_on_deck(*car)) continue;
        const double hold = scene.deck_hold_seconds(*car).value_or(0.0);
        // At level 2, a hold of 4 s at 10 m scores 4 * 5 - 1.2 = 18.8. At level 0 the hold weighs
        // nothing and the nearest rival wins.
        const double urgency = hold * hold_weight[l] - car->global_position().distance_to(position) * 0.12;
        // Scores may be negative, so the first rival is taken whatever its score.
        if (!best || urgency > best_urgency) {
            best = car;
            best_urgency = urgency;
        }
    }
    if (RigidBody3D* current = selected.get(); !current || !scene.vehicle_on_deck(*current)) selected.reset();
    if (best != candidate.get()) {
        candidate = Handle<RigidBody3D>(best);
        // Only the wait restarts; the selected rival stays until the new one has led long enough.
        noticed = 0.0;
    }
    if (best) {
        noticed += std::max(0.0, dt);
        if (noticed + 0.00001 >= bot_skill::REACTION_SECONDS[l]) selected = Handle<RigidBody3D>(best);
    }
}

}  // namespace velkstra::game
