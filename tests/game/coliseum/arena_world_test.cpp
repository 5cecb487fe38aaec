// The arena world: its colliders, the relief of each floor, the dune relief's shape, and the
// looks the view puts over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "engine/core/node3d.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "engine/physics/collision_shape3d.hpp"
#include "engine/physics/shape3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/multimesh.hpp"
#include <cmath>
#include "engine/render/label_3d.hpp"
#include "game/coliseum_view/arena_decor.hpp"
#include "game/coliseum/coliseum_world.hpp"
#include "game/coliseum/dunes.hpp"
#include "game/coliseum_view/arena_looks.hpp"

namespace velkstra::game {
namespace {

// Checks the arena by walking its node tree and comparing names, counts and positions, without
// drawing a frame. World builds the colliders first and, when dressed, lays the looks over them;
// the tests then compare bare with dressed worlds, or one world before and after floor changes.
// child_names and collider_print turn nodes into comparable values, and both keep child order, so
// a reordered tree fails as well as a changed one. The last test needs no tree and samples the
// dune height function and its triangle grid directly.
std::vector<std::string> child_names(const Node& node) {
    std::vector<std::string> out;
    for (const auto& child : node.children()) out.push_back(child->name());
    return out;
}

// Every collider of the arena as text: body, shape name, kind and pose.
std::string collider_print(const ArenaWorldHost& host) {
    std::string out;
    // The ground comes first and the wall segments follow in their stored order, so two prints
    // match only if the bodies were also made in the same order.
    std::vector<const StaticBody3D*> bodies{host.ground};
    bodies.insert(bodies.end(), host.boundary_segments.begin(), host.boundary_segments.end());
    for (const StaticBody3D* body : bodies) {
        for (const auto& child : body->children()) {
            const auto* shape = dynamic_cast<const CollisionShape3D*>(child.get());
            // Children that are not collision shapes, such as the relief holder or drawn meshes,
            // are left out. That is what lets a dressed arena print the same text as a bare one.
            if (!shape) continue;
            const Transform3D t = shape->transform();
            out += body->name() + "/" + shape->name() + ":" + std::to_string(static_cast<int>(shape->shape()->type())) + "@" +
                   std::to_string(t.origin.x) + "," + std::to_string(t.origin.y) + "," + std::to_string(t.origin.z) + ";";
        }
    }
    return out;
}

// The arena's colliders, and with `dressed` the view's looks over them.
struct World {
    // The host keeps a raw pointer to this member, so a World has to stay where it was
    // constructed; a copy would still point at the first one's arena.
    Node3D arena{"Coliseum"};
    ArenaWorldHost host;
    // Stays null in a world without looks, and change_surface reads that as having no looks to
    // update.
    MeshInstance3D* floor_visual = nullptr;
    World(std::string surface, bool dressed) {
        host.arena = &arena;
        // The surface has to be set before build, which takes the floor from the host.
        host.surface = std::move(surface);
        coliseum_world::build(host);
        if (dressed) floor_visual = arena_looks::build(host);
    }
    // A floor change as the match and its dress make it.
    void change_surface(std::string surface) {
        host.surface = std::move(surface);
        // Colliders change before the looks, the same order as in the constructor.
        coliseum_world::update_surface(host);
        if (floor_visual) arena_looks::update_surface(host, floor_visual);
    }
};

TEST(ArenaWorld, HeadlessBuildHoldsOnlyColliders) {
    World world("promontoire", false);
    EXPECT_EQ(child_names(world.arena), (std::vector<std::string>{"ColiseumEarth", "ContinuousArenaBoundary"}));
    // The wall: every box once, in angle order, each segment a marked body of consecutive boxes.
    ASSERT_EQ(static_cast<int>(world.host.boundary_segments.size()), coliseum_world::WALL_SEGMENTS);
    EXPECT_EQ(world.host.boundary->child_count(), coliseum_world::WALL_SEGMENTS);
    // Runs on across the segments instead of restarting in each, so a box that is missing, doubled
    // or out of order shifts the expected name. The boxes must read WallBox0 to WallBox127.
    int next = 0;
    for (const StaticBody3D* segment : world.host.boundary_segments) {
        // The default of false makes a segment without the mark fail the check.
        EXPECT_TRUE(segment->get_meta("coliseum_boundary", false).get<bool>());
        for (const auto& child : segment->children()) EXPECT_EQ(child->name(), "WallBox" + std::to_string(next++));
    }
    EXPECT_EQ(next, 128);
    const auto ground = child_names(*world.host.ground);
    EXPECT_EQ(ground.size(), 11u);  // the box, the holder and nine plateau colliders
    EXPECT_NE(std::find(ground.begin(), ground.end(), "Promontoire"), ground.end());
    EXPECT_NE(std::find(ground.begin(), ground.end(), "PromontoireCollider8"), ground.end());
}

TEST(ArenaWorld, EveryBuildAndEveryDeviceMakesTheSameColliders) {
    for (const char* surface : {"earth", "glacier", "dune", "promontoire"}) {
        World first(surface, false);
        World second(surface, false);
        // The dressed world is compared with the bare one, so looks that added, moved or renamed a
        // collider of the ground or wall would show here.
        World drawn(surface, true);
        EXPECT_EQ(collider_print(first.host), collider_print(second.host)) << surface;
        EXPECT_EQ(collider_print(first.host), collider_print(drawn.host)) << surface;
    }
}

TEST(ArenaWorld, SwitchingFloorsLeavesOnlyTheCurrentRelief) {
    World world("earth", true);
    // Taken before the first change and covering the ground as well as the wall, to compare with
    // the print after the last step returns to earth.
    const std::string wall = collider_print(world.host);
    struct Step {
        const char* surface;
        std::vector<std::string> relief;
        bool disc;
    };
    // Dune comes up twice, once straight from earth and once after two other floors, so relief
    // left behind or not rebuilt shows up. The floor disc is hidden on dune alone.
    const Step steps[] = {
        {"dune", {"DuneCollider0", "DuneRelief"}, false},
        {"promontoire",
         {"Promontoire", "PromontoireCollider0", "PromontoireCollider1", "PromontoireCollider2", "PromontoireCollider3",
          "PromontoireCollider4", "PromontoireCollider5", "PromontoireCollider6", "PromontoireCollider7",
          "PromontoireCollider8"},
         true},
        {"glacier", {}, true},
        {"dune", {"DuneCollider0", "DuneRelief"}, false},
        {"earth", {}, true},
    };
    for (const Step& step : steps) {
        world.change_surface(step.surface);
        std::vector<std::string> names = child_names(*world.host.ground);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), "GroundBox");
        // With the permanent box taken off, what remains must equal the step's relief exactly, in
        // order; on glacier and earth that is an empty list.
        names.erase(names.begin());
        EXPECT_EQ(names, step.relief) << step.surface;
        EXPECT_EQ(world.floor_visual->is_visible(), step.disc) << step.surface;
    }
    EXPECT_EQ(collider_print(world.host), wall);  // back on earth: exactly the first colliders
}

TEST(ArenaWorld, TheCrowdKeepsTheAislesAndTheLoggiaFree) {
    World world("earth", true);
    const auto* crowd = world.arena.find_child_as<MultiMeshInstance3D>("Crowd", false);
    ASSERT_NE(crowd, nullptr);
    ASSERT_EQ(crowd->multimesh->instance_count(), 1800);
    World again("earth", true);
    const auto* same = again.arena.find_child_as<MultiMeshInstance3D>("Crowd", false);
    for (int i = 0; i < 1800; ++i) {
        const Vector3 at = crowd->multimesh->get_instance_transform(i).origin;
        // A second build must seat each spectator at exactly the same place, index by index.
        EXPECT_EQ(at, same->multimesh->get_instance_transform(i).origin);
        // Recovers the row from the height: rows start at 3.75 and rise by 0.7, so y = 5.15 gives
        // 1.4 / 0.7 = row 2.
        const int row = static_cast<int>(std::lround((at.y - 3.75) / 0.7));
        // Rows are ellipses that grow by 1.15 on both half axes. Dividing x and z by the row's own
        // half axes (57.0 and 49.0 for row 2) turns the ellipse into a circle, so the angle is the
        // ellipse's parameter and not the plain bearing.
        double angle = std::atan2(at.z / (44.0 + 2.7 + 1.15 * row), at.x / (52.0 + 2.7 + 1.15 * row));
        // atan2 returns -pi to pi; the shift to 0 to 2 pi is needed because the loggia is compared
        // with 1.5 pi, which would otherwise appear as -0.5 pi.
        if (angle < 0) angle += 2 * M_PI;
        const double step = M_PI / 4;
        // Distance to the nearest multiple of 45 degrees, where the aisles run. An angle just
        // under 2 pi rounds to multiple 8, so the aisle at zero is covered from both sides. The
        // 1e-4 absorbs float rounding.
        EXPECT_GE(std::abs(angle - std::round(angle / step) * step), 0.055 - 1e-4) << i;
        // The loggia gap, centred on the -z side, applies from row 9 upwards; lower rows may sit
        // in front of it.
        if (row > 8) {
            EXPECT_GE(std::abs(angle - 1.5 * M_PI), 0.15 - 1e-4) << i;
        }
    }
}

// Every node of a subtree, depth first.
void walk(const Node& node, const std::function<void(const Node&)>& visit) {
    visit(node);
    for (const auto& child : node.children()) walk(*child, visit);
}

TEST(ArenaArchitecture, FourBatchesTheTextsAndOneCanvasPerPanel) {
    World headless("earth", false);
    // The search is recursive, so the architecture may not hide deeper in a bare arena either.
    EXPECT_EQ(headless.arena.find_child("ColiseumArchitecture", true), nullptr);

    World world("earth", true);
    const Node* root = world.arena.find_child("ColiseumArchitecture", false);
    ASSERT_NE(root, nullptr);
    std::vector<std::string> meshes;
    std::map<std::string, int> texts;
    int canvases = 0;
    bool collider = false;
    walk(*root, [&](const Node& node) {
        if (const auto* label = dynamic_cast<const Label3D*>(&node)) ++texts[label->text];
        if (const auto* mesh = dynamic_cast<const MeshInstance3D*>(&node)) {
            // Canvases share one name and are counted apart, which keeps the mesh list down to the
            // merged batches in walk order.
            if (node.name() == "Creative") {
                ++canvases;
                EXPECT_EQ(mesh->cast_shadow, ShadowCasting::Off);
            } else {
                meshes.push_back(node.name());
                EXPECT_GT(mesh->mesh->surface_get_arrays(0).vertex_count(), 0u) << node.name();
            }
        }
        if (dynamic_cast<const CollisionObject3D*>(&node) || dynamic_cast<const CollisionShape3D*>(&node)) collider = true;
    });
    EXPECT_EQ(meshes, (std::vector<std::string>{"Masonry", "CornicesAndColumns", "Bronze", "StandardsAndVelarium"}));
    EXPECT_EQ(canvases, 12);
    EXPECT_FALSE(collider);
    const std::map<std::string, int> expected = {{"PORTA VICTORIA", 1}, {"PORTA AUREA", 1}, {"PORTA FORTIS", 1},
                                                 {"PORTA MAGNA", 1},    {"QZ", 8},          {"COLISEUM", 5},
                                                 {"VELKSTRA", 8}};
    // Comparing whole maps catches an unexpected text as well as a missing or repeated one.
    EXPECT_EQ(texts, expected);
    for (std::string_view id : arena_decor::SLOT_IDS) {
        const Node* panel = root->find_child(id, false);
        ASSERT_NE(panel, nullptr) << id;
        EXPECT_NE(panel->find_child("DefaultBrand", false), nullptr) << id;
        EXPECT_NE(panel->find_child("Creative", false), nullptr) << id;
    }
}

TEST(ArenaWorld, RenderedStaticLooksAreMergedAroundTheFloorDisc) {
    World world("earth", true);
    ASSERT_NE(world.floor_visual, nullptr);
    EXPECT_EQ(world.floor_visual->name(), "ArenaSurface");
    EXPECT_EQ(world.floor_visual->parent(), &world.arena);
    // 128 wall looks and 128 lips fold into one mesh each.
    int meshes = 0;
    for (const auto& child : world.arena.children()) {
        // The architecture has its own batches and canvases, which would swamp the small limit
        // below.
        if (child->name() == "ColiseumArchitecture") continue;
        walk(*child, [&](const Node& node) { meshes += dynamic_cast<const MeshInstance3D*>(&node) ? 1 : 0; });
    }
    EXPECT_LT(meshes, 12);
}

TEST(PromontoireDressing, ThreeBatchesAndFourBannersOutOfStepOnlyWhenDrawn) {
    World drawn("promontoire", true);
    const Node* holder = drawn.host.ground->find_child("Promontoire", false);
    ASSERT_NE(holder, nullptr);
    for (const char* name : {"PlateauTop", "PlateauSides", "AshlarAndCoping", "PavingInlays", "StandardsAndShields"}) {
        const auto* mesh = holder->find_child_as<MeshInstance3D>(name, false);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_GT(mesh->mesh->surface_get_arrays(0).vertex_count(), 0u) << name;
    }
    for (int i = 0; i < 4; ++i) {
        const auto* banner = holder->find_child_as<MeshInstance3D>("StandardCloth" + std::to_string(i), false);
        ASSERT_NE(banner, nullptr) << i;
        const auto* flag = dynamic_cast<const ShaderMaterial*>(banner->mesh->surface_get_material(0).get());
        ASSERT_NE(flag, nullptr) << i;
        // The phases must be 0, 1.4, 2.8 and 4.2, so no two banners wave in step.
        EXPECT_FLOAT_EQ(std::get<float>(*flag->get_shader_parameter("phase")), 1.4f * static_cast<float>(i));
    }
    World headless("promontoire", false);
    // The holder exists without looks too, but empty: the plateau colliders hang beside it under
    // the ground, not inside it.
    EXPECT_EQ(headless.host.ground->find_child("Promontoire", false)->child_count(), 0);
}

TEST(DuneRelief, ShapeAndRim) {
    // On the rim the height is exactly zero, and the point's own y of 5 does not change that.
    EXPECT_DOUBLE_EQ(dunes::height_at({37, 5, 0}), 0.0);
    EXPECT_DOUBLE_EQ(dunes::height_at({0, 0, 29}), 0.0);
    EXPECT_NEAR(dunes::height_at({36.9f, 0, 0}), 0.0, 0.01);  // continuous across the rim
    EXPECT_NEAR(dunes::height_at({0, 0, 0}), 1.13, 0.05);
    double highest = 0.0;
    Vector3 top;
    for (int x = -37; x <= 37; ++x) {
        for (int z = -29; z <= 29; ++z) {
            const double h = dunes::height_at({float(x), 0, float(z)});
            EXPECT_GE(h, 0.0);
            // Both assignments belong to the if through the comma, so the peak and its place stay
            // in step.
            if (h > highest) highest = h, top = Vector3(float(x), 0, float(z));
        }
    }
    // The peak is sampled at whole metres, hence the tolerance on its height and the 4 m allowance
    // on its place.
    EXPECT_NEAR(highest, 4.74, 0.1);
    EXPECT_LT(top.distance_to({-4, 0, -18}), 4.0f);
    const dunes::Relief grid = dunes::relief();
    ASSERT_EQ(grid.indices.size(), 3u * 16256u);
    for (std::size_t t = 0; t < grid.indices.size(); t += 3) {  // every triangle faces up
        const Vector3& a = grid.vertices[grid.indices[t]];
        // The cross product points up when the corners run counterclockwise seen from above:
        // (0,0,0), (0,0,1), (1,0,0) gives y = 1. A triangle with no area seen from above gives 0
        // and fails too.
        const Vector3 normal = (grid.vertices[grid.indices[t + 1]] - a).cross(grid.vertices[grid.indices[t + 2]] - a);
        ASSERT_GT(normal.y, 0.0f) << "triangle " << t / 3;
    }
}

}  // namespace
}  // namespace velkstra::game
