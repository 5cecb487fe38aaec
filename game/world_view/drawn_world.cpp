#include "game/world_view/drawn_world.hpp"

#include "game/models/model_kit.hpp"

namespace velkstra::game {

DrawnWorld::DrawnWorld() : forest_(drawn_forest()), glacier_(drawn_glacier()), terrain_(drawn_terrain()), canyon_(drawn_canyon()), decor_(drawn_decor()), docks_(drawn_docks()) {}

DrawnWorld::~DrawnWorld() = default;

ForestLooks& DrawnWorld::forest() { return *forest_; }

GlacierLooks& DrawnWorld::glacier() { return *glacier_; }

TerrainLooks& DrawnWorld::terrain() { return *terrain_; }

CanyonLooks& DrawnWorld::canyon() { return *canyon_; }

DecorLooks& DrawnWorld::decor() { return *decor_; }

DocksLooks& DrawnWorld::docks() { return *docks_; }

void DrawnWorld::merge(Node3D& root) { merge_static_meshes(&root, StaticMerge{true, true}); }

}  // namespace velkstra::game
