// The Fugitif courses: the spread docks route and its surface rule, the docks course built headless
// (its ground, walls and obstacle grid), and the navigation the pursuers steer by.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/physics/collision_object3d.hpp"
#include "game/fugitif/fugitif_track.hpp"
#include "game/fugitif/fugitif_world.hpp"

namespace velkstra::game {
namespace {

TEST(FugitifCourseTest, DocksRouteIsSpreadFlatAndWide) {
    const auto docks = FugitifTrack::make(0);
    ASSERT_TRUE(docks);
    EXPECT_EQ(docks->title, "LES DOCKS");
    EXPECT_EQ(docks->half_width, 14.0);
    EXPECT_TRUE(docks->banks.empty());
    for (const Vector3& p : docks->points) ASSERT_EQ(p.y, 0.0f);
    EXPECT_TRUE(docks->sample(0).origin.is_equal_approx(Vector3(0, 0, 44.8f), 1e-3f));
    EXPECT_NEAR(docks->length, 547.0, 5.0);
    EXPECT_EQ(FugitifTrack::make(7)->track_id, Circuit::FOREST);
    EXPECT_EQ(FugitifTrack::make(-1)->half_width, 14.0);

    // Grip 1 on the road, 0.66 from 21 m out, blended between.
    const Transform3D at = docks->sample(100.0);
    const Vector3 right = at.basis.x().normalized();
    struct Row {
        double lateral, grip;
    };
    for (const Row& r : {Row{0, 1.0}, Row{13.5, 1.0}, Row{17.5, 0.83}, Row{22, 0.66}}) {
        const SurfaceSample s = docks->surface_at(at.origin + right * float(r.lateral));
        EXPECT_NEAR(s.grip, r.grip, 0.02) << r.lateral;
        EXPECT_EQ(s.sand, r.lateral > 14.1) << r.lateral;
    }
}

struct DocksCourse {
    SceneTree tree;
    Node* root = tree.set_current_scene_now(std::make_unique<Node3D>("Scene"));
    std::unique_ptr<FugitifTrack> track = FugitifTrack::make(0);
    FugitifWorld world;
    WorldHost host;

    DocksCourse() {
        host.arena = root->emplace_child<Node3D>("FugitiveCourse");
        built = world.build(host, *track);
    }
    bool built = false;
};

TEST(FugitifCourseTest, DocksCourseHeadless) {
    DocksCourse c;
    ASSERT_TRUE(c.built);
    ASSERT_TRUE(c.host.ground);
    EXPECT_EQ(c.host.ground->name(), "DocksDuelGround");
    for (const char* wall : {"DocksBoundary-1", "DocksBoundary1"}) {
        const Node* node = c.host.arena->find_child(wall, false);
        ASSERT_TRUE(node) << wall;
        EXPECT_EQ(node->get_meta("fugitif_obstacle"), true);
    }
    EXPECT_FALSE(c.host.solid_objects.empty());
    for (const StaticBody3D* body : c.host.solid_objects) EXPECT_EQ(body->get_meta("fugitif_obstacle"), true);
    // The basin comes first; every solid object's colliders add their footprints.
    ASSERT_GT(c.world.obstacles.size(), 1u);
    EXPECT_TRUE(FugitifWorld::contains(c.world.obstacles[0], -35, -14));
    EXPECT_FALSE(FugitifWorld::contains(c.world.obstacles[0], 35, 0));
}

TEST(FugitifCourseTest, GridNavigation) {
    FugitifWorld w;
    const auto track = FugitifTrack::make(0);
    w.circuit = track.get();
    w.obstacles = {Rect2(-35, -14, 70, 28)};
    w.fill_grid();

    // Outside the grid: the border cell.
    EXPECT_EQ(w.nearest_cell(Vector3(500, 0, -500)), (FugitifWorld::Cell{86, 0}));
    // Inside the basin: the nearest free cell of the smallest square, lowest dx first.
    const FugitifWorld::Cell inside = w.nearest_cell(Vector3(0, 0, 0));
    EXPECT_TRUE(w.free(inside));
    EXPECT_FALSE(FugitifWorld::contains(w.obstacles[0], FugitifWorld::cell_point(inside).x, FugitifWorld::cell_point(inside).z));

    // Across the basin the path goes round it and never through it.
    const auto path = w.path(w.nearest_cell(Vector3(-60, 0, 0)), w.nearest_cell(Vector3(60, 0, 0)));
    ASSERT_TRUE(path);
    for (const auto& cell : *path) {
        const Vector3 p = FugitifWorld::cell_point(cell);
        EXPECT_FALSE(FugitifWorld::contains(w.obstacles[0], p.x, p.z)) << p.x << " " << p.z;
    }
    const Vector3 from(-60, 0, 0), to(60, 0, 0);
    const Vector3 aim = w.navigation_target(from, to);
    EXPECT_GT(aim.distance_to(from), 7.5f);
    EXPECT_LT(aim.distance_to(from), 7.5f + 6.0f);
    // Same cell, or every path point near: the goal itself.
    EXPECT_EQ(w.navigation_target(Vector3(100, 0, 100), Vector3(101, 0, 100)), Vector3(101, 0, 100));
    EXPECT_EQ(w.navigation_target(Vector3(100, 0, 100), Vector3(103, 0, 100)), Vector3(103, 0, 100));
    // A path point beyond 7.5 m is steered at, on the ground.
    EXPECT_EQ(w.navigation_target(Vector3(100, 0, 100), Vector3(106, 0, 100)), Vector3(108, 0, 102));
}

TEST(FugitifCourseTest, RouteNavigationOnOtherCourses) {
    FugitifWorld w;
    const auto quarry = FugitifTrack::make(1);
    w.circuit = quarry.get();
    const Vector3 a = quarry->sample(200).origin, b = quarry->sample(210).origin;
    EXPECT_EQ(w.navigation_target(a, b), b);
    // Far off the road: back to the centre line at its own station.
    const Transform3D at = quarry->sample(300);
    const Vector3 off = at.origin + at.basis.x().normalized() * 20.0f;
    EXPECT_LT(w.navigation_target(off, b).distance_to(quarry->sample(quarry->nearest(off).distance).origin), 0.5f);
    // Otherwise at most 14 m along the centre line.
    const Vector3 far = quarry->sample(260).origin;
    EXPECT_LT(w.navigation_target(a, far).distance_to(quarry->sample(214).origin), 0.5f);
}

}  // namespace
}  // namespace velkstra::game
