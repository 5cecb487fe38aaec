// A headless world for driving tests: a flat triangle-mesh ground, optionally a kinematic
// trailer (deck plus ramp) that moves at a set velocity, cars built by the real factory, and a
// GameScene over them. Each step drives every car, steps its recovery, moves the trailer and
// runs one fixed physics step.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/vehicles/game_scene.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/vehicles/recovery.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/vehicles/vehicle_drive.hpp"
#include "game/vehicles/vehicle_factory.hpp"
#include "tests/engine/physics/physics_scene.hpp"

namespace velkstra::test_support {

using namespace velkstra::game;

class TestScene : public GameScene {
public:
    std::vector<RigidBody3D*> cars;
    const CollisionObject3D* ground_body = nullptr;
    AnimatableBody3D* trailer_body = nullptr;
    Vector3 trailer_speed;  // what the trailer is moved by each step
    int track = 0;
    PhysicsWorld* world = nullptr;
    std::optional<bool> slipstream;
    std::function<std::optional<Transform3D>(const RigidBody3D&)> rescue;
    SurfaceSample surface;  // the same ground everywhere
    double yaw_rate = 0.0;  // the trailer's reported turn rate

    const std::vector<RigidBody3D*>& competitors() const override { return cars; }
    const CollisionObject3D* ground() const override { return ground_body; }
    int track_id() const override { return track; }
    PhysicsWorld* physics() const override { return world; }
    const CollisionObject3D* trailer() const override { return trailer_body; }
    Vector3 support_velocity(const Vector3&) const override { return trailer_body ? trailer_speed : Vector3{}; }
    double trailer_yaw_rate() const override { return yaw_rate; }
    std::optional<bool> slipstream_enabled() const override { return slipstream; }
    SurfaceSample surface_at(const Vector3&) const override { return surface; }
    std::optional<Transform3D> road_rescue_pose(const RigidBody3D& body) const override {
        return rescue ? rescue(body) : std::nullopt;
    }
};

struct TestCar {
    VehicleBody* body = nullptr;
    VehicleDrive drive;
    Recovery recovery;
    DriveInput input;
    int recovered = 0;
    bool drawn = true;  // its looks follow its steps
};

struct DriveWorld {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    PhysicsWorld& world = tree.service<PhysicsWorld>();
    StaticBody3D* ground = nullptr;
    TestScene scene;
    ModelFactory factory;
    std::vector<std::unique_ptr<TestCar>> cars;
    bool run_recovery = true;
    // The trailer's speed moves towards this at trailer_acceleration.
    Vector3 trailer_target;
    double trailer_acceleration = 1.5;

    explicit DriveWorld(float half = 150.0f, int cells = 30) {
        auto body = std::make_unique<StaticBody3D>("Ground");
        body->emplace_child<CollisionShape3D>("Mesh", ConcavePolygonShape3D::make(flat_faces(half, cells)));
        ground = root->add(std::move(body));
        scene.ground_body = ground;
        scene.world = &world;
    }

    // A car standing on its wheels with its origin 0.5 above the ground, heading `yaw`.
    TestCar& add_car(int model, const Vector3& at, double yaw = 0.0) {
        auto body = vehicle_factory::create_vehicle_body(model, "Car");
        body->set_global_transform(Transform3D(Basis::from_yaw(yaw), at));
        VehicleBody* raw = root->add(std::move(body));
        const VehicleParts parts = factory.car_model(*raw, Color(1, 0.4f, 0.2f), model, 1, 0);
        auto car = std::make_unique<TestCar>();
        car->body = raw;
        car->drive.wheels = parts.wheels;
        car->drive.fronts = parts.fronts;
        scene.cars.push_back(raw);
        cars.push_back(std::move(car));
        return *cars.back();
    }

    // A trailer: a deck box (3.4 × 4.4, top 0.9) centred at `at` and a ramp wedge behind it.
    AnimatableBody3D* add_trailer(const Vector3& at, bool ramp = true) {
        auto body = std::make_unique<AnimatableBody3D>("Trailer");
        body->set_physics_material_override(PhysicsMaterial::make(0.65f));
        body->set_global_position(at);
        body->add(std::make_unique<CollisionShape3D>(BoxShape3D::make({3.4f, 0.3f, 4.4f}),
                                                     Transform3D::from_origin({0.0f, 0.75f, 0.0f}), "Deck"));
        if (ramp) {
            // From the deck's rear edge (z 2.2, top 0.9) down to the ground 3 m further back.
            std::vector<Vector3> wedge = {{-1.5f, 0.9f, 2.2f}, {1.5f, 0.9f, 2.2f}, {-1.5f, 0.0f, 2.2f},
                                          {1.5f, 0.0f, 2.2f},  {-1.6f, 0.0f, 5.2f}, {1.6f, 0.0f, 5.2f}};
            body->add(std::make_unique<CollisionShape3D>(ConvexPolygonShape3D::make(wedge), Transform3D(), "Ramp"));
        }
        scene.trailer_body = root->add(std::move(body));
        return scene.trailer_body;
    }

    void step() {
        const double dt = PHYSICS_DELTA;
        for (auto& car : cars) {
            car->drive.step(*car->body, scene, car->input, 1.0, dt);
            if (car->drawn) car->drive.animate(*car->body);
        }
        if (run_recovery)
            for (auto& car : cars)
                if (car->recovery.step(*car->body, scene, dt)) {
                    car->drive.reset();
                    ++car->recovered;
                }
        const Vector3 gap = trailer_target - scene.trailer_speed;
        const float change = static_cast<float>(trailer_acceleration * dt);
        scene.trailer_speed = gap.length() <= change ? trailer_target : scene.trailer_speed + gap.normalized() * change;
        if (scene.trailer_body && scene.trailer_speed != Vector3{})
            scene.trailer_body->set_global_position(scene.trailer_body->global_position() +
                                                    scene.trailer_speed * static_cast<float>(dt));
        tree.step_physics(1);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }
    // Steps until `done` holds or `limit` steps ran; the number of steps taken.
    int steps_until(int limit, const std::function<bool()>& done) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return i;
            step();
        }
        return limit;
    }

    static constexpr double PHYSICS_DELTA = 1.0 / 60.0;
};

inline double forward_speed(const RigidBody3D& body) {
    return body.linear_velocity().dot(-body.global_transform().basis.z().normalized());
}
inline double up_component(const RigidBody3D& body) { return body.global_transform().basis.y().normalized().y; }

}  // namespace velkstra::test_support
