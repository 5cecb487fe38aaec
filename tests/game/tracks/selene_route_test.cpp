/*
 * Checks the lunar track, whose road divides into a left and a right carriageway around an island
 * at three splits. SeleneRoute works in stations of the main circuit plus a flag for the left
 * side, and away from the splits both sides fall back onto the same centre line. The tests follow
 * that division through widths, projection, advancing and steering, and then through the meshes
 * and the ground that have to fit it.
 */
#include <gtest/gtest.h>

#include "engine/math/mathf.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/selene_route.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// circuit must stay declared before route, which is bound through it during initialisation. split
// turns an entry of SPLITS, a fraction of the lap, into a station in metres; i is not checked and
// must be 0, 1 or 2.
struct Moon {
    std::unique_ptr<Circuit> circuit = Circuit::create(3);
    const SeleneRoute& route = *circuit->selene_route;
    double split(int i) const { return route.lap * SeleneRoute::SPLITS[static_cast<std::size_t>(i)]; }
};

}  // namespace

TEST(SeleneRoute, LapsAndLandmarkStations) {
    Moon m;
    EXPECT_NEAR(m.circuit->length, 839, 4);
    double horizontal = 0.0;
    for (std::size_t i = 0; i < 512; ++i) {
        const Vector3 a = m.circuit->points[i], b = m.circuit->points[(i + 1) % 512];
        // y is left out, so this sum is the lap as seen from above, about 4 m shorter than the
        // real one because of the climbs.
        horizontal += std::hypot(b.x - a.x, b.z - a.z);
    }
    EXPECT_NEAR(horizontal, 835, 4);
    EXPECT_NEAR(m.split(0), 151, 2);
    EXPECT_NEAR(m.split(1), 436, 3);
    EXPECT_NEAR(m.split(2), 638, 3);
}

TEST(SeleneRoute, CarriagewaysAroundTheSplits) {
    Moon m;
    struct Case {
        double station;
        double width, center_right, extent, island;
        int split;
    };
    // width is measured from a carriageway's own centre to its edge, so extent is centre plus
    // width: 8.5 + 6.5 = 15 at a split, 0 + 10 = 10 on undivided road. A split index of -1 means
    // that no split is near.
    const Case cases[] = {
        {m.split(1), 6.5, 8.5, 15.0, 1.65, 1},
        {m.split(0) + 10, 6.5, 8.5, 15.0, 1.65, 0},
        {m.split(1) + 42.0, 10.0, 0.0, 10.0, 0.0, -1},
        {m.split(2) - 60.0, 10.0, 0.0, 10.0, 0.0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station);
        EXPECT_NEAR(m.route.width(c.station), c.width, 1e-9);
        EXPECT_NEAR(m.route.center(c.station, false), c.center_right, 1e-9);
        // The left carriageway mirrors the right one, and on undivided road both centres are 0.
        EXPECT_NEAR(m.route.center(c.station, true), -c.center_right, 1e-9);
        EXPECT_NEAR(m.route.extent(c.station), c.extent, 1e-9);
        EXPECT_NEAR(m.route.island_width(c.station), c.island, 1e-9);
        EXPECT_EQ(m.route.split_index(c.station), c.split);
    }
    const double away = m.split(1) + 60.0;
    EXPECT_TRUE(m.route.sample(away, 2.0, true).is_equal_approx(m.route.sample(away, 2.0, false), 1e-4f));
    // The lane is kept 2.6 m inside the carriageway: 8.5 + 3.9 = 12.4 m right of the centre line.
    const Vector3 clamped = m.route.sample(m.split(1), 100.0, false).origin;
    const RouteProjection main = m.circuit->nearest(clamped);
    EXPECT_NEAR(main.lateral, 12.4, 0.05);
}

TEST(SeleneRoute, ProjectionAdvanceAndRipples) {
    Moon m;
    const double s = m.split(1) + 80.0;
    const Transform3D pose = m.circuit->sample_path(s);
    const RouteProjection r = m.route.nearest(pose.origin - pose.basis.x() * 1.0f);
    // Here branch tells the left side from the right: 1 m left of the centre line sets it, while 2
    // m to the right, below, does not.
    EXPECT_TRUE(r.branch);
    EXPECT_NEAR(r.lateral, -1.0, 1e-3);
    EXPECT_NEAR(r.gap, 1.0, 1e-3);
    EXPECT_EQ(m.circuit->drive_nearest(pose.origin + pose.basis.x() * 2.0f).branch, false);
    // At a split core, the left carriageway's centre counts as lateral 0.
    const Transform3D core = m.circuit->sample_path(m.split(0), -8.5);
    EXPECT_NEAR(m.route.nearest(core.origin).lateral, 0.0, 1e-3);
    // Advancing wraps and moves backward with negative metres.
    EXPECT_GT(m.route.advance(10.0, 5.0, false), 10.0);
    // Backward movement works on the left side as well, unlike on the forest branch.
    EXPECT_LT(m.route.advance(10.0, -5.0, true), 10.0);
    EXPECT_GT(m.route.advance(m.route.lap - 1.0, 5.0, false), 0.0);
    // 1 m reaches the finish, so the new station is expected near 4 and has to lie between 0 and
    // 5. The bounds test the wrap without fixing the exact gain.
    EXPECT_LT(m.route.advance(m.route.lap - 1.0, 5.0, false), 5.0);
    // Whoops only on the right, near the middle split.
    EXPECT_EQ(m.route.ripples(m.split(1) - 15.0, -1.5), 0.0);
    // The second argument is the offset from the main centre line, here the middle of the right
    // carriageway. The ripples differ before and after the split, 0.65 against 0.7, and are gone
    // 23 m past it.
    EXPECT_NEAR(m.route.ripples(m.split(1) - 15.0, 8.5), 0.65, 1e-9);
    EXPECT_NEAR(m.route.ripples(m.split(1) + 15.0, 8.5), 0.7, 1e-9);
    EXPECT_EQ(m.route.ripples(m.split(1) + 23.0, 8.5), 0.0);
    EXPECT_EQ(m.route.ripples(m.split(0), 8.5), 0.0);
}

TEST(SeleneRoute, IslandsBlockAndTargetsSteerAround) {
    Moon m;
    const double c = m.split(1);
    const Vector3 left = m.route.sample(c - 10, 0, true).origin;
    const Vector3 right = m.route.sample(c - 6, 0, false).origin;
    // The two points are only 4 m apart along the lap but on opposite sides, so the straight line
    // between them crosses the island.
    EXPECT_TRUE(m.route.blocked(left, right));
    const Vector3 ahead = m.route.sample(c - 2, 0, true).origin;
    EXPECT_FALSE(m.route.blocked(left, ahead));
    // With nothing in the way the goal comes back exactly, without being moved onto a lane.
    EXPECT_EQ(m.route.navigation_target(left, ahead), ahead);
    EXPECT_EQ(m.route.avoid_islands(left, ahead), ahead);
    // Across the island: steer to the island's nearer end on the driver's own side.
    const Vector3 around = m.route.navigation_target(left, right);
    const double from_station = m.circuit->nearest(left).distance;
    // The driver stands 10 m before the middle of the split, so the nearer end is behind. The
    // expected point is therefore 12 m back and still on the left, although the goal lies ahead on
    // the right.
    EXPECT_TRUE(around.is_equal_approx(m.route.sample(from_station - 12, 0, true).origin, 1e-3f));
    EXPECT_NE(m.route.avoid_islands(left, right), right);
}

TEST(SeleneRoute, MapPathsMeshesAndGround) {
    Moon m;
    const auto paths = m.route.map_paths();
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0].size(), 512u);
    // The first path is the whole lap, and the other three hold 85 points each.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(paths[static_cast<std::size_t>(i)].size(), 85u);
    const RouteMesh road = m.circuit->ribbon(-10, 10, 0.02);
    const RouteMesh shoulder = m.circuit->ribbon(-11.5, 11.5, 0.01);
    // The road ribbon is 3 m narrower than the shoulder and still needs more triangles.
    EXPECT_GT(road.triangle_count(), shoulder.triangle_count()) << "divided round the islands, strips at the whoops";
    for (const Vector3& n : road.normals) ASSERT_GT(n.y, 0.5f);
    const RouteMesh verge = selene_verge::create(*m.circuit);
    const std::size_t rows = static_cast<std::size_t>(std::ceil(m.circuit->length / 0.85));
    // Two sides, two triangles per cell and 12 cells across: a lap of 839 m makes 988 rows and
    // 47424 triangles. The 12 cells are why a row has 13 points.
    EXPECT_EQ(verge.triangle_count(), 2 * 2 * 12 * rows);
    for (const Vector3& n : verge.normals) ASSERT_GT(n.y, 0.0f);
    EXPECT_EQ(selene_verge::row(*m.circuit, 100.0, -1).size(), 13u);
    // The ground mesh meets the terrain at grid corners and agrees along each cell's diagonal.
    const Vector3 corner(60, 0, -85);
    EXPECT_NEAR(selene_ground::height(*m.circuit, corner), m.circuit->terrain_height(corner), 1e-9);
    const Vector3 on_diagonal(63, 0, -83);  // u + v = 1 in the cell (60, -85)
    const Vector3 nudged_below(62.999f, 0, -83.001f), nudged_above(63.001f, 0, -82.999f);
    // The two nudged points lie a millimetre to either side of the diagonal, one in each triangle
    // of the cell. If the triangles disagreed along their shared edge, the height would jump here;
    // the tolerance only leaves room for the slope.
    EXPECT_NEAR(selene_ground::height(*m.circuit, nudged_below), selene_ground::height(*m.circuit, on_diagonal), 1e-2);
    EXPECT_NEAR(selene_ground::height(*m.circuit, nudged_above), selene_ground::height(*m.circuit, on_diagonal), 1e-2);
    // Far from the road the ground is the lunar function.
    const Vector3 far(0, 0, 0);
    EXPECT_NEAR(m.circuit->terrain_height(far), Circuit::lunar_height(far), 1e-9);
}
