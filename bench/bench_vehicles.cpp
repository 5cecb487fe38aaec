// Cost of one fixed step of six driven cars on a docks-sized triangle-mesh ground: every car's
// driving model (four wheel rays, tyre forces, slipstream) and recovery, then the physics step.
// The reported time is per step (µs); BM_DriveOnly isolates the six drive steps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/vehicles/game_scene.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/vehicles/recovery.hpp"
#include "game/vehicles/vehicle_drive.hpp"
#include "game/vehicles/vehicle_factory.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// 320 m square in 96 × 96 cells, the size of the docks world's ground.
std::vector<Vector3> docks_ground() {
    const int cells = 96;
    const float half = 160.0f;
    const float step = 2.0f * half / cells;
    std::vector<Vector3> faces;
    faces.reserve(static_cast<std::size_t>(cells * cells * 6));
    for (int i = 0; i < cells; ++i)
        for (int k = 0; k < cells; ++k) {
            const float x0 = -half + step * i, x1 = x0 + step, z0 = -half + step * k, z1 = z0 + step;
            faces.insert(faces.end(), {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z0}, {x1, 0, z0}, {x0, 0, z1}, {x1, 0, z1}});
        }
    return faces;
}

class BenchScene : public GameScene {
public:
    std::vector<RigidBody3D*> cars;
    const CollisionObject3D* ground_body = nullptr;
    PhysicsWorld* world = nullptr;
    const std::vector<RigidBody3D*>& competitors() const override { return cars; }
    const CollisionObject3D* ground() const override { return ground_body; }
    int track_id() const override { return 0; }
    PhysicsWorld* physics() const override { return world; }
    std::optional<bool> slipstream_enabled() const override { return true; }
};

struct Field {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    BenchScene scene;
    ModelFactory factory;
    struct Car {
        VehicleBody* body;
        VehicleDrive drive;
        Recovery recovery;
        double phase;
    };
    std::vector<std::unique_ptr<Car>> cars;
    int steps = 0;

    Field() {
        auto ground = std::make_unique<StaticBody3D>("Ground");
        ground->emplace_child<CollisionShape3D>("Mesh", ConcavePolygonShape3D::make(docks_ground()));
        scene.ground_body = root->add(std::move(ground));
        scene.world = &tree.service<PhysicsWorld>();
        const int models[6] = {0, 1, 3, 4, 11, 13};
        for (int i = 0; i < 6; ++i) {
            auto body = vehicle_factory::create_vehicle_body(models[i], "Car");
            body->set_global_position({static_cast<float>(i % 3) * 4.0f - 4.0f, 0.52f, static_cast<float>(i / 3) * 6.0f});
            VehicleBody* raw = root->add(std::move(body));
            const VehicleParts parts = factory.car_model(*raw, Color(1, 0.5f, 0), models[i], i + 1, 0);
            auto car = std::make_unique<Car>();
            car->body = raw;
            car->drive.wheels = parts.wheels;
            car->drive.fronts = parts.fronts;
            car->phase = 0.9 * i;
            scene.cars.push_back(raw);
            cars.push_back(std::move(car));
        }
    }

    void step() {
        const double dt = SceneTree::PHYSICS_DELTA;
        const double t = steps * dt;
        for (auto& car : cars) {
            // Circling with full gas, braking now and then, so the cars stay on the ground, meet
            // and keep every force path busy.
            const bool brake = std::fmod(t + car->phase, 9.0) > 8.0;
            car->drive.step(*car->body, scene, !brake, brake, 0.6 + 0.4 * std::sin(t * 0.7 + car->phase), 1.0, dt);
            if (car->recovery.step(*car->body, scene, dt)) car->drive.reset();
            // Put back near the middle before it drives off the edge, as a road rescue would.
            const Vector3 p = car->body->global_position();
            if (std::abs(p.x) > 120.0f || std::abs(p.z) > 120.0f || p.y < -5.0f) {
                const float slot = static_cast<float>(car->phase / 0.9);
                car->body->set_global_transform(Transform3D(Basis::from_yaw(car->phase), {slot * 8.0f - 20.0f, 0.55f, -60.0f}));
                car->body->set_linear_velocity({});
                car->body->set_angular_velocity({});
                car->drive.reset();
            }
        }
        tree.step_physics(1);
        ++steps;
    }
};

void BM_SixCarsOneStep(benchmark::State& state) {
    Field field;
    for (int i = 0; i < 120; ++i) field.step();  // under way
    for (auto _ : state) field.step();
    int grounded = 0;
    for (const auto& car : field.cars) grounded += car->drive.grounded;
    state.counters["grounded_cars"] = grounded;
    state.SetLabel("per physics step");
}
BENCHMARK(BM_SixCarsOneStep)->Unit(benchmark::kMicrosecond);

// The driving model alone (wheel rays and forces of the six cars), without the physics step.
void BM_DriveOnly(benchmark::State& state) {
    Field field;
    for (int i = 0; i < 600; ++i) field.step();
    for (auto _ : state) {
        for (auto& car : field.cars) car->drive.step(*car->body, field.scene, true, false, 0.3, 1.0, 1.0 / 60.0);
    }
}
BENCHMARK(BM_DriveOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
