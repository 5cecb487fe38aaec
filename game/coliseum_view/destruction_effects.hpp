// DestructionEffects: the burst drawn where a Coliseum car is eliminated — a flash, a ring
// widening on the ground and ten fragments flung out, 0.85 s long. One layer (a 3D node of its
// own) per rendered round; a dedicated server makes none.
//
// Invariants: at most MAX_BURSTS bursts live at once (a burst beyond that is not shown); every
// burst shares the layer's three meshes and three unshaded materials, and none casts a shadow;
// while `paused` no burst ages; a burst whose age reaches LIFETIME is freed in that frame.
#pragma once

#include <array>
#include <vector>

#include "engine/core/node3d.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace velkstra {
class MeshInstance3D;
}

namespace velkstra::game {

class DestructionEffects : public Node3D {
public:
    static constexpr double LIFETIME = 0.85;
    static constexpr int MAX_BURSTS = 10;
    static constexpr int FRAGMENTS = 10;

    struct Fragment {
        MeshInstance3D* node = nullptr;
        Vector3 velocity;
    };
    struct Burst {
        Node3D* group = nullptr;
        double age = 0.0;
        MeshInstance3D* outer_flash = nullptr;
        MeshInstance3D* core_flash = nullptr;
        MeshInstance3D* ring = nullptr;
        std::array<Fragment, FRAGMENTS> fragments{};
    };

    explicit DestructionEffects(std::string name = "ColiseumBursts");

    // Starts a burst at a world point; `slot` turns the star of fragments.
    void burst(const Vector3& point, int slot);
    // Ages every burst by `delta` (unless paused) and poses its pieces; process calls it.
    void advance(double delta);

    bool paused = false;
    std::vector<Burst> active;

protected:
    void process(double delta) override { advance(delta); }

private:
    void pose(Burst& burst) const;

    MeshRef fragment_mesh_, flash_mesh_, ring_mesh_;
    std::array<MaterialRef, 3> colors_;  // pale yellow, orange, dark brown
};

}  // namespace velkstra::game
