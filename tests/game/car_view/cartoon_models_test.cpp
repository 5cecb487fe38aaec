/*
 * Checks the drawn car and rig models against what the game expects of them. Some tests attach a
 * model to a small body and look at its named parts, metas, materials and the old meshes it
 * replaces; others load the model files directly and compare their geometry with the collider
 * tables, the decal boxes and their own normals. The SwappedAssets tests work on a temporary copy
 * of the models, so they can delete or damage files and read the logged errors. Helpers for
 * walking nodes and gathering meshes, bounds and heights are shared between the groups.
 */
#include "game/car_view/cartoon_models.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/render/gltf_loader.hpp"
#include "engine/render/label_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/primitive_meshes.hpp"
#include "game/catalog/vehicle_metas.hpp"
#include "game/vehicles/vehicle_colliders.hpp"
#include "game/vehicles/model_factory.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

namespace cm = cartoon_models;
namespace vc = vehicle_colliders;

// Calls visit on a node and then on its children, depth first. The callback may read and collect
// but must not add or remove children, since the loop runs over the live list.
template <typename F>
void each_node(Node& root, const F& visit) {
    visit(root);
    for (const auto& child : root.children()) each_node(*child, visit);
}

// The pointers are borrowed from the tree under root and come parent first. They are valid for as
// long as those nodes are.
std::vector<MeshInstance3D*> meshes_under(Node& root) {
    std::vector<MeshInstance3D*> out;
    each_node(root, [&](Node& n) {
        if (auto* m = dynamic_cast<MeshInstance3D*>(&n)) out.push_back(m);
    });
    return out;
}

// Bounds of every vertex under `root`, in `frame`'s space.
void model_bounds(Node& root, const Node3D& frame, Vector3& low, Vector3& high) {
    // Going through the inverse of the frame's transform makes the result independent of where the
    // frame itself stands. The bounds are only widened here, so callers start with low at 1e9 and
    // high at -1e9; with no vertices they stay that way.
    const Transform3D to_frame = frame.global_transform().affine_inverse();
    for (MeshInstance3D* m : meshes_under(root)) {
        const Transform3D t = to_frame * m->global_transform();
        for (int s = 0; s < m->mesh->surface_count(); ++s)
            for (const Vector3& v : m->mesh->surface_arrays(s)->vertices) {
                const Vector3 p = t.xform(v);
                low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
                high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
            }
    }
}

// Reads the materials stored in the meshes, not the overrides put on for one car, so these are the
// names written in the model file. Surfaces without a material are skipped.
std::set<std::string> material_names(Node& root) {
    std::set<std::string> names;
    for (MeshInstance3D* m : meshes_under(root))
        for (int s = 0; s < m->mesh->surface_count(); ++s)
            if (auto mat = m->mesh->surface_get_material(s)) names.insert(mat->name);
    return names;
}

// A car body as the builders leave it: a collider, its racing number, one procedural mesh.
std::unique_ptr<Node3D> procedural_car(const std::string& number = "07") {
    auto body = std::make_unique<StaticBody3D>("Car");
    body->emplace_child<CollisionShape3D>("Hull", BoxShape3D::make({1, 1, 1}));
    // The number is stored as a meta only. The RaceNumber label that the tests later find on the
    // body is added by attach.
    body->set_meta(vehicle_metas::RACE_NUMBER, number);
    body->emplace_child<MeshInstance3D>("Shell", std::make_shared<BoxMesh>());
    return body;
}

TEST(CartoonModels, EveryCarCarriesTheNamedPartsTheGameLooksUp) {
    const Color paint = Color::hex("#258BDB");
    for (int id = 0; id < cm::COUNT; ++id) {
        SCOPED_TRACE("vehicle " + std::to_string(id));
        auto body = procedural_car();
        const VehicleParts parts = cm::attach(*body, {}, id, paint);
        auto* visual = body->find_child_as<Node3D>("CartoonVisuals", false);
        ASSERT_NE(visual, nullptr);
        EXPECT_EQ(visual->get_meta("sticker_vehicle"), std::string(cm::CARS[static_cast<std::size_t>(id)].sticker_key));

        ASSERT_EQ(parts.wheels.size(), 4u);
        // Cars list the left side first, front before rear. The two front wheels are therefore at
        // indices 0 and 2, which the checks on parts.fronts rely on.
        const std::array<std::string, 4> order = {"Wheel_FL", "Wheel_RL", "Wheel_FR", "Wheel_RR"};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(parts.wheels[i]->name(), order[i]);
            ASSERT_GT(parts.wheels[i]->child_count(), 0);
            EXPECT_EQ(parts.wheels[i]->child(0)->name(), "Roll") << "the file's Roll_ suffix is dropped";
            EXPECT_TRUE(visual->is_ancestor_of(parts.wheels[i]));
        }
        ASSERT_EQ(parts.fronts.size(), 2u);
        EXPECT_EQ(parts.fronts[0], parts.wheels[0]);
        EXPECT_EQ(parts.fronts[1], parts.wheels[2]);

        auto* number = visual->find_child_as<Node3D>("Numero");
        ASSERT_NE(number, nullptr);
        EXPECT_FALSE(number->is_visible());
        auto* plate = visual->find_child_as<Node3D>("Plaque_numero");
        ASSERT_NE(plate, nullptr);
        EXPECT_FALSE(plate->is_visible());
        EXPECT_FALSE(body->find_child_as<Label3D>("RaceNumber", false)->is_visible());
        // The body carried the text "07"; the model records the number 7, so the leading zero is
        // gone.
        EXPECT_EQ(visual->get_meta("marking_number"), 7);

        const auto names = material_names(*visual);
        EXPECT_TRUE(names.count("Carrosserie"));
        EXPECT_TRUE(names.count("Livree"));
        // Compares both ways: the hood node must exist on cars 11 and 12 and must be absent from
        // the rest. The roof node works the same way for car 13.
        EXPECT_EQ(visual->find_child("Capot_personnalisable") != nullptr, id == 11 || id == 12);
        EXPECT_EQ(visual->find_child("Toit_personnalisable") != nullptr, id == 13);

        int painted = 0;
        for (MeshInstance3D* m : meshes_under(*visual))
            for (int s = 0; s < m->mesh->surface_count(); ++s) {
                // The active material includes the override made for this car, so this sees the
                // paint that is drawn, where material_names above sees what the file holds.
                auto mat = std::dynamic_pointer_cast<StandardMaterial3D>(m->get_active_material(s));
                if (!mat || mat->name != "Carrosserie") continue;
                ++painted;
                EXPECT_TRUE(mat->albedo_color.is_equal_approx(paint));
                EXPECT_TRUE(mat->vertex_color_use_as_albedo) << "painted panels keep their shading";
            }
        // Without this count, a model with no painted surface at all would pass the loop above
        // unchecked.
        EXPECT_GT(painted, 0);
    }
}

// The factory's builders hand every car to this step: the drawn model replaces the procedural
// pivots, and the number the builder wrote is the one the dressing records.
TEST(CartoonModels, TheFactoryDressesEveryCarThroughTheCartoonStep) {
    ModelFactory factory;
    factory.cartoon_step = cm::attach;
    for (int id = 0; id < cm::COUNT; ++id) {
        SCOPED_TRACE("vehicle " + std::to_string(id));
        StaticBody3D body("Car");
        const VehicleParts parts = factory.car_model(body, Color::hex("#9661D4"), id, 3);
        auto* visual = body.find_child_as<Node3D>("CartoonVisuals", false);
        ASSERT_NE(visual, nullptr);
        ASSERT_EQ(parts.wheels.size(), 4u);
        for (Node3D* pivot : parts.wheels) EXPECT_TRUE(visual->is_ancestor_of(pivot));
        int rolls = 0;
        // Counts Roll nodes over the whole body. Four means one for each drawn wheel, as a
        // leftover procedural pivot would raise the number. No frame has to pass here because the
        // body is not in a scene tree.
        each_node(body, [&](Node& n) { rolls += n.name() == "Roll"; });
        EXPECT_EQ(rolls, 4) << "the procedural pivots are gone";
        EXPECT_EQ(visual->get_meta("marking_number"), 3);
        const auto* label = body.find_child_as<Label3D>("RaceNumber", false);
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->is_visible());
        EXPECT_GT(body.shape_nodes().size(), 4u) << "the colliders stay";
    }
}

TEST(CartoonModels, WheelRadiusMetasOnTheReshapedCars) {
    struct Case {
        int id;
        double front, rear;
    };
    // Car 12 has larger wheels at the rear than at the front, so it catches a mix-up between the
    // axles. Car 4 stands for models that record no special radius.
    for (const Case c : {Case{11, 0.44, 0.44}, Case{12, 0.47, 0.6}, Case{13, 0.43, 0.43}, Case{4, 0, 0}}) {
        auto body = procedural_car();
        const auto parts = cm::attach(*body, {}, c.id, Color(1, 1, 1));
        ASSERT_EQ(parts.wheels.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // Indices 0 and 2 are the front wheels. For car 12 the four expected values are 0.47,
            // 0.6, 0.47 and 0.6.
            const double expected = (i == 0 || i == 2) ? c.front : c.rear;
            // The default of 0.0 is returned when the meta is absent, which is how the zeros of
            // car 4 are met.
            const Record r = parts.wheels[i]->get_meta("wheel_radius", Record(0.0));
            EXPECT_DOUBLE_EQ(r.get<double>(), expected) << "vehicle " << c.id << " wheel " << i;
        }
    }
}

// The files are shaped inside the colliders: nothing pokes out, the body fills them, and each
// pivot sits on its wheel collider with the wheel's size.
TEST(CartoonModels, EveryCarFitsItsColliderEnvelope) {
    for (int id = 0; id < cm::COUNT; ++id) {
        SCOPED_TRACE("vehicle " + std::to_string(id));
        GltfResult file = load_gltf_scene(files::asset_path(cm::CARS[static_cast<std::size_t>(id)].file));
        ASSERT_TRUE(file.ok) << file.reason << " " << file.detail;
        const vc::VehicleShape& shape = vc::vehicle(id);
        // The bounds start inside out, so the first collider replaces both corners whatever its
        // position.
        Vector3 c_low(1e9f, 1e9f, 1e9f), c_high(-1e9f, -1e9f, -1e9f);
        for (const vc::Collider& c : shape.colliders) vc::extend_bounds(c, c_low, c_high);
        Vector3 m_low(1e9f, 1e9f, 1e9f), m_high(-1e9f, -1e9f, -1e9f);
        // The file's root is both the model and the frame, so the measurements are in the file's
        // own coordinates, the ones the collider table is compared with.
        model_bounds(*file.root, *file.root, m_low, m_high);
        for (int axis = 0; axis < 3; ++axis) {
            // Two limits on each side: the model may stick out by at most 0.03 and must reach to
            // within 0.1 of the colliders. With a collider top at 1.0, the model's top may lie
            // anywhere from 0.9 to 1.03.
            EXPECT_GE(m_low[axis], c_low[axis] - 0.03f) << "axis " << axis;
            EXPECT_LE(m_high[axis], c_high[axis] + 0.03f) << "axis " << axis;
            EXPECT_LE(m_low[axis], c_low[axis] + 0.1f) << "axis " << axis;
            EXPECT_GE(m_high[axis], c_high[axis] - 0.1f) << "axis " << axis;
        }
        EXPECT_NEAR(m_low.y, -0.5f, 0.002f) << "the wheels stand on y = -0.5";

        for (std::size_t i = 0; i < 4; ++i) {
            auto* pivot = file.root->find_child_as<Node3D>(vc::WHEEL_NAMES[i]);
            ASSERT_NE(pivot, nullptr);
            const vc::Wheel& w = shape.wheels[i];
            EXPECT_TRUE(pivot->global_position().is_equal_approx(w.center, 1e-4f));
            // Left is -x and front is -z: FL, RL, FR, RR.
            EXPECT_EQ(w.center.x < 0, i < 2) << vc::WHEEL_NAMES[i];
            EXPECT_EQ(w.center.z < 0, i % 2 == 0) << vc::WHEEL_NAMES[i];
            Vector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
            // Measured in the pivot's own frame, where the wheel's axis passes through the origin.
            // The highest point is then the radius itself, and any offset between pivot and wheel
            // shows up as an error.
            model_bounds(*pivot, *pivot, lo, hi);
            EXPECT_NEAR(hi.y, w.radius, 1e-3f);
            EXPECT_NEAR(lo.z, -w.radius, 1e-3f);
            // The width is taken as a difference because the wheel need not be centred on its
            // pivot along x.
            EXPECT_NEAR(hi.x - lo.x, w.width, 1e-3f);
        }
    }
}

// Heights at which painted top surfaces under `root` cross the vertical line through (x, z).
std::vector<float> painted_heights(Node& root, const Node3D& frame, float x, float z,
                                   const std::set<std::string>& paints = {"Carrosserie", "Livree"}) {
    std::vector<float> out;
    const Transform3D to_frame = frame.global_transform().affine_inverse();
    for (MeshInstance3D* m : meshes_under(root)) {
        const Transform3D t = to_frame * m->global_transform();
        for (int s = 0; s < m->mesh->surface_count(); ++s) {
            const auto mat = m->mesh->surface_get_material(s);
            if (!mat || !paints.count(mat->name)) continue;
            const SurfaceArrays& a = *m->mesh->surface_arrays(s);
            for (std::size_t i = 0; i + 2 < a.indices.size(); i += 3) {
                const Vector3 p0 = t.xform(a.vertices[a.indices[i]]), p1 = t.xform(a.vertices[a.indices[i + 1]]),
                              p2 = t.xform(a.vertices[a.indices[i + 2]]);
                const Vector3 n = (p1 - p0).cross(p2 - p0);
                // Keeps triangles whose normal is within about 72 degrees of straight up (cosine
                // above 0.3). Steep sides and undersides are dropped, and so are triangles without
                // area, for which both sides of the comparison are 0. The direction comes from the
                // winding, so a triangle wound the wrong way would be missed.
                if (n.y <= 0.3f * n.length()) continue;
                // Barycentric coordinates of (x, z) in the triangle seen from above.
                const float d = (p1.z - p2.z) * (p0.x - p2.x) + (p2.x - p1.x) * (p0.z - p2.z);
                // This is twice the signed area seen from above. Near zero the triangle covers no
                // ground, and the divisions below would blow up.
                if (std::abs(d) < 1e-9f) continue;
                // Take (x, z) corners (1, 0), (0, 0) and (0, 1) with heights 1.0, 1.4 and 1.0. At
                // (0.25, 0.25) d is -1 and the weights are 0.25, 0.5 and 0.25, so the height is
                // 0.25 + 0.7 + 0.25 = 1.2.
                const float w0 = ((p1.z - p2.z) * (x - p2.x) + (p2.x - p1.x) * (z - p2.z)) / d;
                const float w1 = ((p2.z - p0.z) * (x - p2.x) + (p0.x - p2.x) * (z - p2.z)) / d;
                const float w2 = 1 - w0 - w1;
                // The small allowance keeps a point on an edge from being lost to rounding. Such a
                // point may be reported by both triangles that share the edge, so callers should
                // ask whether a height occurs and not how often.
                if (w0 < -1e-5f || w1 < -1e-5f || w2 < -1e-5f) continue;
                out.push_back(w0 * p0.y + w1 * p1.y + w2 * p2.y);
            }
        }
    }
    return out;
}

// The cosmetics layer paints decals only where a painted surface lies inside the decal's box.
TEST(CartoonModels, EveryDecalAreaMeetsAPaintedTopSurface) {
    for (const cm::DecalArea& area : cm::DECAL_AREAS) {
        SCOPED_TRACE("vehicle " + std::to_string(area.model_id) + " " + std::string(area.name));
        GltfResult file = load_gltf_scene(files::asset_path(cm::CARS[static_cast<std::size_t>(area.model_id)].file));
        ASSERT_TRUE(file.ok);
        const Vector3 center = vc::reshape(area.center, area.model_id);
        // The bottom and top of the box are reshaped separately. Adding half the height to the
        // reshaped centre would miss any change that the reshaping makes to heights on that model.
        const float lo = vc::reshape(area.center - Vector3(0, area.box.y / 2, 0), area.model_id).y;
        const float hi = vc::reshape(area.center + Vector3(0, area.box.y / 2, 0), area.model_id).y;
        // TURBO and MANTA show their decal on the hood node only, NÉON on the roof node.
        const char* only = area.model_id == 11 || area.model_id == 12 ? "Capot_personnalisable" : area.model_id == 13 ? "Toit_personnalisable" : nullptr;
        Node* scope = only ? file.root->find_child(only) : file.root.get();
        ASSERT_NE(scope, nullptr);
        // A hood or roof is crossed on its centre line; CARROSSE's crown is a band round the
        // shell's shoulders, so any column through its box will do.
        std::vector<std::pair<float, float>> columns = {{0.0f, center.z}};
        // Adds a grid of 5 by 5 columns reaching 0.4 of the box size to each side of its centre,
        // which stays inside the box. For a box 1.0 wide, x runs over -0.4, -0.2, 0, 0.2 and 0.4.
        if (area.name == "crown")
            for (int i = -2; i <= 2; ++i)
                for (int k = -2; k <= 2; ++k) columns.emplace_back(area.box.x * 0.2f * i, center.z + area.box.z * 0.2f * k);
        // One painted height in one column is enough. The limits are loosened by 1e-3 for
        // rounding.
        bool inside = false;
        for (const auto& [x, z] : columns)
            for (const float y : painted_heights(*scope, *file.root, x, z)) inside = inside || (y >= lo - 1e-3f && y <= hi + 1e-3f);
        EXPECT_TRUE(inside) << "no painted top between " << lo << " and " << hi;
    }
}

// Faces are culled from behind, so a triangle wound against its normal would vanish.
TEST(CartoonModels, EveryTriangleIsWoundTheWayItsNormalsFace) {
    std::vector<std::string> files = cm::model_files();
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        GltfResult file = load_gltf_scene(files::asset_path(name));
        ASSERT_TRUE(file.ok);
        int wrong = 0, checked = 0;
        for (MeshInstance3D* m : meshes_under(*file.root))
            for (int s = 0; s < m->mesh->surface_count(); ++s) {
                const SurfaceArrays& a = *m->mesh->surface_arrays(s);
                for (std::size_t i = 0; i + 2 < a.indices.size(); i += 3) {
                    // The cross product of two edges gives the side the winding faces. Swapping
                    // two indices would flip its sign, which the dot product with the stored
                    // normal then shows.
                    const Vector3 n = (a.vertices[a.indices[i + 1]] - a.vertices[a.indices[i]])
                                          .cross(a.vertices[a.indices[i + 2]] - a.vertices[a.indices[i]]);
                    // Slivers this small have no dependable direction, so they count neither as
                    // checked nor as wrong.
                    if (n.length() < 1e-8f) continue;
                    ++checked;
                    // The normal of the first corner stands for the triangle. A dot product of
                    // exactly 0 counts as wrong too.
                    wrong += n.dot(a.normals[a.indices[i]]) <= 0.0f;
                }
            }
        // Guards against a pass on a file where next to nothing was compared.
        EXPECT_GT(checked, 100);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(CartoonModels, CarsOfOneModelDoNotSharePaint) {
    auto a = procedural_car();
    auto b = procedural_car();
    cm::attach(*a, {}, 3, Color::hex("#E84550"));
    cm::attach(*b, {}, 3, Color::hex("#60AD55"));
    // Returns the first body paint in use on the car, or null if there is none, which the
    // assertion below turns into a failure.
    const auto paint_of = [](Node3D& body) {
        for (MeshInstance3D* m : meshes_under(body))
            for (int s = 0; s < m->mesh->surface_count(); ++s)
                if (auto mat = m->get_active_material(s); mat && mat->name == "Carrosserie") return mat;
        return MaterialRef();
    };
    const MaterialRef pa = paint_of(*a), pb = paint_of(*b);
    ASSERT_TRUE(pa && pb);
    // Compares the material objects themselves. Two cars sharing one object would both take the
    // colour of whichever was painted last.
    EXPECT_NE(pa, pb);
    EXPECT_TRUE(std::static_pointer_cast<StandardMaterial3D>(pa)->albedo_color.is_equal_approx(Color::hex("#E84550")));
    EXPECT_TRUE(std::static_pointer_cast<StandardMaterial3D>(pb)->albedo_color.is_equal_approx(Color::hex("#60AD55")));
    // The file's own material is left as authored for the next car.
    for (MeshInstance3D* m : meshes_under(*a))
        for (int s = 0; s < m->mesh->surface_count(); ++s)
            if (auto own = std::dynamic_pointer_cast<StandardMaterial3D>(m->mesh->surface_get_material(s)); own && own->name == "Carrosserie") {
                // The mesh's own material bypasses the override of this car, so it must still hold
                // the file's colour although the car was painted #E84550.
                EXPECT_TRUE(own->albedo_color.is_equal_approx(Color::hex("#FF6B35")));
            }
}

TEST(CartoonModels, OnlyShadedSurfacesTakeAShadingCopy) {
    auto body = procedural_car();
    cm::attach(*body, {}, 1, Color(1, 1, 1));
    int shaded = 0, plain = 0;
    for (MeshInstance3D* m : meshes_under(*body))
        for (int s = 0; s < m->mesh->surface_count(); ++s) {
            // Vertex colours carry the shading of a surface, and the material has to be told to
            // use them. That setting is made on a copy, so a surface without such colours can go
            // on using the file's material as it is.
            const bool has_colors = !m->mesh->surface_arrays(s)->colors.empty();
            auto active = std::dynamic_pointer_cast<StandardMaterial3D>(m->get_active_material(s));
            ASSERT_TRUE(active);
            if (has_colors) {
                ++shaded;
                EXPECT_TRUE(active->vertex_color_use_as_albedo) << m->name();
                EXPECT_NE(active, m->mesh->surface_get_material(s));
            } else {
                ++plain;
                EXPECT_EQ(active, m->mesh->surface_get_material(s)) << m->name() << " keeps the file's material";
            }
        }
    // Model 1 must contain both kinds of surface, or one of the two branches would never have been
    // tested.
    EXPECT_GT(shaded, 0);
    EXPECT_GT(plain, 0);
}

TEST(CartoonModels, ARepaintReplacesTheModelInsteadOfStackingASecond) {
    auto body = procedural_car();
    cm::attach(*body, {}, 2, Color::hex("#E84550"));
    const auto parts = cm::attach(*body, {}, 2, Color::hex("#60AD55"));
    int visuals = 0;
    for (const auto& child : body->children()) visuals += child->name() == "CartoonVisuals";
    EXPECT_EQ(visuals, 1);
    ASSERT_EQ(parts.wheels.size(), 4u);
    EXPECT_TRUE(body->find_child_as<Node3D>("CartoonVisuals", false)->is_ancestor_of(parts.wheels[0]));

    // Inside the tree the old model lingers until the frame ends, under another name.
    SceneTree tree;
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    auto* live = static_cast<Node3D*>(scene->add_child(procedural_car()));
    cm::attach(*live, {}, 2, Color::hex("#E84550"));
    const auto again = cm::attach(*live, {}, 2, Color::hex("#60AD55"));
    ASSERT_EQ(again.wheels.size(), 4u);
    EXPECT_TRUE(live->find_child_as<Node3D>("CartoonVisuals", false)->is_ancestor_of(again.wheels[0]));
    // Runs one frame, at whose end the nodes waiting for deletion are removed. The child count is
    // only meaningful after it.
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(live->child_count(), 3) << "collider, label, one model and nothing else";
}

TEST(CartoonModels, ProceduralMeshesGoAtTheFrameEndAndEverythingElseStays) {
    SceneTree tree;
    Node* scene = tree.set_current_scene_now(std::make_unique<Node>("Scene"));
    auto* body = static_cast<Node3D*>(scene->add_child(procedural_car("12")));
    auto* old_pivot = body->emplace_child<Node3D>("OldWheel");
    old_pivot->emplace_child<Node3D>("Roll");
    auto* shell = body->find_child_as<MeshInstance3D>("Shell", false);
    // The old pivot is handed over in the wheel list, which tells attach that it belongs to the
    // model being replaced. Its name alone would not say so.
    cm::attach(*body, {{old_pivot}, {}}, 0, Color(1, 1, 1));
    // Hidden at once, so a preview measuring the body this frame sees only the cartoon model.
    EXPECT_FALSE(shell->is_visible());
    EXPECT_FALSE(old_pivot->is_visible());
    // After this frame shell and old_pivot point to deleted nodes. The checks below therefore look
    // children up by name and do not use the pointers.
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(body->find_child("Shell", false), nullptr);
    EXPECT_EQ(body->find_child("OldWheel", false), nullptr);
    EXPECT_NE(body->find_child("Hull", false), nullptr);
    EXPECT_NE(body->find_child("RaceNumber", false), nullptr);
    EXPECT_NE(body->find_child("CartoonVisuals", false), nullptr);
    EXPECT_EQ(body->find_child_as<Node3D>("CartoonVisuals", false)->get_meta("marking_number"), 12);
}

// Runs a test against a private copy of the model files and collects the errors logged meanwhile.
// The asset directory, the sink and the quiet flag are shared by the whole program, so TearDown
// has to undo each of them for the tests that follow.
class SwappedAssets : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = files::assets_dir();
        // The copy is made while the asset directory still points to the real files. After the
        // switch below, damage done by a test reaches the copy alone.
        std::filesystem::copy(previous_ / "models", dir_.path() / "models", std::filesystem::copy_options::recursive);
        files::set_assets_dir(dir_.path());
        // The sink keeps a pointer to this fixture, so it must be removed in TearDown before the
        // fixture is destroyed. Messages below the Error level are ignored, which lets the tests
        // count failures exactly.
        sink_ = log::add_sink([this](log::Level level, std::string_view text) {
            if (level == log::Level::Error) errors_.emplace_back(text);
        });
        // Quiet does not stop the sink: the tests below still count the errors that arrive through
        // it.
        log::set_quiet(true);
    }
    void TearDown() override {
        log::set_quiet(false);
        log::remove_sink(sink_);
        files::set_assets_dir(previous_);
    }
    std::filesystem::path file(std::string_view relative) const { return dir_.path() / relative; }

    test_support::TempDir dir_;
    std::filesystem::path previous_;
    int sink_ = 0;
    std::vector<std::string> errors_;
};

TEST_F(SwappedAssets, TheStartUpCheckNamesEachMissingFile) {
    EXPECT_TRUE(cm::check_assets(dir_.path()).empty());
    std::filesystem::remove(file(cm::CARS[12].file));
    std::filesystem::remove(file(cm::TRAILER));
    // The comparison covers order as well as content: the car's file is listed before the
    // trailer's.
    const auto missing = cm::check_assets(dir_.path());
    EXPECT_EQ(missing, (std::vector<std::string>{std::string(cm::CARS[12].file), std::string(cm::TRAILER)}));
    const std::string message = cm::missing_assets_message(missing);
    EXPECT_NE(message.find("manta_cartoon_v1.glb"), std::string::npos);
    EXPECT_NE(message.find("trailer_cartoon_v1.glb"), std::string::npos);
    // In a directory that does not exist, each model file counts as missing, so the two lists have
    // the same length.
    EXPECT_EQ(cm::check_assets(dir_.path() / "nowhere").size(), cm::model_files().size());
}

TEST_F(SwappedAssets, ADamagedCarFileLeavesTheBodyAsItWas) {
    // Damaged, then whole but without a node the game needs.
    std::ofstream(file(cm::CARS[5].file), std::ios::binary | std::ios::trunc) << "glTF garbage";
    auto body = procedural_car();
    // An empty wheel list is how attach reports that it could not dress the car. The old mesh must
    // then stay visible, or the car would have nothing to show.
    EXPECT_TRUE(cm::attach(*body, {}, 5, Color(1, 1, 1)).wheels.empty());
    EXPECT_EQ(body->find_child("CartoonVisuals", false), nullptr);
    ASSERT_NE(body->find_child_as<Node3D>("Shell", false), nullptr);
    EXPECT_TRUE(body->find_child_as<Node3D>("Shell", false)->is_visible());
    EXPECT_TRUE(cm::attach(*body, {}, 5, Color(1, 1, 1)).wheels.empty());
    EXPECT_EQ(errors_.size(), 1u) << "a second car of that model adds no second message";

    // The same body is used again, so this also shows that the failed attempts before left it fit
    // for another try.
    std::string gltf = files::read_file(file(cm::CARS[6].file)).bytes;
    const auto at = gltf.find("\"Numero\"");
    ASSERT_NE(at, std::string::npos);
    // Both quoted names are 8 bytes long. The lengths stored inside the binary file stay correct,
    // so it still loads, and the missing node is the only thing wrong with it.
    gltf.replace(at, 8, "\"Nombre\"");
    std::ofstream(file(cm::CARS[6].file), std::ios::binary | std::ios::trunc) << gltf;
    EXPECT_TRUE(cm::attach(*body, {}, 6, Color(1, 1, 1)).wheels.empty());
    EXPECT_EQ(body->find_child("CartoonVisuals", false), nullptr);
    // One message for car 5 and one for car 6, although attach has failed three times by now.
    EXPECT_EQ(errors_.size(), 2u);
    EXPECT_NE(errors_.back().find("Numero"), std::string::npos);
}

TEST_F(SwappedAssets, AMissingRigRootIsReportedByName) {
    std::string gltf = files::read_file(file(cm::TRAILER)).bytes;
    const auto at = gltf.find("\"TrailerVisuals\"");
    ASSERT_NE(at, std::string::npos);
    // The new name has the same 16 bytes with its quotes, so the file remains well formed and just
    // the root is not found.
    gltf.replace(at, 16, "\"TrailerVisualX\"");
    std::ofstream(file(cm::TRAILER), std::ios::binary | std::ios::trunc) << gltf;
    EXPECT_EQ(cm::visual_root(cm::TRAILER, "TrailerVisuals"), nullptr);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "Missing cartoon rig root: TrailerVisuals");

    Node3D truck("Tractor"), trailer("Trailer");
    auto* deck = trailer.emplace_child<MeshInstance3D>("Deck", std::make_shared<BoxMesh>());
    const cm::RigParts rig = cm::attach_rig(truck, trailer, {});
    EXPECT_FALSE(rig.ok);
    EXPECT_EQ(rig.reason, "missing_root");
    EXPECT_TRUE(deck->is_visible()) << "nothing changes when the rig cannot be dressed";
    // The tractor's own file is intact, yet nothing was added to the truck. Both roots have to be
    // found before either vehicle is changed, or a failure would leave the rig half dressed.
    EXPECT_EQ(truck.child_count(), 0);
}

TEST(CartoonRig, TrailerPivotsComeFirstAndLampsAreListedTractorFirst) {
    Node3D truck("Tractor"), trailer("Trailer");
    // The old holder has the very name the new root will take. It must be renamed when the rig is
    // dressed, or a lookup of TowTruckVisual could find the old one.
    auto* holder = truck.emplace_child<Node3D>("TowTruckVisual");
    auto* old_wheel = holder->emplace_child<Node3D>("Wheel");
    auto* deck = trailer.emplace_child<MeshInstance3D>("Deck", std::make_shared<BoxMesh>());
    // Side curbs are kept while other old meshes are hidden. Two forms are tried: a mesh that
    // bears the name itself, and one called Mesh below a holder whose name begins that way.
    auto* curb = trailer.emplace_child<MeshInstance3D>("RaisedSideCurb", std::make_shared<BoxMesh>());
    auto* curb_holder = trailer.emplace_child<Node3D>("RaisedSideCurbRight");
    auto* curb_mesh = curb_holder->emplace_child<MeshInstance3D>("Mesh", std::make_shared<BoxMesh>());

    const cm::RigParts rig = cm::attach_rig(truck, trailer, {old_wheel});
    ASSERT_TRUE(rig.ok) << rig.reason;
    EXPECT_FALSE(deck->is_visible());
    EXPECT_TRUE(curb->is_visible());
    EXPECT_TRUE(curb_mesh->is_visible());
    EXPECT_FALSE(old_wheel->is_visible());
    EXPECT_EQ(holder->name(), "LegacyTowTruckVisual");
    EXPECT_FALSE(holder->is_visible());

    auto* tractor_root = truck.find_child_as<Node3D>("TowTruckVisual", false);
    auto* trailer_root = trailer.find_child_as<Node3D>("TrailerVisuals", false);
    ASSERT_TRUE(tractor_root && trailer_root);
    ASSERT_EQ(rig.wheels.size(), 8u);
    const std::array<std::string, 4> order = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
    // Rigs go front pair first, unlike cars, which go side by side. Index 5 is in the second group
    // of four, so it belongs to the tractor, and 5 % 4 = 1 makes it Wheel_FR.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(rig.wheels[i]->parent(), i < 4 ? trailer_root : tractor_root);
        EXPECT_EQ(rig.wheels[i]->name(), order[i % 4]);
        EXPECT_EQ(rig.wheels[i]->child(0)->name(), "Roll");
    }
    // The tractor steers its front pivots, which lie ahead of the cab's centre.
    EXPECT_LT(rig.wheels[4]->position().z, 0.0f);
    EXPECT_LT(rig.wheels[5]->position().z, 0.0f);
    EXPECT_GT(rig.wheels[6]->position().z, 0.0f);

    ASSERT_FALSE(rig.tractor_lamps.empty());
    ASSERT_FALSE(rig.trailer_lamps.empty());
    std::set<Material*> lamp_materials;
    // The truck's list holds its own lamps followed by the trailer's, while the trailer lists just
    // its own. The records are compared as arrays, so the order counts.
    Record expected_truck = Record::array(), expected_trailer = Record::array();
    for (MeshInstance3D* lamp : rig.tractor_lamps) expected_truck.push_back(lamp->instance_id().value);
    for (MeshInstance3D* lamp : rig.trailer_lamps) {
        expected_truck.push_back(lamp->instance_id().value);
        expected_trailer.push_back(lamp->instance_id().value);
    }
    EXPECT_EQ(truck.get_meta("brake_lights"), expected_truck);
    EXPECT_EQ(trailer.get_meta("brake_lights"), expected_trailer);
    for (const auto* list : {&rig.tractor_lamps, &rig.trailer_lamps})
        for (MeshInstance3D* lamp : *list) {
            auto mat = std::dynamic_pointer_cast<StandardMaterial3D>(lamp->material_override);
            ASSERT_TRUE(mat);
            EXPECT_TRUE(mat->emission_enabled);
            EXPECT_FLOAT_EQ(mat->emission_energy_multiplier, 0.15f);
            // insert reports false for a material already in the set. One set serves both
            // vehicles, so a material shared between tractor and trailer lamps would fail as well.
            EXPECT_TRUE(lamp_materials.insert(mat.get()).second) << "each lamp lights on its own";
        }

    // Both stand on the road: the tractor's origin and the trailer's are at ground level.
    for (Node3D* root : {tractor_root, trailer_root}) {
        Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
        model_bounds(*root, *root, low, high);
        EXPECT_NEAR(low.y, 0.0f, 1e-3f) << root->name();
    }

    // The Fugitif truck marking: the cab roof panel spans 2.635 to 2.735 m over (0, -0.373).
    const auto roof = painted_heights(*tractor_root, *tractor_root, 0.0f, -0.373f, {"Cabine_graphite"});
    EXPECT_TRUE(std::any_of(roof.begin(), roof.end(), [](float y) { return y >= 2.635f && y <= 2.735f; }));

    // The Fugitif cosmetics look these up by name.
    const auto tractor_names = material_names(*tractor_root);
    EXPECT_TRUE(tractor_names.count("Cabine_graphite") && tractor_names.count("Accent_orange"));
    // The mesh node and its material have the same name, and both are checked, because a lookup
    // may go by either.
    auto* headboard = trailer_root->find_child_as<MeshInstance3D>("Acier_sombre");
    ASSERT_NE(headboard, nullptr);
    EXPECT_EQ(headboard->mesh->surface_get_material(0)->name, "Acier_sombre");
    const auto trailer_names = material_names(*trailer_root);
    EXPECT_TRUE(trailer_names.count("Marquage_securite") && trailer_names.count("Signature_Velkstra"));
}

TEST(CartoonRig, RampMeshesStretchToTheRampProfileOnceAndAreShared) {
    // Two separate node trees from one file, as two trailers in the game would have.
    auto first = cm::visual_root(cm::TRAILER, "TrailerVisuals");
    auto second = cm::visual_root(cm::TRAILER, "TrailerVisuals");
    ASSERT_TRUE(first && second);
    auto* sheet = first->find_child_as<MeshInstance3D>("Tole_rampe");
    ASSERT_NE(sheet, nullptr);
    // Holding this reference keeps the unstretched mesh alive after the sheet is given another
    // one, so the vertices can be compared below.
    const MeshRef source = sheet->mesh;
    for (const std::string_view name : cm::RAMP_MESHES) EXPECT_NE(first->find_child(name), nullptr) << name;

    cm::widen_ramp_visual(*first, 2.65, 2.2, 3.0);
    ASSERT_NE(sheet->mesh, source);
    const auto& before = source->surface_arrays(0)->vertices;
    const auto& after = sheet->mesh->surface_arrays(0)->vertices;
    ASSERT_EQ(before.size(), after.size());
    int kept = 0, foot = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The share of the way down the ramp, which starts at z = 2.2 and is 3.0 long. z = 3.25
        // gives 0.35, the last point where the width must be unchanged, and z = 5.2 gives 1, the
        // foot.
        const double f = (before[i].z - 2.2) / 3.0;
        if (f <= 0.35) {
            EXPECT_FLOAT_EQ(after[i].x, before[i].x);
            ++kept;
        } else if (f > 0.9999) {
            // Half of the 2.65 width is 1.325, and the foot is 0.3 wider on each side. A vertex at
            // x = 1.325 ends at 1.625, and one at x = 0.5 at about 0.613.
            EXPECT_NEAR(after[i].x, before[i].x * 1.625 / 1.325, 1e-4);
            ++foot;
        }
        EXPECT_FLOAT_EQ(after[i].z, before[i].z);
        EXPECT_FLOAT_EQ(after[i].y, before[i].y);
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(foot, 0);
    // Stretching along one axis tilts the surfaces, so normals that are adjusted for it must be
    // brought back to length 1 for lighting to stay right.
    for (const Vector3& n : sheet->mesh->surface_arrays(0)->normals) EXPECT_NEAR(n.length(), 1.0f, 1e-4f);

    cm::widen_ramp_visual(*second, 2.65, 2.2, 3.0);
    // Compares the mesh objects: equal arguments must give the one already stretched. The third
    // trailer below asks for another width and so must get a mesh of its own.
    EXPECT_EQ(second->find_child_as<MeshInstance3D>("Tole_rampe")->mesh, sheet->mesh) << "the second trailer reuses the stretch";
    auto third = cm::visual_root(cm::TRAILER, "TrailerVisuals");
    cm::widen_ramp_visual(*third, 3.0, 2.2, 3.0);
    EXPECT_NE(third->find_child_as<MeshInstance3D>("Tole_rampe")->mesh, sheet->mesh);
}

}  // namespace
}  // namespace velkstra::game
