#include "game/round/king_round_builder.hpp"

#include "game/vehicles/vehicle_factory.hpp"

namespace velkstra::game {

std::unique_ptr<VehicleBody> KingRoundBuilder::vehicle_body(int model_id) { return vehicle_factory::create_vehicle_body(model_id); }

}  // namespace velkstra::game
