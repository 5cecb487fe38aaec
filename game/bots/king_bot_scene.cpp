#include "game/bots/king_bot_scene.hpp"

#include "engine/physics/collision_object3d.hpp"
#include "game/trailer/deck_scene.hpp"

namespace velkstra::game {

Transform3D bot_trailer_transform(const GameScene& scene) {
    if (const DeckScene* deck = scene.deck_scene()) return deck->trailer_transform();
    if (const CollisionObject3D* trailer = scene.trailer()) return trailer->global_transform();
    return {};
}

}  // namespace velkstra::game
