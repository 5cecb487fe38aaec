// The cartoon look of each vehicle, built inside its collision envelope (vehicle_colliders):
// every panel is the hull of a collider, so a model never pokes out of what the physics knows.
// Lamps, the sample number and the number plate are placed by casting rays onto those panels.
#pragma once

#include "tools/model_gen/model_scene.hpp"

namespace velkstra::model_gen {

// A catalogue car, ids 0-13.
Scene car_design(int model_id);
// The tow truck's cab, root "TowTruckVisual" (origin on the ground).
Scene tractor_design();
// The trailer platform, root "TrailerVisuals", in the trailer frame (origin on the road under
// the middle of the deck, z towards the ramp), its ramp modelled for the nominal width.
Scene trailer_design();

}  // namespace velkstra::model_gen
