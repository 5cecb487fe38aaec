// The diagnostic run's status line.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/record.hpp"
#include "game/presentation/diagnostic_status.hpp"

using namespace velkstra;
using namespace velkstra::game;

// Whole numbers keep a decimal, so -3 is written as -3.0.
TEST(DiagnosticStatus, OneCompactLineWithItsKeysInOrder) {
    const std::string text = diagnostic_status::line({1.5f, 0.25f, -3}, 2.0, true, 12.5);
    EXPECT_EQ(text, R"({"car_position":[1.5,0.25,-3.0],"hold":2.0,"on_deck":true,"scene_runs":true,"speed":12.5})");
    // JSON has no form for NAN or the infinities; each is written as 0.0, so the line still parses
    // and the other values are kept.
    const Record parsed = Record::parse(diagnostic_status::line({NAN, 0, INFINITY}, NAN, false, -INFINITY));
    EXPECT_EQ(parsed["car_position"], Record::array({0.0, 0.0, 0.0}));
    EXPECT_EQ(parsed["hold"], 0.0);
    EXPECT_EQ(parsed["speed"], 0.0);
}
