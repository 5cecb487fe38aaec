#include "game/world/world_builder.hpp"

#include "engine/core/node3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/canyon_world.hpp"
#include "game/world/decor_kit.hpp"
#include "game/world/docks_scenery.hpp"
#include "game/world/forest_world.hpp"
#include "game/world/glacier_world.hpp"
#include "game/world/model_factory.hpp"
#include "game/world/scenery.hpp"
#include "game/world/terrain_world.hpp"
#include "game/world/world_host.hpp"

namespace velkstra::game::world::world_builder {

void build(WorldHost& host) {
    if (host.models == nullptr || host.arena == nullptr || host.circuit == nullptr) return;
    switch (host.track_id) {
        case Circuit::QUARRY:
        case Circuit::MOON_BASE:
            terrain_world::build(host);
            break;
        case Circuit::CANYON:
            canyon_world::build(host);
            break;
        case Circuit::FOREST:
            forest_world::build(host);
            break;
        case Circuit::GLACIER:
            glacier_world::build(host);
            break;
        default:
        case Circuit::DOCKS: {
            docks_scenery::decorate(host);
            Scenery().start_marks(host);
            decor_kit::decorate(host);
            merge_static_meshes(host.arena);
            break;
        }
    }
}

std::vector<std::string> missing_assets(int) { return {}; }

}  // namespace velkstra::game::world::world_builder
