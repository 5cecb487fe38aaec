/*
 * Measures the collision bodies of the headless cars and compares them with the drawn model files,
 * with the bodies the model factory builds and with fixed figures, then drops a few cars to see
 * them rest upright. Shape nodes are turned back into colliders and reduced to bounds, for a whole
 * body or one shape at a time, so bodies built in different ways can be compared. Bounds start
 * inverted, low at 1e9 and high at -1e9, so that the first shape sets both. The tractor is
 * measured the same way.
 */
#include "game/server/collision_assets.hpp"

#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/gltf_loader.hpp"
#include "engine/physics/physics_scene.hpp"
#include "game/vehicles/vehicle_colliders.hpp"
#include "game/car_view/cartoon_models.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/catalog/vehicle_metas.hpp"

namespace velkstra::game {
namespace {

namespace vc = vehicle_colliders;

// What a body's colliders cover, read back from the shape nodes the module added.
void shape_bounds(CollisionObject3D& body, Vector3& low, Vector3& high) {
    // Low and high are widened and not reset here, so the caller must start them inverted.
    for (CollisionShape3D* node : body.shape_nodes()) {
        vc::Collider c;
        // With the node's transform in the body, the bounds come out in body space and not around
        // each shape's own centre.
        c.transform = node->transform_in_body();
        const auto& shape = node->shape();
        if (auto box = std::dynamic_pointer_cast<BoxShape3D>(shape)) {
            c.kind = vc::ShapeKind::Box;
            c.size = box->size();
        } else if (auto hull = std::dynamic_pointer_cast<ConvexPolygonShape3D>(shape)) {
            c.kind = vc::ShapeKind::Convex;
            c.points = hull->points();
        } else if (auto capsule = std::dynamic_pointer_cast<CapsuleShape3D>(shape)) {
            c.kind = vc::ShapeKind::Capsule;
            c.radius = capsule->radius();
            c.height = capsule->height();
        } else if (auto cylinder = std::dynamic_pointer_cast<CylinderShape3D>(shape)) {
            // The axis is checked here because it is not copied into the collider, so the bounds
            // could not tell a wheel that lies another way.
            EXPECT_EQ(cylinder->axis(), Axis::X) << "wheels roll about x";
            c.kind = vc::ShapeKind::Cylinder;
            c.radius = cylinder->radius();
            c.height = cylinder->height();
        }
        vc::extend_bounds(c, low, high);
    }
}

// The headless car must be the drawn car without its drawing: same pivots, same envelope as the
// model file the renderer would load.
TEST(CollisionAssets, HeadlessCarsMatchTheirCartoonModels) {
    for (int id = 0; id < vc::COUNT; ++id) {
        SCOPED_TRACE("vehicle " + std::to_string(id));
        StaticBody3D body("Car");
        const auto parts = collision_assets::car(body, id);
        ASSERT_EQ(parts.wheels.size(), 4u);
        ASSERT_EQ(parts.fronts.size(), 2u);
        // The wheels come in the order front, rear, front, rear, so the front ones are at 0 and 2.
        EXPECT_EQ(parts.fronts[0], parts.wheels[0]);
        EXPECT_EQ(parts.fronts[1], parts.wheels[2]);

        GltfResult model = load_gltf_scene(files::asset_path(cartoon_models::CARS[static_cast<std::size_t>(id)].file));
        ASSERT_TRUE(model.ok) << model.reason;
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(parts.wheels[i]->child_count(), 1);
            EXPECT_EQ(parts.wheels[i]->child(0)->name(), "Roll");
            // Pivots are matched by name, so the model file may nest them or order them
            // differently. That is also why the drawn side uses its global position.
            auto* drawn = model.root->find_child_as<Node3D>(parts.wheels[i]->name());
            ASSERT_NE(drawn, nullptr) << parts.wheels[i]->name();
            EXPECT_TRUE(parts.wheels[i]->position().is_equal_approx(drawn->global_position(), 1e-4f));
        }

        Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
        shape_bounds(body, low, high);
        EXPECT_NEAR(low.y, -0.5f, 1e-4f) << "every car's wheels touch y = -0.5";
        EXPECT_EQ(body.get_meta(vehicle_metas::MODEL_ID), id);
        for (const char* key : {"half_width", "half_length", "axle", "wheelbase", "roof_height"})
            EXPECT_TRUE(body.get_meta(key).is_number()) << key;
        // Vehicle 10 is the case between the two limits: it has contact positions but no radii of
        // its own.
        EXPECT_EQ(body.has_meta(vehicle_metas::WHEEL_CONTACT_POSITIONS), id >= 10);
        EXPECT_EQ(body.has_meta(vehicle_metas::WHEEL_CONTACT_RADII), id >= 11);
        int cylinders = 0;
        for (CollisionShape3D* node : body.shape_nodes()) cylinders += node->shape()->type() == ShapeType::Cylinder;
        EXPECT_EQ(cylinders, 4) << "the wheels are the only cylinders";
    }
}

// What two bodies are compared by: the kind of shape and the space it fills, whatever the order in
// which the shapes were added.
struct ShapeSummary {
    ShapeType type;
    Vector3 low, high;
};

std::vector<ShapeSummary> summaries(CollisionObject3D& body) {
    std::vector<ShapeSummary> out;
    for (CollisionShape3D* node : body.shape_nodes()) {
        // A temporary body holding just this shape, at the same transform, lets shape_bounds
        // measure it alone.
        StaticBody3D one("One");
        auto* copy = one.emplace_child<CollisionShape3D>(node->shape(), node->transform_in_body());
        (void)copy;
        ShapeSummary s{node->shape()->type(), Vector3(1e9f, 1e9f, 1e9f), Vector3(-1e9f, -1e9f, -1e9f)};
        shape_bounds(one, s.low, s.high);
        out.push_back(s);
    }
    return out;
}

// Compares numbers with a tolerance of 1e-5, so an integer 1 equals 1.0 and rounding is forgiven.
// Arrays are compared element by element, and those of unequal length fall through to the exact
// comparison, which fails. Objects are compared exactly.
bool same_numbers(const Record& a, const Record& b) {
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) < 1e-5;
    if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_numbers(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// Two paths from the one collider table: the headless bodies and the builders' bodies that the
// drawn cars stand on. A divergence would let a server and a phone disagree about the cars.
TEST(CollisionAssets, HeadlessCarsEqualTheBuiltCars) {
    for (int id = 0; id < vc::COUNT; ++id) {
        SCOPED_TRACE("vehicle " + std::to_string(id));
        StaticBody3D headless("Headless"), built("Built");
        collision_assets::car(headless, id);
        ModelFactory factory;
        const VehicleParts parts = factory.car_model(built, Color(1, 1, 1), id);

        // Each built shape may serve as a twin once. Two identical headless shapes therefore need
        // two built ones, and whatever remains at the end has no headless twin.
        auto remaining = summaries(built);
        for (const ShapeSummary& s : summaries(headless)) {
            const auto match = std::find_if(remaining.begin(), remaining.end(), [&](const ShapeSummary& o) {
                return o.type == s.type && o.low.is_equal_approx(s.low, 2e-3f) && o.high.is_equal_approx(s.high, 2e-3f);
            });
            EXPECT_NE(match, remaining.end()) << "no built collider like the headless one from (" << s.low.x << ", " << s.low.y
                                              << ", " << s.low.z << ") to (" << s.high.x << ", " << s.high.y << ", " << s.high.z << ")";
            // Erasing the end iterator would be undefined, so a shape without a match is only
            // reported.
            if (match != remaining.end()) remaining.erase(match);
        }
        EXPECT_TRUE(remaining.empty()) << remaining.size() << " built colliders have no headless twin";

        // Goes through the headless keys. One missing from the built body reads as null and fails
        // against its value, while keys that only the built body has are not looked at.
        for (const auto& [key, value] : headless.meta().items())
            EXPECT_TRUE(same_numbers(built.get_meta(key, Record()), value)) << key << ": built " << built.get_meta(key, Record()).dump()
                                                                           << ", headless " << value.dump();
        ASSERT_EQ(parts.wheels.size(), 4u);
        // Called again just for its wheels, and only after shapes and metadata were compared, so
        // whatever it adds to the body can't disturb the matching.
        const VehicleParts bare = collision_assets::car(headless, id);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(parts.wheels[i]->global_position().is_equal_approx(bare.wheels[i]->position(), 1e-4f)) << "wheel " << i;
    }
}

// The narrowed, lowered and shortened cars: figures their builders publish.
TEST(CollisionAssets, ReshapedCarsKeepThePublishedGeometry) {
    struct Case {
        int id;
        const char* key;
        double value;
    };
    const Case cases[] = {
        {11, "axle", 0.9338850},   {11, "roof_height", 1.0102639}, {11, "wheelbase", 1.035},
        {12, "axle", 0.9657570},   {12, "roof_height", 1.1485371}, {12, "half_length", 1.5919859},
        {13, "axle", 0.9583020},   {13, "wheelbase", 1.25},        {10, "half_width", 1.651},
        {4, "half_length", 2.04},  {9, "roof_height", 1.226},      {6, "half_width", 1.05},
    };
    // The figures have up to seven decimals, and the tolerance of 2e-6 lets only the last of them
    // drift.
    for (const Case& c : cases) EXPECT_NEAR(vc::vehicle(c.id).metas[c.key].get<double>(), c.value, 2e-6) << c.id << " " << c.key;

    // MANTA's turned sills and seats become plain hulls; its wheels keep their radii.
    const auto& manta = vc::vehicle(12);
    for (const vc::Collider& c : manta.colliders) {
        if (c.kind == vc::ShapeKind::Box) {
            EXPECT_TRUE(c.transform.basis == Basis()) << "only unturned boxes stay boxes";
        }
        if (c.kind == vc::ShapeKind::Convex) {
            // An identity transform means the hull's points are already in body space, with the
            // turn worked into them.
            EXPECT_TRUE(c.transform == Transform3D());
        }
    }
    EXPECT_FLOAT_EQ(manta.wheels[1].radius, 0.6f);
    EXPECT_FLOAT_EQ(manta.wheels[0].radius, 0.47f);
    // The rear wheel reaches 0.1 - 0.6 = -0.5, the same ground level that all cars' lowest points
    // are held to above.
    EXPECT_NEAR(manta.wheels[1].center.y, 0.1f, 1e-6f);
    const Record radii = manta.metas["wheel_contact_radii"];
    EXPECT_EQ(radii, Record::parse("[0.47, 0.6, 0.47, 0.6]"));
    // NÉON's ends are pulled in: its rear wheel moves from 1.35 to 1.25.
    EXPECT_NEAR(vc::vehicle(13).wheels[3].center.z, 1.25f, 1e-6f);
    // The same number as this car's axle figure, which is thus measured from the centre line to a
    // wheel and not across the car.
    EXPECT_NEAR(vc::vehicle(13).wheels[2].center.x, 0.9583020f, 1e-6f);
    // Out of the catalogue: vehicle 0.
    EXPECT_EQ(vc::vehicle(14).model_id, 0);
    // A negative id must be caught as well as one past the end, or it would index before the
    // table.
    EXPECT_EQ(vc::vehicle(-1).model_id, 0);
}

// A headless car dropped on flat ground settles on its wheels with its origin 0.5 m up.
TEST(CollisionAssets, AHeadlessCarRestsOnItsWheels) {
    for (const int id : {0, 10, 12, 13}) {
        test_support::PhysicsScene scene;
        scene.ground();
        auto* car = scene.add(std::make_unique<RigidBody3D>("Car"));
        car->set_mass(1000.0f);
        collision_assets::car(*car, id);
        // The wheels reach 0.5 below the origin, so the car starts with them 0.1 above the ground
        // and has a short fall to settle from.
        car->set_position({0, 0.6f, 0});
        scene.steps(120);
        EXPECT_NEAR(car->position().y, 0.5f, 0.05f) << "vehicle " << id;
        // The height of the car's own up vector: 1 is level, and 0.99 allows a tilt of about 8
        // degrees.
        EXPECT_GT(car->global_transform().basis.y().y, 0.99f) << "vehicle " << id;
    }
}

TEST(CollisionAssets, TheTractorGetsItsTwoBoxes) {
    StaticBody3D tractor("Tractor");
    const auto parts = collision_assets::truck(tractor);
    ASSERT_EQ(tractor.shape_nodes().size(), 2u);
    for (CollisionShape3D* node : tractor.shape_nodes()) EXPECT_EQ(node->shape()->type(), ShapeType::Box);
    // Four wheels are returned although the body has only two boxes, so the tractor's wheels carry
    // no collision shape.
    EXPECT_EQ(parts.wheels.size(), 4u);
    Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    shape_bounds(tractor, low, high);
    // The boxes stop 0.455 above the origin's level and rise to 2.57, a span of 2.115.
    EXPECT_NEAR(low.y, 0.455f, 1e-5f);
    EXPECT_NEAR(high.y, 2.57f, 1e-5f);
}

}  // namespace
}  // namespace velkstra::game
