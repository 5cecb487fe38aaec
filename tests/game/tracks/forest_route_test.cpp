/*
 * Checks the forest track's branch, a second road that leaves the main line at the entry station
 * and joins it again at the exit. Two measures run side by side: metres along the branch, taken by
 * sample_at, and main-line stations, taken by sample and returned by nearest, with station
 * converting the first into the second. The tests cover that mapping, then the circuit's drive
 * calls that choose between the two roads, and finally path finding and the ribbon.
 */
#include <gtest/gtest.h>

#include "engine/math/mathf.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// The order of the members matters: they are initialised as declared, and branch is bound through
// circuit, so circuit has to come first. The reference is usable only while circuit lives.
struct Forest {
    std::unique_ptr<Circuit> circuit = Circuit::create(5);
    const ForestRoute& branch = *circuit->forest_route;
};

}  // namespace

TEST(ForestRoute, WindowLengthsAndEnds) {
    Forest f;
    EXPECT_NEAR(f.branch.entry, 0.06 * f.circuit->length, 1e-9);
    EXPECT_NEAR(f.branch.exit, 0.42 * f.circuit->length, 1e-9);
    EXPECT_NEAR(f.branch.length, 406, 8);
    // The window takes 0.36 of the lap, about 439 m, and the branch covers it in about 406 m,
    // which makes it a shortcut of some 33 m.
    EXPECT_NEAR(f.branch.exit - f.branch.entry, 439, 8);
    EXPECT_TRUE(f.branch.contains(f.branch.entry));
    EXPECT_TRUE(f.branch.contains(f.branch.exit));
    // Both ends of the window are inclusive, so the first station outside is just past the exit.
    EXPECT_FALSE(f.branch.contains(f.branch.exit + 0.01));
    EXPECT_TRUE(f.branch.sample(f.branch.exit).origin.is_equal_approx(f.circuit->sample(f.branch.exit).origin, 1e-3f));
    EXPECT_TRUE(f.branch.sample(f.branch.entry).origin.is_equal_approx(f.circuit->sample(f.branch.entry).origin, 1e-3f));
    // Distances beyond either end are clamped and not extrapolated.
    EXPECT_TRUE(f.branch.sample_at(-5).is_equal_approx(f.branch.sample_at(0)));
    EXPECT_TRUE(f.branch.sample_at(f.branch.length + 5).is_equal_approx(f.branch.sample_at(f.branch.length)));
    // It leaves heading straight on along the main line.
    EXPECT_GT((-f.branch.sample_at(1.0).basis.z()).dot(-f.circuit->sample(f.branch.entry).basis.z()), 0.99f);
    // Baked every 1.5 m.
    for (std::size_t i = 1; i + 1 < f.branch.baked_points.size(); ++i)
        ASSERT_NEAR(f.branch.baked_points[i].distance_to(f.branch.baked_points[i - 1]), 1.5, 0.01);
    // Flags without the branch.
    EXPECT_FALSE(Circuit::create(5, true, true, false)->forest_route);
    EXPECT_FALSE(Circuit::create(5, false, true, true)->forest_route);
}

TEST(ForestRoute, ProjectionMapsOntoTheWindow) {
    Forest f;
    for (double at : {0.0, 50.0, 200.0, f.branch.length}) {
        const Transform3D pose = f.branch.sample_at(at, 2.0);
        const RouteProjection r = f.branch.nearest(pose.origin);
        EXPECT_TRUE(r.branch);
        // nearest answers in main-line stations: 50 m along the branch is about 50 * 439 / 406 =
        // 54 m past the entry.
        EXPECT_NEAR(r.distance, f.branch.station(at), 0.05);
        EXPECT_NEAR(r.lateral, 2.0, 0.05);
        EXPECT_NEAR(r.gap, 2.0, 0.05);
    }
    const RouteProjection far = f.branch.nearest(Vector3(-400, 0, 400));
    // However far away the point is, the station stays within the window, as the projection ends
    // at the ends of the branch.
    EXPECT_GE(far.distance, f.branch.entry);
    EXPECT_LE(far.distance, f.branch.exit);
    EXPECT_TRUE(far.branch);
    // The circuit's driven projection takes the nearer road.
    const Vector3 on_branch = f.branch.sample_at(150.0).origin;
    EXPECT_TRUE(f.circuit->drive_nearest(on_branch).branch);
    EXPECT_FALSE(f.circuit->nearest(on_branch).branch);
    // The main line is over 20 m away here, far more than its half width of 8.8 m, so surface_at
    // must take the branch into account to find no loose ground.
    EXPECT_EQ(f.circuit->surface_at(on_branch).loose, 0.0) << "the branch is road";
    EXPECT_GT(f.circuit->nearest(on_branch).gap, 20.0);
}

TEST(ForestRoute, ClearOfPathAtTheEdge) {
    Forest f;
    const Transform3D pose = f.branch.sample_at(200.0);
    EXPECT_FALSE(f.branch.clear_of_path(pose.origin + pose.basis.x() * 6.8f));
    EXPECT_TRUE(f.branch.clear_of_path(pose.origin + pose.basis.x() * 6.9f));
    // The same side offset of 7.5 m would be clear without the second argument; a margin of 1 m
    // pushes the limit out to about 7.8 m.
    EXPECT_FALSE(f.branch.clear_of_path(pose.origin + pose.basis.x() * 7.5f, 1.0));
}

TEST(ForestRoute, AdvancingThroughTheBranchStretchesTheStation) {
    Forest f;
    const double entry = f.branch.entry, exit = f.branch.exit;
    // Main-line metres gained for each metre driven on the branch, about 1.08, so 100 m of driving
    // moves the station by some 108 m.
    const double ratio = (exit - entry) / f.branch.length;
    const double start = entry - 5.0;
    EXPECT_NEAR(f.circuit->advance_route(start, 5.0 + 100.0, true), entry + 100.0 * ratio, 1e-6);
    // 5 m to the entry, the whole branch and 20 m beyond: about 431 m driven moves the station by
    // about 464 m.
    EXPECT_NEAR(f.circuit->advance_route(start, 5.0 + f.branch.length + 20.0, true), exit + 20.0, 1e-6);
    EXPECT_NEAR(f.circuit->advance_route(start, -30.0, true), start, 1e-9) << "no going back on the branch";
    EXPECT_NEAR(f.circuit->advance_route(start, -30.0, false), start - 30.0, 1e-9);
    EXPECT_NEAR(f.circuit->advance_route(start, 105.0, false), entry + 100.0, 1e-9);
    // The driven pose follows the branch inside the window only.
    EXPECT_TRUE(f.circuit->drive_sample(entry + 50, 0, true).origin.is_equal_approx(f.branch.sample(entry + 50).origin));
    // The branch flag is still set here, yet past the exit the pose comes from the main line.
    EXPECT_TRUE(f.circuit->drive_sample(exit + 50, 0, true).origin.is_equal_approx(f.circuit->sample(exit + 50).origin));
}

TEST(ForestRoute, ShortestPathGoesThroughTheBranch) {
    Forest f;
    // Start and goal lie 10 m outside the window, so the way through the branch is about 426 m
    // against 459 m on the main line.
    const Vector3 from = f.circuit->sample(f.branch.entry - 10.0).origin;
    const Vector3 to = f.circuit->sample(f.branch.exit + 10.0).origin;
    const Vector3 target = f.branch.navigation_target(*f.circuit, from, to);
    // Toward the entry, 10 m along the main line (the first leg is shorter than 14 m).
    EXPECT_TRUE(target.is_equal_approx(f.circuit->sample(f.branch.entry).origin, 0.05f));
    // On the branch, the next point lies 14 m further along it.
    const Vector3 inside = f.branch.sample_at(100.0).origin;
    const Vector3 next = f.branch.navigation_target(*f.circuit, inside, to);
    EXPECT_TRUE(next.is_equal_approx(f.branch.sample_at(114.0).origin, 0.1f));
    // A target less than 1 m ahead on every leg is returned itself.
    const Vector3 close = f.circuit->sample(f.branch.exit + 10.5).origin;
    EXPECT_EQ(f.branch.navigation_target(*f.circuit, to, close), close);
    // A driver well off the road is first brought back abreast.
    const Transform3D pose = f.circuit->sample(f.branch.exit + 60.0);
    const Vector3 lost = pose.origin + pose.basis.x() * 9.0f;
    const Vector3 back = f.branch.navigation_target(*f.circuit, lost, f.circuit->sample(f.branch.exit + 120.0).origin);
    // The expected point is the driver's own station on the centre line, not one further ahead
    // toward the goal.
    EXPECT_TRUE(back.is_equal_approx(f.circuit->drive_sample(f.circuit->drive_nearest(lost).distance).origin, 0.05f));
}

TEST(ForestRoute, RibbonFacesUp) {
    Forest f;
    const RouteMesh mesh = f.branch.ribbon();
    // Rows are at most 2 m long with two triangles each: a branch of 406 m gives 203 rows and 406
    // triangles.
    EXPECT_EQ(mesh.triangle_count(), 2 * static_cast<std::size_t>(std::ceil(f.branch.length / 2.0)));
    for (const Vector3& n : mesh.normals) ASSERT_GT(n.y, 0.9f);
    // u is the side offset in metres, and each vertex sits on one edge or the other, with none in
    // between.
    for (const Vector2& uv : mesh.uvs) ASSERT_NEAR(std::abs(uv.x), 6.8f, 1e-5f);
}
