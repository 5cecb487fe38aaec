// What built car bodies report against the catalogue and the model tables: mass, centre of
// mass, collider counts, wheel placement and the geometry metas.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_tree.hpp"
#include "engine/render/material.hpp"
#include "engine/physics/animatable_body3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "game/vehicles/model_factory.hpp"
#include "game/vehicles/special_vehicles.hpp"
#include "game/catalog/vehicle_catalog.hpp"
#include "game/vehicles/vehicle_factory.hpp"
#include "game/catalog/vehicle_metas.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// A built car together with the scene that holds it. Members initialise in declaration order and
// root's initialiser uses tree, so tree has to stay above root. The body pointer is not owning:
// the car lives in the scene, so keep the Built alive while using it.
struct Built {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    VehicleBody* body = nullptr;
    VehicleParts parts;
};

// Builds a car in two stages, as both are needed for a full model: the vehicle factory makes the
// body, then the model factory adds the parts and returns the wheel pivots. The local factory is
// gone on return, while the tests go on using the parts. A number of 0 means none was chosen, and
// the driver's index is shown instead.
std::unique_ptr<Built> build(int model, int driver = 1, int number = 0) {
    auto b = std::make_unique<Built>();
    b->body = b->root->add(vehicle_factory::create_vehicle_body(model, "Car"));
    ModelFactory factory;
    b->parts = factory.car_model(*b->body, Color(1, 0, 0), model, driver, number);
    return b;
}

// Picks out the wheels by shape type, so a cylinder used for any other part of a car would be
// counted as a wheel. The result keeps the order of the body's shape list, which the tests compare
// index by index with the pivots.
std::vector<CollisionShape3D*> wheels_of(const VehicleBody& body) {
    std::vector<CollisionShape3D*> out;
    for (CollisionShape3D* s : body.shape_nodes())
        if (s->shape()->type() == ShapeType::Cylinder) out.push_back(s);
    return out;
}

// Falls back to NAN because no comparison with it holds: a missing key fails EXPECT_NEAR instead
// of passing as some plausible number.
double meta(const VehicleBody& body, std::string_view key) { return vehicle_metas::real(body.meta(), key, NAN); }

// A missing or non-string number gives a text that matches none of the expected ones, so the
// failure message shows what went wrong.
std::string number_text(const VehicleBody& body) {
    const Record number = body.get_meta(vehicle_metas::RACE_NUMBER, Record());
    return number.is_string() ? number.get<std::string>() : "(none)";
}

}  // namespace

// Builds each listed model and compares it with its row, so a change to a model's shape, wheels or
// collider count needs the same change here. The axle and wheelbase columns are single figures
// even where the axles differ: TITAN's is (1.06 + 1.08) / 2 = 1.07, and MANTA's axle is the wider
// rear one, 0.965757.
TEST(VehicleModels, BodiesMatchTheCatalogueAndTheModelTables) {
    // id, colliders (wheels included), half_width, half_length, axle, wheelbase, roof_height, and
    // the right front and right rear wheel centres (the left ones mirror them).
    const struct {
        int id;
        int colliders;
        double half_width, half_length, axle, wheelbase, roof;
        Vector3 front, rear;
    } rows[] = {
        {0, 8, 1.04, 1.56, 0.88, 0.9, 1.04, {0.88f, -0.12f, -0.9f}, {0.88f, -0.12f, 0.9f}},
        {1, 8, 1.04, 1.8, 0.88, 1.04, 0.86, {0.88f, -0.1f, -1.04f}, {0.88f, -0.1f, 1.04f}},
        {2, 16, 1.12, 1.64, 0.94, 1.05, 1.04, {0.94f, -0.07f, -1.05f}, {0.94f, -0.07f, 1.05f}},
        {3, 9, 1.02, 1.78, 0.86, 1.03, 0.71, {0.86f, -0.14f, -1.03f}, {0.86f, -0.14f, 1.03f}},
        {4, 12, 1.125, 2.04, 0.95, 1.2, 1.12, {0.95f, -0.06f, -1.2f}, {0.95f, -0.06f, 1.2f}},
        {5, 8, 1.04, 1.57, 0.88, 0.9, 1.24, {0.88f, -0.12f, -0.9f}, {0.88f, -0.12f, 0.9f}},
        {6, 8, 1.05, 1.9, 0.88, 1.04, 1.245, {0.88f, -0.1f, -1.04f}, {0.88f, -0.1f, 1.04f}},
        {7, 8, 1.04, 1.55, 0.88, 0.9, 1.23, {0.88f, -0.12f, -0.9f}, {0.88f, -0.12f, 0.9f}},
        {8, 8, 1.05, 1.81, 0.88, 1.04, 1.115, {0.88f, -0.1f, -1.04f}, {0.88f, -0.1f, 1.04f}},
        {9, 8, 1.073, 1.458, 0.88, 0.94, 1.226, {0.88f, -0.1f, -0.94f}, {0.88f, -0.1f, 0.94f}},
        // TITAN's axles are not centred: the wheelbase meta is their mean.
        {10, 25, 1.651, 1.817, 1.28, 1.07, 1.815, {1.28f, 0.19f, -1.06f}, {1.28f, 0.19f, 1.08f}},
        {11, 10, 1.14, 1.72925, 0.9338850, 1.035, 1.0102639, {0.933885f, -0.06f, -1.035f}, {0.933885f, -0.06f, 1.035f}},
        // MANTA's rear wheels are larger and stand wider than its fronts.
        {12, 46, 1.21, 1.5919859, 0.9657570, 0.94, 1.1485371, {0.9435045f, -0.03f, -0.94f}, {0.965757f, 0.1f, 0.94f}},
        {13, 16, 1.16, 1.96, 0.9583020, 1.25, 0.85, {0.958302f, -0.07f, -1.25f}, {0.958302f, -0.07f, 1.25f}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        auto b = build(r.id);
        const VehicleBody& body = *b->body;
        EXPECT_FLOAT_EQ(body.mass(), static_cast<float>(vehicle_catalog::MASS[r.id]));
        EXPECT_FLOAT_EQ(body.center_of_mass().y, static_cast<float>(vehicle_catalog::COM_Y[r.id]));
        EXPECT_EQ(body.center_of_mass().x, 0.0f);
        EXPECT_EQ(vehicle_metas::integer(body.meta(), vehicle_metas::MODEL, -1), r.id);
        EXPECT_EQ(vehicle_metas::integer(body.meta(), vehicle_metas::MODEL_ID, -1), r.id);
        EXPECT_EQ(static_cast<int>(body.shape_nodes().size()), r.colliders);
        EXPECT_NEAR(meta(body, vehicle_metas::HALF_WIDTH), r.half_width, 1e-6);
        EXPECT_NEAR(meta(body, vehicle_metas::HALF_LENGTH), r.half_length, 1e-6);
        EXPECT_NEAR(meta(body, vehicle_metas::AXLE), r.axle, 1e-6);
        EXPECT_NEAR(meta(body, vehicle_metas::WHEELBASE), r.wheelbase, 1e-6);
        EXPECT_NEAR(meta(body, vehicle_metas::ROOF_HEIGHT), r.roof, 1e-6);

        // Exactly four cylinders, each touching y = −0.5, two on each side, two in front.
        const auto wheels = wheels_of(body);
        ASSERT_EQ(wheels.size(), 4u);
        int left = 0, front = 0;
        for (CollisionShape3D* w : wheels) {
            const auto* c = static_cast<const CylinderShape3D*>(w->shape().get());
            EXPECT_EQ(c->axis(), Axis::X);
            // Centre height less radius is the lowest point of the wheel. MANTA's fronts give
            // -0.03 - 0.47 and its rears 0.1 - 0.6, both -0.5, so wheels of unequal size still
            // stand on one plane.
            EXPECT_NEAR(w->transform().origin.y - c->radius(), -0.5, 1e-5);
            left += w->transform().origin.x < 0;
            front += w->transform().origin.z < 0;
        }
        EXPECT_EQ(left, 2);
        EXPECT_EQ(front, 2);
        ASSERT_EQ(b->parts.wheels.size(), 4u);
        ASSERT_EQ(b->parts.fronts.size(), 2u);
        // Pivots and wheel colliders in wheel order: front left, rear left, front right, rear right.
        const Vector3 mirror(-1, 1, 1);
        // The product is taken per component, so it flips x alone: a right front at 0.88 gives a
        // left front at -0.88 with the same height and z.
        const Vector3 expected[4] = {r.front * mirror, r.rear * mirror, r.front, r.rear};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(b->parts.wheels[i]->position().is_equal_approx(expected[i], 1e-5f)) << "pivot " << i;
            EXPECT_TRUE(wheels[i]->transform().origin.is_equal_approx(expected[i], 1e-5f)) << "wheel collider " << i;
        }
        // These compare pointers: the steered fronts are the very same pivots as wheels 0 and 2,
        // so turning a front turns that wheel.
        EXPECT_EQ(b->parts.fronts[0], b->parts.wheels[0]);
        EXPECT_EQ(b->parts.fronts[1], b->parts.wheels[2]);
    }
}

// The metas come in by id: contact positions and a single wheel radius from 10 up, radii per wheel
// from 11 up. Id 10 therefore has positions but no radius list, and code reading these metas must
// cope with either being absent.
TEST(VehicleModels, OnlyTheBigFourListTheirOwnWheelContacts) {
    for (int id = 0; id < vehicle_catalog::COUNT; ++id) {
        SCOPED_TRACE(id);
        auto b = build(id);
        const Record& m = b->body->meta();
        const auto points = vehicle_metas::four_points(m, vehicle_metas::WHEEL_CONTACT_POSITIONS);
        EXPECT_EQ(points.has_value(), id >= 10);
        EXPECT_EQ(m.contains(vehicle_metas::WHEEL_CONTACT_RADII), id >= 11);
        EXPECT_EQ(m.contains(vehicle_metas::WHEEL_RADIUS), id >= 10);
        if (!points) continue;
        // Listed left front, left rear, right front, right rear, matching the wheel colliders.
        EXPECT_LT((*points)[0].x, 0.0f);
        EXPECT_LT((*points)[0].z, 0.0f);
        EXPECT_LT((*points)[1].x, 0.0f);
        EXPECT_GT((*points)[1].z, 0.0f);
        EXPECT_GT((*points)[2].x, 0.0f);
        EXPECT_LT((*points)[2].z, 0.0f);
        const auto wheels = wheels_of(*b->body);
        // Each listed point must coincide with the centre of some wheel collider, in whatever
        // order the colliders come, so moving a wheel means moving its contact point as well.
        for (const Vector3& p : *points) {
            bool matched = false;
            for (CollisionShape3D* w : wheels) matched |= w->transform().origin.is_equal_approx(p, 1e-5f);
            EXPECT_TRUE(matched) << p.x << " " << p.y << " " << p.z;
        }
    }
    auto manta = build(12);
    // Radii run in the same order as the positions, left front, left rear, right front, right
    // rear, hence the alternating 0.47 and 0.6.
    const Record& radii = manta->body->meta()[std::string(vehicle_metas::WHEEL_CONTACT_RADII)];
    EXPECT_EQ(radii, Record::array({0.47, 0.6, 0.47, 0.6}));
}

// The number is stored as text, padded to two digits: 7 becomes "07", while 42 stays as it is.
// With number 0 the driver's index is used, so driver 3 gives "03". Model 10 shows its number
// unpadded, "7" and "4".
TEST(VehicleModels, RacingNumbers) {
    const struct {
        int model, driver, number;
        const char* text;
    } cases[] = {
        {0, 1, 7, "07"}, {0, 3, 0, "03"}, {12, 2, 42, "42"}, {10, 1, 7, "7"}, {10, 4, 0, "4"}, {9, 5, 0, "05"},
    };
    for (const auto& c : cases) {
        auto b = build(c.model, c.driver, c.number);
        EXPECT_EQ(number_text(*b->body), c.text) << c.model << " " << c.number;
        EXPECT_EQ(b->body->find_child("RaceNumber", false), nullptr) << "the view draws the number";
    }
}

// Covers an id below the range, the first one past its end and one far beyond. The metas must
// report 0, the model really built, and not the id that was asked for, since the tests above use
// ids to index the catalogue.
TEST(VehicleModels, UnknownIdsBuildTheFirstCar) {
    for (const int id : {-1, 14, 99}) {
        auto b = build(id);
        EXPECT_EQ(vehicle_metas::integer(b->body->meta(), vehicle_metas::MODEL, -1), 0);
        EXPECT_EQ(vehicle_metas::integer(b->body->meta(), vehicle_metas::MODEL_ID, -1), 0);
        EXPECT_FLOAT_EQ(b->body->mass(), 700.0f);
    }
}

// Uses the body straight from the vehicle factory, without a model, so these settings must be in
// place before any parts are added.
TEST(VehicleModels, BodySettingsTheDrivingModelIsTunedFor) {
    auto body = vehicle_factory::create_vehicle_body(3);
    EXPECT_TRUE(body->is_contact_monitor_enabled());
    EXPECT_EQ(body->max_contacts_reported(), 12);
    EXPECT_FLOAT_EQ(body->linear_damp(), 0.08f);
    EXPECT_FLOAT_EQ(body->angular_damp(), 1.6f);
    ASSERT_TRUE(body->physics_material_override());
    EXPECT_FLOAT_EQ(body->physics_material_override()->friction, 0.08f);
    EXPECT_FLOAT_EQ(body->physics_material_override()->bounce, 0.0f);
    EXPECT_FALSE(body->is_continuous_collision_detection());
    // CARROSSE has no tilt damping at all: 0, not a missing key.
    auto carrosse = vehicle_factory::create_vehicle_body(9);
    EXPECT_EQ(carrosse->get_meta(vehicle_metas::ROLL_DAMP), Record(0.0));
}

// Checks single points before and after reshaping, with the model id as second argument. Model 13
// is narrowed by 2.32 / 2.45 = 0.94694, and z -1.35 lands on its front axle at -1.25. Length is
// not scaled by one factor: 2.02 shrinks by about 0.935, 1.35 by about 0.926. Where EXPECT_EQ is
// used the coordinate must come through untouched, as for model 11 at heights 0.45 and -0.3,
// though its 1.36 drops to 1.18.
TEST(VehicleModels, ReshapingPoints) {
    using vehicle_g1::point;
    EXPECT_NEAR(point({1, 0.5f, 0}, 13).x, 0.9469387755, 1e-6);
    EXPECT_NEAR(point({0, 0, 2.02f}, 13).z, 1.8890305, 1e-6);
    EXPECT_NEAR(point({0, 0, -1.35f}, 13).z, -1.25, 1e-6);
    EXPECT_EQ(point({0, 0.45f, 0}, 11).y, 0.45f);
    EXPECT_EQ(point({0, -0.3f, 0}, 11).y, -0.3f);
    EXPECT_NEAR(point({0, 1.36f, 0}, 11).y, 1.18, 1e-6);
    EXPECT_NEAR(point({0, 1.4f, 0}, 12).y, 1.2781227827, 1e-6);
    EXPECT_EQ(point({0, 0.5f, 1.0f}, 12).z, 1.0f) << "MANTA keeps its length";
}

// Counts MANTA's colliders by kind after reshaping. The table above gives 46 in total; 4
// cylinders, 2 boxes and 33 capsules leave 7 convex shapes.
TEST(VehicleModels, ReshapedCollidersKeepTheirKinds) {
    auto manta = build(12);
    int cylinders = 0, boxes = 0, capsules = 0;
    for (CollisionShape3D* s : manta->body->shape_nodes()) {
        switch (s->shape()->type()) {
            case ShapeType::Cylinder: {
                ++cylinders;
                const float r = static_cast<const CylinderShape3D*>(s->shape().get())->radius();
                // Compared exactly, so even a slight scaling of the wheels with the body would
                // fail here.
                EXPECT_TRUE(r == 0.47f || r == 0.6f) << "wheel radius kept: " << r;
                break;
            }
            case ShapeType::Box:
                ++boxes;
                // Stretching along the axes keeps an unturned box a box, but skews a turned one,
                // which a box shape cannot express.
                EXPECT_TRUE(s->transform().basis.is_equal_approx(Basis())) << "only unturned boxes stay boxes";
                break;
            case ShapeType::Capsule: ++capsules; break;
            case ShapeType::ConvexPolygon:
                EXPECT_TRUE(s->transform().basis.is_equal_approx(Basis()));
                break;
            default: ADD_FAILURE() << "unexpected collider kind";
        }
    }
    EXPECT_EQ(cylinders, 4);
    EXPECT_EQ(boxes, 2) << "the bumpers; the turned sills and seats became convex";
    EXPECT_EQ(capsules, 24 + 7 + 2);
}

// The panel is changed in place and must shrink with the body it lies on. Using the width factor
// of model 13, the centre goes from 0.5 to about 0.4735 and the ink width from 0.3 to about
// 0.2841, while the box height of 0.2 is kept.
TEST(VehicleModels, StickerPanelsFollowTheReshaping) {
    vehicle_g1::StickerPanel panel{{0.5f, 0.4f, 1.0f}, {0.4f, 0.2f, 0.6f}, {0.3f, 0.5f}, {0.5f, 0.4f, 1.0f}, {0, 0, 1}};
    vehicle_g1::conform_panel(panel, 13);
    EXPECT_NEAR(panel.center.x, 0.5 * 2.32 / 2.45, 1e-6);
    EXPECT_NEAR(panel.ink.x, 0.3 * 2.32 / 2.45, 1e-6);
    EXPECT_LT(panel.ink.y, 0.5f) << "NÉON's ends are shortened";
    EXPECT_NEAR(panel.box.y, 0.2, 1e-6);
}

// Sets up its own scene because the truck sits on an animatable body, not a vehicle body. The
// returned wheels are visual pivots in the same order as a car's, left front first and right rear
// last, and its axles are not centred either: -1.34 and 1.36.
TEST(VehicleModels, TowTruck) {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    auto* body = root->emplace_child<AnimatableBody3D>("Tractor");
    ModelFactory factory;
    const auto wheels = factory.truck_model(*body);
    ASSERT_EQ(wheels.size(), 4u);
    EXPECT_TRUE(wheels[0]->position().is_equal_approx({-1.15f, 0.46f, -1.34f}));
    EXPECT_TRUE(wheels[3]->position().is_equal_approx({1.15f, 0.46f, 1.36f}));
    ASSERT_EQ(body->shape_nodes().size(), 2u) << "two boxes, no wheel colliders";
    EXPECT_NE(body->find_child("TowTruckVisual", false), nullptr);
}
