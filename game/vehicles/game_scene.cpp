/*
 * Answers ground queries from the scene's circuit, or with a default-constructed sample when there
 * is none.
 */
#include "game/vehicles/game_scene.hpp"

#include "game/tracks/circuit.hpp"

namespace velkstra::game {

SurfaceSample GameScene::surface_at(const Vector3& point) const {
    const Circuit* route = circuit();
    return route ? route->surface_at(point) : SurfaceSample{};
}

}  // namespace velkstra::game
