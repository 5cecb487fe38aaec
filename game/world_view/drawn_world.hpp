// DrawnWorld: the looks of a world someone sees. Handed to a WorldHost, it puts each world's
// meshes, signs and batched undergrowth where the builder says, through its own mesh kit (whose
// material cache lives as long as it does), and ends the build with the static mesh merge. One DrawnWorld serves one build at a time; a
// world's paints are made when its floor is laid.
#pragma once

#include <memory>

#include "game/world/world_looks.hpp"

namespace velkstra::game {

class MeshKit;

class DrawnWorld : public WorldLooks {
public:
    DrawnWorld();
    ~DrawnWorld() override;

    ForestLooks& forest() override;
    GlacierLooks& glacier() override;
    TerrainLooks& terrain() override;
    CanyonLooks& canyon() override;
    DecorLooks& decor() override;
    DocksLooks& docks() override;
    void merge(Node3D& root) override;

    // The kit the drawn pieces are made with.
    MeshKit& kit() { return *kit_; }

private:
    std::unique_ptr<MeshKit> kit_;
    std::unique_ptr<ForestLooks> forest_;
    std::unique_ptr<GlacierLooks> glacier_;
    std::unique_ptr<TerrainLooks> terrain_;
    std::unique_ptr<CanyonLooks> canyon_;
    std::unique_ptr<DecorLooks> decor_;
    std::unique_ptr<DocksLooks> docks_;
};

// The drawn forest (world_view/forest_looks.cpp).
std::unique_ptr<ForestLooks> drawn_forest(MeshKit& kit);
// The drawn glacier (world_view/glacier_looks.cpp).
std::unique_ptr<GlacierLooks> drawn_glacier(MeshKit& kit);
// The drawn quarry and moon base (world_view/terrain_looks.cpp).
std::unique_ptr<TerrainLooks> drawn_terrain(MeshKit& kit);
// The drawn canyon (world_view/canyon_looks.cpp).
std::unique_ptr<CanyonLooks> drawn_canyon(MeshKit& kit);
// The drawn decor kit (world_view/decor_looks.cpp).
std::unique_ptr<DecorLooks> drawn_decor();
// The drawn docks (world_view/docks_looks.cpp).
std::unique_ptr<DocksLooks> drawn_docks(MeshKit& kit);

}  // namespace velkstra::game
