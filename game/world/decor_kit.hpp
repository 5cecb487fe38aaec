// The decor kit: up to six ready-made cartoon scenery items per King track (a small prop, a
// prop, a big object, a totem, a billboard and an arch or gantry over the road), each at a fixed
// fraction of the lap and distance from the road, with box colliders, shadow settings and
// advertising metas. An item that would stand too close to the road is refused and leaves
// nothing behind. No generator is used.
//
// Models: `assets/scenery/cartoon_v1/<name>_cartoon_v1.glb` when that file is there; otherwise
// the kit builds the item's model in code from its footprint (same materials by name, origin on
// the ground at the footprint's centre). A file that is there but cannot be read is reported as
// "Missing scenery: <path>" and the item is skipped.
//
// Reads only the host's track_id, circuit, arena and solid_objects. The forest has no kit.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/math/vector3.hpp"

namespace velkstra {
class Node3D;
}

namespace velkstra::game {

struct WorldHost;

namespace decor_kit {

inline constexpr const char* ASSET_ROOT = "scenery/cartoon_v1/";
inline constexpr std::array<double, 6> STATIONS = {0.16, 0.27, 0.39, 0.53, 0.67, 0.82};
inline constexpr int KIT_TRACKS = 5;

struct Item {
    const char* model;
    const char* material;  // advertising material, "" when none
    Vector3 size;
};

struct Row {
    std::array<Item, 6> items;
    std::array<bool, 6> visible;
    Vector3 arch_scale;
    double foot_offset;
};

// The row of tracks 0-4.
const Row& row(int track_id);
std::string model_path(const std::string& name);

// Places the kit of the host's track (0-4; other tracks place nothing).
void decorate(WorldHost& host);


}  // namespace decor_kit
}  // namespace velkstra::game
