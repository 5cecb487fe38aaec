// The number of vehicles in the catalogue (ids 0 to 13), which bounds valid vehicle ids in records.
#pragma once

namespace velkstra::vehicle_catalog {

inline constexpr int VEHICLE_COUNT = 14;

}  // namespace velkstra::vehicle_catalog
