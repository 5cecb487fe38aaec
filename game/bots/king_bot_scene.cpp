/*
 * Supplies what bots read when a scene offers no more: a truck view copied from the director if
 * there is one, and a trailer pose from the first source found.
 */
#include "game/bots/king_bot_scene.hpp"

#include "engine/physics/collision_object3d.hpp"
#include "game/trailer/deck_scene.hpp"

namespace velkstra::game {

TruckView KingBotScene::truck_view() const {
    TruckView view;
    if (const TruckDirector* truck = director()) {
        view.stage = truck->stage;
        view.speed = truck->speed;
        view.lane_speed = truck->lane_speed;
    }
    return view;
}

Transform3D bot_trailer_transform(const GameScene& scene) {
    // The deck scene wins even where a trailer body exists too.
    if (const DeckScene* deck = scene.deck_scene()) return deck->trailer_transform();
    if (const CollisionObject3D* trailer = scene.trailer()) return trailer->global_transform();
    return {};
}

}  // namespace velkstra::game
