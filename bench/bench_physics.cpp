// Cost of one physics step with 30 car-like bodies on a triangle-mesh ground, awake and moving.
// The reported time is per step (µs). The "with_wheel_rays" variant adds the four downward ray
// queries per car that the driving model makes each step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"

using namespace velkstra;

namespace {

// 200 m square, 80 × 80 cells, gently rolling.
std::vector<Vector3> rolling_ground() {
    // Cells are 2.5 m wide, which gives 12,800 triangles, or 38,400 vertices.
    const int cells = 80;
    const float half = 100.0f;
    const float step = 2.0f * half / cells;
    // Height depends only on x and z, so neighbouring cells compute the same value at a shared
    // corner and the mesh has no cracks. It stays within 0.4 of zero.
    auto height = [](float x, float z) { return 0.4f * std::sin(x * 0.11f) * std::cos(z * 0.07f); };
    std::vector<Vector3> faces;
    faces.reserve(static_cast<std::size_t>(cells * cells * 6));
    for (int i = 0; i < cells; ++i)
        for (int k = 0; k < cells; ++k) {
            const float x0 = -half + step * i, x1 = x0 + step, z0 = -half + step * k, z1 = z0 + step;
            const Vector3 a{x0, height(x0, z0), z0}, b{x0, height(x0, z1), z1}, c{x1, height(x1, z0), z0},
                d{x1, height(x1, z1), z1};
            // Two triangles share the diagonal b-c and are wound the same way, so both normals
            // point up by the right-hand rule. Reordering the corners of one would flip it.
            faces.insert(faces.end(), {a, b, c, c, b, d});
        }
    return faces;
}

// Drives its car in a slow circle so the pile keeps moving and bumping.
class BenchCar : public RigidBody3D {
public:
    // The phase never changes, so each car keeps its own constant torque: none for car 0, and the
    // opposite turning direction for cars 9 to 16, where the sine is negative.
    explicit BenchCar(int i) : RigidBody3D("Car"), phase_(0.37f * static_cast<float>(i)) {}

protected:
    void integrate_forces(double) override {
        // Forward is the car's local -Z. Force and torque scale with mass, so the push is 4 m/s²
        // whatever the mass: 4,400 N at 1100 kg.
        const Vector3 forward = -global_transform().basis.z();
        apply_central_force(forward * (mass() * 4.0f));
        apply_torque({0, mass() * 0.6f * std::sin(phase_), 0});
    }

private:
    float phase_;
};

// Members initialise in declaration order: root and world both come from tree, which must stay
// first. The tree owns the cars, and the vector only holds plain pointers to them.
struct Scene {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    PhysicsWorld& world = tree.service<PhysicsWorld>();
    std::vector<RigidBody3D*> cars;

    Scene() {
        auto ground = std::make_unique<StaticBody3D>("Ground");
        ground->emplace_child<CollisionShape3D>("Mesh", ConcavePolygonShape3D::make(rolling_ground()));
        root->add(std::move(ground));
        auto hull = BoxShape3D::make({1.9f, 0.7f, 4.0f});
        auto cabin = ConvexPolygonShape3D::make({{-0.8f, 0.35f, -1}, {0.8f, 0.35f, -1}, {-0.8f, 0.35f, 1}, {0.8f, 0.35f, 1},
                                                 {-0.6f, 1.0f, -0.5f}, {0.6f, 1.0f, -0.5f}, {-0.6f, 1.0f, 0.7f}, {0.6f, 1.0f, 0.7f}});
        auto wheel = CylinderShape3D::make(0.36f, 0.3f, Axis::X);
        for (int i = 0; i < 30; ++i) {
            auto car = std::make_unique<BenchCar>(i);
            // Five rows of six, 5 m apart in x and 7 m in z: car 7 starts at x -7.5, z -7. The
            // height of 1.5 clears the ground's 0.4 peak, so the cars drop onto it.
            car->set_position({static_cast<float>(i % 6) * 5.0f - 12.5f, 1.5f, static_cast<float>(i / 6) * 7.0f - 14.0f});
            car->set_mass(1100.0f);
            car->set_center_of_mass({0, -0.1f, 0});
            car->set_linear_damp(0.08f);
            car->set_angular_damp(1.6f);
            // A sleeping body would fall out of the simulation work and make the step look
            // cheaper.
            car->set_can_sleep(false);
            car->set_contact_monitor(true);
            car->set_max_contacts_reported(12);
            car->set_physics_material_override(PhysicsMaterial::make(0.08f));
            car->emplace_child<CollisionShape3D>("Hull", hull);
            car->emplace_child<CollisionShape3D>("Cabin", cabin);
            // With hull and cabin, the wheels bring each car to six collision shapes, 180 in the
            // scene.
            for (const Vector3 at : {Vector3{-0.85f, -0.3f, -1.3f}, Vector3{0.85f, -0.3f, -1.3f}, Vector3{-0.85f, -0.3f, 1.3f},
                                     Vector3{0.85f, -0.3f, 1.3f}})
                car->add(std::make_unique<CollisionShape3D>(wheel, Transform3D::from_origin(at), "Wheel"));
            cars.push_back(root->add(std::move(car)));
        }
        tree.step_physics(60);  // land and start moving
    }
};

// The scene is built before the loop, so setup and settling are not timed. Each variant gets a
// fresh scene.
void BM_PhysicsStep(benchmark::State& state) {
    Scene scene;
    const bool rays = state.range(0) != 0;
    RayQuery query;
    for (auto _ : state) {
        if (rays) {
            for (RigidBody3D* car : scene.cars) {
                // The rays start inside the car's own body, which would otherwise be hit first.
                query.exclude = {car->instance_id()};
                for (const Vector3 wheel : {Vector3{-0.74f, 0.12f, -1.05f}, Vector3{0.74f, 0.12f, -1.05f},
                                            Vector3{-0.74f, 0.12f, 1.05f}, Vector3{0.74f, 0.12f, 1.05f}}) {
                    // The start point follows the car's tilt, but the ray runs straight down in
                    // world space. On a level car it goes from 0.12 above the origin to 0.60
                    // below.
                    query.from = car->to_global(wheel);
                    query.to = query.from + Vector3{0, -0.72f, 0};
                    benchmark::DoNotOptimize(scene.world.intersect_ray(query));
                }
            }
        }
        // One step per iteration makes the reported time a time per step, plus the 120 ray queries
        // in the second variant.
        scene.tree.step_physics(1);
    }
    state.SetLabel(rays ? "30 cars, with_wheel_rays" : "30 cars");
}

}  // namespace

BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
