// The game's tests run with the modes' evaluators and the store's vehicle ownership installed,
// as the program installs them at start-up.
#include <gtest/gtest.h>

#include "game/coliseum/coliseum_progression.hpp"
#include "game/fugitif/fugitive_simulator.hpp"
#include "game/progression/vehicle_ownership.hpp"

namespace {

class ModeEvaluators : public ::testing::Environment {
public:
    void SetUp() override {
        velkstra::game::coliseum_progression::register_evaluator();
        velkstra::game::fugitive_simulator::register_evaluator();
        velkstra::game::vehicle_ownership::install();
    }
};

[[maybe_unused]] ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new ModeEvaluators);

}  // namespace
