#include "game/fugitif_view/box_truck.hpp"

#include "game/fugitif/fugitif_config.hpp"
#include "game/fugitif/truck_rig.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/world_view/mesh_kit.hpp"

namespace velkstra::game {
namespace {

namespace cfg = fugitif_config;

Vector3 vec(double x, double y, double z) { return Vector3(float(x), float(y), float(z)); }

}  // namespace

std::vector<Node3D*> add_box_truck(MeshKit& kit, Node3D& tractor, Node3D& trailer, const Color& paint) {
    kit.box(&tractor, vec(2.46, 0.95, 4.35), vec(0, 0.93, 0), Color::hex("#D9D4C7"));
    kit.box(&tractor, vec(2.35, 1.1, 1.65), vec(0, 2.02, -0.55), paint);
    // The slab is 0.2 thick and centred 0.1 under DECK_TOP, so its upper face lies exactly at
    // DECK_TOP.
    kit.box(&trailer, vec(cfg::DECK_WIDTH, 0.2, cfg::DECK_LENGTH), vec(0, cfg::DECK_TOP - 0.1, 0), Color::hex("#6B6F78"));
    kit.box(&trailer, vec(cfg::DECK_WIDTH, 1.1, 0.2), vec(0, 1.45, -2.1), paint);
    kit.box(&trailer, vec(cfg::RAMP_WIDTH, 0.1, cfg::RAMP_LENGTH), vec(0, 0.45, cfg::DECK_LENGTH / 2 + cfg::RAMP_LENGTH / 2),
            Color::hex("#8A8F99"));
    std::vector<Node3D*> wheels;
    // Pivot order is part of the result: per body (-1.13, -wb), (-1.13, wb), (1.13, -wb), (1.13,
    // wb).
    for (Node3D* body : {&tractor, &trailer}) {
        const double wb = body == &tractor ? 1.34 : 1.0;
        for (double x : {-1.13, 1.13})
            for (double z : {-wb, wb})
                wheels.push_back(ModelFactory::wheel(*body, vec(x, TruckRig::WHEEL_RADIUS, z), TruckRig::WHEEL_RADIUS));
    }
    return wheels;
}

}  // namespace velkstra::game
