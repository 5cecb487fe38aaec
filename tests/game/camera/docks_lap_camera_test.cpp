// The chase camera on the real docks: the player's car is carried round a whole lap of the
// route, weaving across the road, while the scene updates its camera frame by frame; the
// camera must never come to rest inside the docks' scenery.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/shape3d.hpp"
#include "engine/render/camera_3d.hpp"
#include "game/round/shell_fixture.hpp"
#include "game/tracks/circuit.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(RaceCamera, NeverEndsInsideTheDocksSceneryOverALap) {
    test_support::ShellFixture s;
    // The pilot's own match, as the garage would start it.
    ASSERT_TRUE(s.scene->round().start_game(s.scene->round().active_profile(), false, false));
    ASSERT_TRUE(s.scene->round().circuit());
    ASSERT_EQ(s.scene->round().circuit()->track_id, Circuit::DOCKS);
    s.pinned = false;
    ASSERT_TRUE(s.step_until([&] { return s.scene->round().match_info().phase == MatchPhase::Racing && s.scene->round().countdown() <= 0; }, 400));

    const Circuit& route = *s.scene->round().circuit();
    const double speed = 24.0;  // m/s, a quick lap
    const int frames = static_cast<int>(route.length / speed * 60.0);
    double distance = 0.0;
    int frame = 0;
    RigidBody3D* car = s.scene->round().car();
    auto sphere = SphereShape3D::make(0.2f), near = SphereShape3D::make(3.0f),
         car_probe = SphereShape3D::make(0.5f);
    std::vector<ObjectId> see_through{car->instance_id()};
    if (s.scene->round().trailer_body()) see_through.push_back(s.scene->round().trailer_body()->instance_id());
    if (s.scene->round().truck_body()) see_through.push_back(s.scene->round().truck_body()->instance_id());
    for (RigidBody3D* body : s.scene->round().competitors()) see_through.push_back(body->instance_id());

    // Before each step the car is set on the route, swinging out over both verges to the scenery's edge and yawing
    // from side to side, so the view sweeps past the warehouse and the decor.
    s.tree.root()->add(std::make_unique<test_support::StepScript>([&] {
        const double lane = 2.0 * route.half_width * std::sin(frame * 0.02);
        Transform3D pose = route.drive_sample(distance, lane);
        // Ride on whatever ground lies under the lane (the verges rise into embankments).
        const RayResult ground = s.scene->round().physics()->intersect_ray(pose.origin + Vector3{0, 6, 0}, pose.origin - Vector3{0, 6, 0},
                                                                   1, see_through);
        if (ground) pose.origin.y = ground.position.y;
        pose.origin += Vector3{0, 0.7f, 0};
        pose.basis = pose.basis * Basis::from_yaw(1.5 * std::sin(frame * 0.03));
        car->set_global_transform(pose);
        car->set_linear_velocity(-pose.basis.z() * static_cast<float>(speed));
        car->set_angular_velocity({});
        distance += speed / 60.0;
    }));

    int inside = 0, checked = 0, close_calls = 0, car_inside = 0;
    for (; frame < frames && !s.tree.quit_requested(); ++frame) {
        s.step();
        if (s.scene->round().match_info().phase != MatchPhase::Racing) break;
        ShapeQuery q;
        q.shape = sphere;
        q.transform = Transform3D::from_origin(s.scene->camera->global_position());
        q.exclude = see_through;
        const auto hits = s.scene->round().physics()->intersect_shape(q, 4);
        if (!hits.empty()) {
            ++inside;
            ADD_FAILURE() << "frame " << frame << " at " << distance << " m: the camera is inside "
                          << (hits[0].collider.get() ? hits[0].collider.get()->name() : "?");
            if (inside > 5) break;
        }
        ++checked;
        // A wider probe: how often the camera passes close to the scenery at all.
        q.shape = near;
        if (!s.scene->round().physics()->intersect_shape(q, 1).empty()) ++close_calls;
        // The scripted path itself stays clear of the scenery (a car inside a wall proves nothing);
        // the ground it rides on may graze the probe on a slope.
        q.shape = car_probe;
        q.transform = Transform3D::from_origin(car->global_position() + Vector3{0, 0.3f, 0});
        for (const ShapeOverlap& hit : s.scene->round().physics()->intersect_shape(q, 4))
            if (hit.collider.get() && hit.collider.get()->name() != "Ground") ++car_inside;
    }
    EXPECT_EQ(checked, frames) << "the whole lap";
    EXPECT_EQ(car_inside, 0);
    EXPECT_EQ(inside, 0);
    EXPECT_GT(close_calls, 0) << "the lap should bring the camera within 3 m of the scenery";
}
