// The cars of a match: slot order and cars sitting out, and slots whose input sources outlive
// the cars of one match.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/object.hpp"
#include "engine/core/scene_tree.hpp"
#include "game/match/match_cars.hpp"
#include "game/match/retired_objects.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

struct Table {
    SceneTree tree;
    Node3D* owner = nullptr;
    std::unique_ptr<RetiredObjects> retired;
    MatchCars cars;

    Table() {
        owner = static_cast<Node3D*>(tree.set_current_scene_now(std::make_unique<Node3D>("Match")));
        retired = std::make_unique<RetiredObjects>(*owner);
    }
    MatchCar& add(const char* name) { return cars.add(owner->add(std::make_unique<VehicleBody>(name)), {}); }
};

}  // namespace

TEST(MatchCars, CarsSittingOutAreNoSlotAndTheTableKeepsItsOrder) {
    Table t;
    MatchCar& a = t.add("A");
    MatchCar& b = t.add("B");
    MatchCar& c = t.add("C");
    c.taking_part = false;
    EXPECT_EQ(t.cars.competitors(), (std::vector<RigidBody3D*>{a.body, b.body}));
    EXPECT_EQ(t.cars.find(c.body), &c);
    EXPECT_EQ(t.cars.find(nullptr), nullptr);
    EXPECT_EQ(t.cars.at(3), nullptr);
    // Each car's bot view reads that car's own drive.
    b.drive.speed = 7.0;
    EXPECT_DOUBLE_EQ(b.view.speed(), 7.0);
    EXPECT_DOUBLE_EQ(a.view.speed(), 0.0);
}

TEST(MatchCars, ClearedCarsLeaveAtOnceAndSlotInputsStay) {
    Table t;
    Handle<RigidBody3D> body(t.add("A").body);
    t.cars.set_input_source(2, std::make_unique<ScriptedInput>([](std::uint64_t step) {
        SlotInput input;
        input.drive.gas = step > 3;
        return input;
    }));
    EXPECT_FALSE(t.cars.read_input(0, 5));  // no source
    EXPECT_FALSE(t.cars.read_input(-1, 5));
    t.cars.clear(*t.retired);
    EXPECT_EQ(t.cars.size(), 0u);
    // Detached now, freed only after the frame.
    ASSERT_TRUE(body);
    EXPECT_EQ(body->parent(), nullptr);
    t.tree.iteration(SceneTree::PHYSICS_DELTA);
    EXPECT_FALSE(body);
    const auto input = t.cars.read_input(2, 5);
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->drive.gas);
}
