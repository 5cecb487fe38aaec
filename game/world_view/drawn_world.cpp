/*
 * Owns one mesh kit and six looks objects and hands the looks out by reference; all but the decor
 * looks draw through that kit.
 */
#include "game/world_view/drawn_world.hpp"

#include "game/world_view/mesh_kit.hpp"

namespace velkstra::game {

// kit_ is declared first in the class, so it exists before the looks borrow it and is destroyed
// after them.
DrawnWorld::DrawnWorld()
    : kit_(std::make_unique<MeshKit>()), forest_(drawn_forest(*kit_)), glacier_(drawn_glacier(*kit_)),
      terrain_(drawn_terrain(*kit_)), canyon_(drawn_canyon(*kit_)), decor_(drawn_decor()), docks_(drawn_docks(*kit_)) {}

// Defaulted here because unique_ptr needs the full MeshKit type to delete it.
DrawnWorld::~DrawnWorld() = default;

ForestLooks& DrawnWorld::forest() { return *forest_; }

GlacierLooks& DrawnWorld::glacier() { return *glacier_; }

TerrainLooks& DrawnWorld::terrain() { return *terrain_; }

CanyonLooks& DrawnWorld::canyon() { return *canyon_; }

DecorLooks& DrawnWorld::decor() { return *decor_; }

DocksLooks& DrawnWorld::docks() { return *docks_; }

void DrawnWorld::merge(Node3D& root) { merge_static_meshes(&root, StaticMerge{true, true}); }

}  // namespace velkstra::game
