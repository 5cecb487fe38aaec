/*
 * Supplies the two steps a build may leave as they are: the vehicle factory's body, and cosmetics
 * recorded as metadata on the body.
 */
#include "game/round/king_round_builder.hpp"

#include "engine/physics/rigid_body3d.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/vehicles/vehicle_factory.hpp"

namespace velkstra::game {

std::unique_ptr<VehicleBody> KingRoundBuilder::vehicle_body(int model_id) { return vehicle_factory::create_vehicle_body(model_id); }

void KingRoundBuilder::apply_cosmetics(RigidBody3D& body, const std::string& livery, const std::string& sticker,
                                       const std::string& marking) {
    // Starts from the stored record so that keys other than these three survive; metadata that is
    // not an object is replaced.
    Record visual = body.get_meta(vehicle_metas::PILOT_VISUAL, Record::object());
    if (!visual.is_object()) visual = Record::object();
    visual["livery"] = livery;
    visual["sticker"] = sticker;
    visual["marking"] = marking;
    body.set_meta(vehicle_metas::PILOT_VISUAL, visual);
}

}  // namespace velkstra::game
