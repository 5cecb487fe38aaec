// Carrier forces, the climbing assistance and the terrain tables.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/math/mathf.hpp"
#include "game/vehicles/terrain_balance.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/vehicles/vehicle_support.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Length of the one physics tick that a test runs and measures. A force held for it leaves force ×
// STEP of momentum, so 6000 N gives 100 N·s.
constexpr double STEP = 1.0 / 60.0;

// Two undamped 1000 kg cars floating apart in a world without gravity, so one physics step shows
// exactly the momentum each received.
struct Pair {
    // Members are initialised in declaration order and lean on earlier ones: root and world come
    // from tree, and make() attaches the cars to root. Moving tree or root below its users would
    // read a member that is not set yet.
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    PhysicsWorld& world = tree.service<PhysicsWorld>();
    VehicleBody* car = make("Car", {0, 0, 0});
    VehicleBody* carrier = make("Carrier", {0, -3, 0});
    std::vector<RigidBody3D*> competitors{car, carrier};

    // One step first: forces reach only bodies the physics world has already built.
    Pair() {
        world.set_gravity({});
        step();
    }
    VehicleBody* make(std::string name, const Vector3& at) {
        auto* body = root->emplace_child<VehicleBody>(std::move(name));
        body->set_mass(1000.0f);
        // Both cars float at rest, the state in which an engine may put a body to sleep. Keeping
        // them awake leaves the measured motion to the applied forces alone.
        body->set_can_sleep(false);
        body->set_global_position(at);
        // This key marks the body as a car: once a test removes it, accepts() refuses the body and
        // deck_impact() ignores its hits. The climbing tests overwrite the 0 with the model they
        // need.
        body->set_meta(vehicle_metas::MODEL, 0);
        body->emplace_child<CollisionShape3D>("Shape", BoxShape3D::make({1, 1, 1}));
        return body;
    }
    void step() { tree.step_physics(1); }
    static Vector3 momentum(const RigidBody3D& b) { return b.linear_velocity() * b.mass(); }
};

// Builds a wheel contact by hand, so climb() can be tested without a real collision. The default
// 5000 N·s in one step stands for 300000 N of normal force, far above the pushes expected in the
// table below, so the normal force limit stays out of play unless a test passes a small impulse.
// The shape number tells wheels apart.
ContactSample flank_row(RigidBody3D* other, const Vector3& normal, int shape, float impulse = 5000.0f) {
    ContactSample row;
    row.other = other;
    row.normal = normal;
    row.impulse = normal * impulse;
    row.wheel = true;
    row.shape = shape;
    row.point = row.self_point = {0, 0, -1};
    return row;
}

}  // namespace

// Being a car is not enough and being listed is not enough: the carrier is refused when the list
// holds just the other car, and again when it is listed but has lost its model key. A null body is
// refused without being read.
TEST(VehicleSupport, AcceptsOnlyCompetingCars) {
    Pair p;
    EXPECT_TRUE(vehicle_support::accepts(p.carrier, p.competitors));
    EXPECT_FALSE(vehicle_support::accepts(p.carrier, {p.car}));
    p.carrier->remove_meta(vehicle_metas::MODEL);
    EXPECT_FALSE(vehicle_support::accepts(p.carrier, p.competitors));
    EXPECT_FALSE(vehicle_support::accepts(nullptr, p.competitors));
}

// The carrier's share is its wheel contacts over the wheel count passed last: 2 of 4 gives 0.5.
// The car gains -6000 / 60 = -100 N·s and the free carrier +50. A frozen carrier takes nothing,
// yet the car's own force is not reduced.
TEST(VehicleSupport, TyreForcesAreSharedWithTheCarriersUnderTheWheels) {
    const struct {
        const char* name;
        bool frozen;
        float carrier_share;  // of the force, received backwards
    } cases[] = {{"two of four wheels on a free carrier", false, 0.5f}, {"on a frozen carrier", true, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        p.carrier->set_freeze_enabled(c.frozen);
        const Vector3 f{0, 0, -6000.0f};
        const std::vector<CarrierContact> supports = {{p.carrier, {-0.5f, -0.5f, 0}}, {p.carrier, {0.5f, -0.5f, 0}}};
        vehicle_support::force(*p.car, f, supports, 4);
        p.step();
        EXPECT_NEAR(Pair::momentum(*p.car).z, f.z * STEP, 1.0) << "the car always receives the whole force";
        EXPECT_NEAR(Pair::momentum(*p.carrier).z, -f.z * c.carrier_share * STEP, 1.0);
        // Applied symmetrically either side of the centre line: no spin.
        EXPECT_NEAR(p.car->angular_velocity().y, 0.0f, 1e-4f);
    }
}

// One contact out of two wheels returns half the torque with the opposite sign. Both cars have the
// same mass and box, hence the same inertia, so the ratio of their spins equals the ratio of the
// torques, -0.5.
TEST(VehicleSupport, TorquesPushBackOnTheCarrier) {
    Pair p;
    const std::vector<CarrierContact> supports = {{p.carrier, {0, -0.5f, 0}}};
    vehicle_support::torque(*p.car, {0, 2000.0f, 0}, supports, 2);
    p.step();
    EXPECT_GT(p.car->angular_velocity().y, 0.0f);
    EXPECT_LT(p.carrier->angular_velocity().y, 0.0f);
    EXPECT_NEAR(p.carrier->angular_velocity().y / p.car->angular_velocity().y, -0.5f, 0.01f);
}

// Checks which pedal, model and contact direction let a wheel push its car up. The expected values
// are written as products: MANTA gets 1000 × 11.5 × 1.0 × 0.25 = 2875 N going forward, while TITAN
// in reverse gets 1000 × 16 × 0.25 = 4000 N, without its engine factor. An expected value of -1
// asks just for a clear upward push.
TEST(VehicleSupport, BigWheelsClimbAnotherCarsFlank) {
    const double titan_engine = vehicle_catalog::ENGINE[10];
    const struct {
        const char* name;
        int model;
        double wheel_radius;  // 0: no key
        bool gas, brake;
        double reverse_power;
        Vector3 normal;
        double expected;  // upward push in N
    } cases[] = {
        {"TITAN forward into a flank", 10, 0.69, true, false, 0, {0, 0, 1}, 1000 * 11.5 * titan_engine * 0.25},
        {"MANTA forward", 12, 0.6, true, false, 0, {0, 0, 1}, 1000 * 11.5 * 1.0 * 0.25},
        {"TITAN reversing into a car", 10, 0.69, false, true, 1.0, {0, 0, -1}, 1000 * 16.0 * 0.25},
        {"TITAN braking without reverse power", 10, 0.69, false, true, 0.0, {0, 0, -1}, 0},
        {"PUCE has no wheel radius", 0, 0, true, false, 0, {0, 0, 1}, 0},
        {"gas and brake together", 12, 0.6, true, true, 0, {0, 0, 1}, 0},
        {"a floor, not a flank", 12, 0.6, true, false, 0, Vector3{0, 0.6f, 0.8f}, 0},
        {"a flank behind the car", 12, 0.6, true, false, 0, {0, 0, -1}, 0},
        {"a steep floor still counts for TITAN", 10, 0.69, true, false, 0, Vector3{0, 0.9f, 0.436f}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        // The carrier stays at this place in the reversing case too, which still expects a push.
        // The side of the flank is therefore taken from the sample's normal: +Z is a flank ahead,
        // -Z one behind.
        p.carrier->set_global_position({0, 0, -3});
        p.car->set_meta(vehicle_metas::MODEL, c.model);
        // MANTA is left without the key and its row expects a factor of 1.0, so a missing engine
        // value must count as neutral.
        if (c.model == 10) p.car->set_meta(vehicle_metas::ENGINE, titan_engine);
        if (c.wheel_radius > 0) p.car->set_meta(vehicle_metas::WHEEL_RADIUS, c.wheel_radius);
        // The same wheel touches twice: it pushes once.
        p.car->contact_samples = {flank_row(p.carrier, c.normal.normalized(), 2),
                                  flank_row(p.carrier, c.normal.normalized(), 2)};
        vehicle_support::climb(*p.car, p.competitors, c.gas, c.brake, STEP, c.reverse_power);
        p.step();
        // Dividing the momentum by the step length turns it back into the mean force in newtons,
        // the unit of the table.
        const double up = Pair::momentum(*p.car).y / STEP;
        if (c.expected >= 0) EXPECT_NEAR(up, c.expected, 5.0);
        else EXPECT_GT(up, 100.0);
        // The push is an exchange between the two cars: what lifts one presses the other down by
        // the same amount, so no momentum is created.
        EXPECT_NEAR(Pair::momentum(*p.carrier).y, -Pair::momentum(*p.car).y, 1.0);
    }
}

// Without the limit this setup would give MANTA's 2875 N from the table above. The weak contact
// allows 1.2 × 600 N = 720 N, so the result shows the cap and not the engine.
TEST(VehicleSupport, ThePushIsLimitedByTheContactsNormalForce) {
    Pair p;
    p.car->set_meta(vehicle_metas::MODEL, 12);
    p.car->set_meta(vehicle_metas::WHEEL_RADIUS, 0.6);
    // 10 N·s in a step is 600 N of normal force: at most 720 N of push.
    p.car->contact_samples = {flank_row(p.carrier, {0, 0, 1}, 1, 10.0f)};
    vehicle_support::climb(*p.car, p.competitors, true, false, STEP);
    p.step();
    EXPECT_NEAR(Pair::momentum(*p.car).y / STEP, 720.0, 2.0);
}

// The last four numbers of a row are grip, traction, brake and drag. Looseness changes the first
// three but not drag in the two GECKO rows: grip goes from 1.24 to 1.36 while drag stays 0.77.
// Model 4 gains lower drag on track 1 and is neutral on track 0, so the effect depends on the pair
// and not on the model alone.
TEST(TerrainBalance, Affinities) {
    SurfaceSample ice;
    SurfaceSample snow;
    snow.loose = 1.0;
    SurfaceSample half;
    half.loose = 0.5;
    const struct {
        int model, track;
        SurfaceSample surface;
        double grip, traction, brake, drag;
    } cases[] = {
        {2, 4, ice, 1.24, 1.16, 1.22, 0.77},     // GECKO on glacier ice
        {2, 4, snow, 1.36, 1.28, 1.36, 0.77},    // and on loose snow: braking takes LOOSE_GRIP
        {13, 3, ice, 0.888, 0.895, 0.888, 1.28}, // NÉON on the moon road keeps 35 % of its loose side
        {3, 2, half, 0.89, 0.9, 0.89, 1.22},
        {4, 1, snow, 1, 1, 1, 0.86},
        {4, 0, snow, 1, 1, 1, 1},
        {99, 4, ice, 0.8, 0.88, 0.82, 1.28},     // ids clamp to the table
    };
    for (const auto& c : cases) {
        const auto a = terrain_balance::affinity(c.model, c.surface, c.track);
        EXPECT_NEAR(a.grip, c.grip, 1e-9) << c.model << " on " << c.track;
        EXPECT_NEAR(a.traction, c.traction, 1e-9) << c.model << " on " << c.track;
        EXPECT_NEAR(a.brake, c.brake, 1e-9) << c.model << " on " << c.track;
        EXPECT_NEAR(a.drag, c.drag, 1e-9) << c.model << " on " << c.track;
    }
}

// The two modules must agree on the rating of each catalogue id, so a vehicle added to one table
// needs the same value in the other.
TEST(TerrainBalance, IceRatingsMatchTheCatalogue) {
    for (int id = 0; id < vehicle_catalog::COUNT; ++id)
        EXPECT_EQ(terrain_balance::ice_rating(id), vehicle_catalog::ICE_RATINGS[id]) << id;
}

// What counts is the change of velocity, impulse over mass: 1500 N·s on 1000 kg is 1.5 m/s and
// gives a full 1.0, while 300 N·s gives nothing. A lengthwise push needs a lever arm: 3000 N·s
// through the origin scores 0, but 2000 N·s at 1.1 m to the side scores 1.
TEST(TerrainBalance, DeckImpactsComeFromTheSideOrOffCentre) {
    Pair p;
    p.carrier->set_global_position({0, 0, 0});
    const struct {
        const char* name;
        Vector3 impulse;  // N·s on the 1000 kg car
        Vector3 point;
        double expected;
    } cases[] = {
        {"a push along the length through the origin", {0, 0, 3000}, {0, 0, -2}, 0.0},
        {"a side hit of 1.5 m/s", {1500, 0, 0}, {-1, 0, 0}, 1.0},
        {"a side hit of 0.3 m/s", {300, 0, 0}, {-1, 0, 0}, 0.0},
        {"a push along the length 1.1 m off centre", {0, 0, 2000}, {1.1f, 0, -2}, 1.0},
        {"the vertical part does not count", {0, 5000, 0}, {-1, 0, 0}, 0.0},
    };
    for (const auto& c : cases) {
        ContactSample row;
        row.other = p.carrier;
        row.impulse = c.impulse;
        row.point = c.point;
        EXPECT_NEAR(terrain_balance::deck_impact(*p.car, {row}), c.expected, 1e-6) << c.name;
    }
    // Hits from anything but a car do not unsettle.
    p.carrier->remove_meta(vehicle_metas::MODEL);
    // The impulse matches the side hit that scored 1.0 in the table; with the model key gone from
    // the other body it must score exactly 0.
    ContactSample row;
    row.other = p.carrier;
    row.impulse = {1500, 0, 0};
    EXPECT_EQ(terrain_balance::deck_impact(*p.car, {row}), 0.0);
}
