// The rating rows of the garage for three vehicles, as the tables make them read.
#include "game/garage/vehicle_stats.hpp"

#include <gtest/gtest.h>

namespace velkstra::game {
namespace {

// Keeps the order of the rows, so an index into this list is also the index of the row whose label
// or tooltip is checked further down.
std::vector<std::string> values(int model) {
    std::vector<std::string> out;
    for (const auto& row : vehicle_stats::rows(model)) out.push_back(row.value);
    return out;
}

TEST(VehicleStats, RowsOfThreeVehicles) {
    EXPECT_EQ(values(0), (std::vector<std::string>{"6/10", "8/10", "10/10", "4/10", "8/10", "7/10", "7/10", "7/10",
                                                   "8/10", "85 PV", "×1.27", "×1.35", "×1.50"}));
    EXPECT_EQ(values(10), (std::vector<std::string>{"5/10", "6/10", "3/10", "10/10", "10/10", "10/10", "10/10", "5/10",
                                                    "4/10", "190 PV", "×1.87", "×1.65", "×1.50"}));
    EXPECT_EQ(values(12), (std::vector<std::string>{"7/10", "8/10", "8/10", "4/10", "8/10", "9/10", "9/10", "7/10",
                                                    "6/10", "110 PV", "×1.10", "×1.45", "×2.00"}));
    // The indexes pair with the list for model 12 above: row 3 reads 4/10, row 6 reads 9/10 and
    // row 12 reads ×2.00.
    const auto manta = vehicle_stats::rows(12);
    EXPECT_EQ(manta[3].label, "Poussée");
    EXPECT_EQ(manta[6].label, "Adhérence sable");
    EXPECT_EQ(manta[12].tooltip, "Cockpit ouvert : dégâts accrus sur le haut de l’arceau et des dossiers.");
    EXPECT_EQ(vehicle_stats::rows(12, true)[9].value, "110 HP");
    // Models 14 and -1 lie outside the tables and give an empty list instead of failing; a sand
    // rating asked for model 99 is 0.
    EXPECT_TRUE(vehicle_stats::rows(14).empty());
    EXPECT_TRUE(vehicle_stats::rows(-1).empty());
    EXPECT_EQ(vehicle_stats::sand_rating(99), 0);
}

}  // namespace
}  // namespace velkstra::game
