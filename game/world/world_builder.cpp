/*
 * Picks a world by track id: five tracks hand the whole job to a builder of their own, while the
 * docks are assembled here step by step. Before that, the shader names listed for the track become
 * paths that are looked up on disk, and each absent one is logged. The two switches are separate,
 * so a new track needs a case in both.
 */
#include "game/world/world_builder.hpp"

#include <filesystem>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node3d.hpp"
#include "game/tracks/circuit.hpp"
#include "game/world/canyon_world.hpp"
#include "game/world/decor_kit.hpp"
#include "game/world/docks_scenery.hpp"
#include "game/world/forest_world.hpp"
#include "game/world/glacier_world.hpp"
#include "game/world/terrain_world.hpp"
#include "game/world/world_host.hpp"
#include "game/world/world_looks.hpp"

namespace velkstra::game::world_builder {

namespace {

// The shader files each track's world draws with.
std::vector<const char*> shaders_of(int track) {
    switch (track) {
        case Circuit::DOCKS: return {"docks_gravel", "harbour_water", "surface"};
        case Circuit::QUARRY: return {"regolith", "dirt", "surface"};
        case Circuit::CANYON: return {"canyon_ground", "canyon_rock", "canyon_road", "canyon_landscape", "canyon_clouds"};
        case Circuit::MOON_BASE: return {"regolith", "lunar_rock", "earth"};
        case Circuit::GLACIER: return {"glacier_ice", "snow"};
        case Circuit::FOREST: return {"forest_floor", "dirt"};
        // An unlisted id gets an empty list, so check_assets returns true for it.
        default: return {};
    }
}

}  // namespace

std::vector<std::string> missing_assets(int track_id) {
    std::vector<std::string> missing;
    for (const char* shader : shaders_of(track_id)) {
        const std::string relative = std::string("shaders/") + shader + ".glsl";
        std::error_code ec;
        // With the error code overload a failed lookup returns false instead of throwing, so a
        // path that cannot be queried also counts as missing.
        if (!std::filesystem::is_regular_file(files::asset_path(relative), ec)) missing.push_back(relative);
    }
    return missing;
}

bool check_assets(int track_id) {
    const std::vector<std::string> missing = missing_assets(track_id);
    for (const std::string& path : missing)
        log::error("Missing world asset: " + path + " (track " + std::to_string(track_id) + ")");
    return missing.empty();
}

void build(WorldHost& host) {
    if (host.arena == nullptr || host.circuit == nullptr) return;
    // A missing file is named once here; the world is still built and draws with the plain look.
    check_assets(host.track_id);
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
        // Shares the docks branch, so an unlisted id builds the docks although no shaders were
        // checked for it.
        default:
        case Circuit::DOCKS: {
            docks_scenery::decorate(host);
            host.looks->docks().start_marks(host);
            decor_kit::decorate(host);
            // Last, so that what the three calls above put in the arena is there to be merged.
            host.looks->merge(*host.arena);
            break;
        }
    }
}


}  // namespace velkstra::game::world_builder
