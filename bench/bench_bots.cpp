// Cost of the computer drivers per fixed step: the truck director over six cars, five King bots
// chasing on the docks route, and one 60 m corridor test (the costliest query a bot makes, at
// most every 0.25 s per bot) over a physics ground.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "game/bots/bot_navigation.hpp"
#include "game/bots/king_bot.hpp"
#include "game/bots/king_bot_scene.hpp"
#include "game/trailer/deck_scene.hpp"
#include "game/trailer/truck_director.hpp"
#include "game/tracks/circuit.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace {

using namespace velkstra;
using namespace velkstra::game;

// Each timed pass adds this to the scene's clock and, where a driver is stepped, passes it on as
// the delta, so elapsed() and the step length agree.
constexpr double STEP = 1.0 / 60.0;

// A deck without geometry: every ray misses and its surface adds no velocity, so the timings hold
// the drivers' own work rather than ray casts.
class BenchDeck : public DeckScene {
public:
    Transform3D pose;
    Transform3D trailer_transform() const override { return pose; }
    std::optional<DeckRayHit> cast_ray(const Vector3&, const Vector3&, double, std::uint64_t) const override {
        return std::nullopt;
    }
    Vector3 support_velocity(const Vector3&) const override { return {}; }
};

// One fixed picture of a race serves both interfaces, and members with the same signature in both
// bases are overridden once. The benchmarks advance only `clock`; `station` and the deck's pose
// stay put.
class BenchScene : public KingBotScene, public TruckDirectorScene {
public:
    std::unique_ptr<Circuit> route = Circuit::create(Circuit::DOCKS);
    BenchDeck deck;
    TruckDirector truck;
    std::vector<std::unique_ptr<RigidBody3D>> bodies;
    mutable std::vector<RigidBody3D*> kept_cars;  // the competitor list handed out
    // Stays null except in the corridor benchmark, so physics() hands the other two no world.
    PhysicsWorld* world = nullptr;
    double clock = 5.0;
    double station = 200.0;

    BenchScene() {
        // Sampled from `station`, so the trailer's pose matches what path_distance() reports.
        deck.pose = route->sample(station);
        for (int i = 0; i < 6; ++i) {
            // Cars line up behind the trailer, 12 m apart on alternating sides: i = 0 gives
            // distance 170 at lane -2, i = 1 gives 158 at +2, i = 5 gives 110 at +2.
            const Transform3D pose = route->sample(station - 30.0 - 12.0 * i, (i % 2 ? 2.0 : -2.0));
            auto car = std::make_unique<RigidBody3D>("Car");
            car->set_global_transform(Transform3D(pose.basis, pose.origin + Vector3(0, 0.5f, 0)));
            car->set_meta(vehicle_metas::MODEL, 1);
            // Forward is the basis's negative Z axis. The cars get 10 along it against the
            // trailer's 12, so the reported speeds have the trailer pulling away.
            car->set_linear_velocity(-pose.basis.column(2) * 10.0f);
            bodies.push_back(std::move(car));
        }
    }

    // Shared members.
    int track_id() const override { return Circuit::DOCKS; }
    double elapsed() const override { return clock; }
    int difficulty() const override { return 1; }
    double path_distance() const override { return station; }
    const Circuit* circuit() const override { return route.get(); }
    Vector3 trailer_velocity() const override { return -deck.pose.basis.column(2) * 12.0f; }

    // Game scene.
    const std::vector<RigidBody3D*>& competitors() const override {
        return keep_competitors(kept_cars, [this](auto&& add) {
            for (const auto& b : bodies) add(b.get());
        });
    }
    const CollisionObject3D* ground() const override { return nullptr; }
    PhysicsWorld* physics() const override { return world; }
    const DeckScene* deck_scene() const override { return &deck; }
    const TruckDirector* director() const override { return &truck; }

    // Director scene.
    bool moving() const override { return true; }
    bool launching() const override { return false; }
    Transform3D truck_pose(double distance, double lane) const override { return route->drive_sample(distance, lane); }
    Transform3D trailer_transform() const override { return deck.pose; }
    double trailer_heading() const override { return 0.0; }
    double tractor_heading() const override { return 0.0; }
    bool forest_branch() const override { return false; }
    const std::vector<TruckSceneCar>& director_cars() const override {
        // The returned reference is to this one list, refilled on every call: a later call
        // overwrites what an earlier caller still holds. Without the clear it would grow by six
        // cars each time.
        cars.clear();
        for (const auto& b : bodies) cars.push_back({b->global_position(), b->linear_velocity(), false, 0.0});
        return cars;
    }
    mutable std::vector<TruckSceneCar> cars;
    double best_deck_hold() const override { return 0.0; }
};

// Holds no state, so all five bots can share one instance. Its speed matches the velocity the
// scene gives the car bodies.
class StillDrive : public BotDrive {
public:
    double speed() const override { return 10.0; }
    bool road_contact() const override { return true; }
};

void BM_TruckDirectorStep(benchmark::State& state) {
    BenchScene scene;
    // A fixed seed gives every run the same starting point; the director's state then carries over
    // from one timed step to the next.
    scene.truck.set_seed(7);
    scene.truck.reset();
    for (auto _ : state) {
        scene.clock += STEP;
        benchmark::DoNotOptimize(scene.truck.step(scene, STEP));
    }
}
BENCHMARK(BM_TruckDirectorStep);

void BM_FiveKingBotsStep(benchmark::State& state) {
    BenchScene scene;
    std::vector<std::unique_ptr<KingBot>> bots;
    StillDrive drive;
    for (int k = 0; k < 5; ++k) {
        bots.push_back(std::make_unique<KingBot>(k));
        bots.back()->set_competition_seed(KingBot::competition_seed_for(99, k));
        // Bots 0 to 4 take bodies 1 to 5, leaving body 0 as a competitor without a bot. The scene
        // keeps ownership, and a sixth bot would index past the last body.
        bots.back()->body = scene.bodies[static_cast<std::size_t>(k + 1)].get();
        bots.back()->drive = &drive;
    }
    for (auto _ : state) {
        scene.clock += STEP;
        // One iteration steps all five bots, so divide the reported time by five for the cost of
        // one.
        for (auto& bot : bots) benchmark::DoNotOptimize(bot->step(scene, STEP));
    }
}
BENCHMARK(BM_FiveKingBotsStep);

void BM_SixtyMetreCorridor(benchmark::State& state) {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    BenchScene scene;
    // The world belongs to the tree, which is declared before the scene and so outlives this
    // pointer. The scene's cars are never added to the tree; the ground is the only body put
    // there.
    scene.world = &tree.service<PhysicsWorld>();
    auto ground = std::make_unique<StaticBody3D>("Ground");
    std::vector<Vector3> faces;
    for (int i = 0; i < 20; ++i)
        for (int k = 0; k < 20; ++k) {
            const float x0 = -100.0f + 10.0f * i, z0 = -100.0f + 10.0f * k, x1 = x0 + 10.0f, z1 = z0 + 10.0f;
            // Two triangles per 10 m cell, both wound to face up (+Y): 20 by 20 cells make 800
            // triangles, a flat 200 m square centred on the origin.
            faces.insert(faces.end(), {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z0}, {x1, 0, z0}, {x0, 0, z1}, {x1, 0, z1}});
        }
    ground->emplace_child<CollisionShape3D>("Mesh", ConcavePolygonShape3D::make(faces));
    root->add(std::move(ground));
    for (auto _ : state)
        benchmark::DoNotOptimize(bot_navigation::corridor(scene, Vector3(-30, 0, 0), Vector3(29.5f, 0, 0)));
}
BENCHMARK(BM_SixtyMetreCorridor);

}  // namespace

BENCHMARK_MAIN();
