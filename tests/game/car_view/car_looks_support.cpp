// The game's tests draw the cars' boosts as the program does, which installs the drawing at
// start-up: a drawn car's flames and streaks are there to be looked at.
#include <gtest/gtest.h>

#include "game/car_view/boost_effects.hpp"

namespace {

class CarLooks : public ::testing::Environment {
public:
    void SetUp() override { velkstra::game::boost_effects::install(); }
};

[[maybe_unused]] ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new CarLooks);

}  // namespace
