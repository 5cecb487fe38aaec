// The competitor list a scene keeps and hands out.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/physics/rigid_body3d.hpp"
#include "game/vehicles/game_scene.hpp"

using namespace velkstra;
using namespace velkstra::game;

// The kept list follows the cars (added, dropped, reordered) and is left alone while they stay
// the same, so a caller walking it from an earlier call still walks a valid list.
TEST(KeptCompetitors, FollowTheCarsAndStayPutWhileTheyDo) {
    RigidBody3D a, b, c;
    std::vector<RigidBody3D*> cars;
    std::vector<RigidBody3D*> kept;
    const auto ask = [&] { return &keep_competitors(kept, [&](auto&& emit) { for (RigidBody3D* car : cars) emit(car); }); };

    struct Step {
        const char* name;
        std::vector<RigidBody3D*> cars;
    };
    const Step steps[] = {
        {"none", {}},
        {"one", {&a}},
        {"three", {&a, &b, &c}},
        {"reordered", {&c, &a, &b}},
        {"one dropped", {&c, &b}},
        {"none again", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        cars = step.cars;
        EXPECT_EQ(*ask(), step.cars);
        const RigidBody3D* const* storage = kept.data();
        EXPECT_EQ(ask(), &kept);
        EXPECT_EQ(kept.data(), storage) << "asked again for the same cars, the list is not rebuilt";
        EXPECT_EQ(kept, step.cars);
    }
}
