/*
 * Checks the geometry of the circuits: laps, the mapping between stations (metres along the lap)
 * and poses, nearest-point search, banking, bumps, surfaces, ribbon meshes and course arrows. Each
 * test builds its own circuits through make, so one test can move points without disturbing
 * another. Several tests turn a station and a lane into a pose and project it back, so the two
 * directions must agree, while brute_nearest gives an answer that owes nothing to the search
 * indexes. A test that edits points empties the derived arrays and calls finish_path before it
 * asks anything again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/mathf.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/course_arrows.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {

// Reports a failed creation with the track id. EXPECT_TRUE does not stop the test, so a null
// pointer can still be returned, and a caller has to assert on it if the test is to fail without
// dereferencing it.
std::unique_ptr<Circuit> make(int id, bool forest = true, bool glacier = true, bool forest_route = true) {
    auto c = Circuit::create(id, forest, glacier, forest_route);
    EXPECT_TRUE(c) << "track " << id;
    return c;
}

// Shortest distance between two stations on a closed lap, whichever way round. Adding half a lap
// before the modulo and removing it afterwards centres the difference on zero: with a lap of 400,
// stations 399 and 1 give 598, then 198, then -2, so the result is 2 and not 398.
double station_diff(double a, double b, double lap) {
    return std::abs(math::posmod(a - b + lap / 2, lap) - lap / 2);
}

// The exact nearest segment by brute force, as a reference for both indexes.
RouteProjection brute_nearest(const Circuit& c, const Vector3& p) {
    // lateral keeps its default here, so only distance and gap can be compared with a result from
    // the circuit.
    RouteProjection best;
    double best_d2 = std::numeric_limits<double>::infinity();
    const std::size_t n = c.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 a = c.points[i], b = c.points[(i + 1) % n];
        // The search is flat: y takes no part, so a point high above the road has the same gap as
        // one on it.
        const double vx = b.x - a.x, vz = b.z - a.z, l2 = vx * vx + vz * vz;
        // t is the foot of the perpendicular as a share of the segment, held to 0..1 so that it
        // cannot leave the segment. The floor of 1e-9 avoids a division by zero when both ends
        // coincide; t is then 0.
        const double t = math::clamp01(((p.x - a.x) * vx + (p.z - a.z) * vz) / std::max(1e-9, l2));
        const double ox = p.x - (a.x + vx * t), oz = p.z - (a.z + vz * t);
        if (ox * ox + oz * oz < best_d2) {
            best_d2 = ox * ox + oz * oz;
            // lengths holds one entry more than points, so i + 1 is valid on the closing segment
            // too, whose stations run up to the full lap instead of falling back to 0.
            best.distance = c.lengths[i] + t * (c.lengths[i + 1] - c.lengths[i]);
            best.gap = std::sqrt(best_d2);
        }
    }
    return best;
}

}  // namespace

TEST(Circuit, EveryTrackHasItsLapTitleAndWidth) {
    struct Case {
        int id;
        const char* title;
        double half_width;
        double lap, tolerance;
    };
    // Laps and tolerances are in metres. Track 2 is held to 1e-6, so even a slight change to its
    // course fails here, while the others may drift by 4 to 15 metres.
    const Case cases[] = {
        {0, "LES DOCKS", 8.0, 391, 4},    {1, "LA CARRIÈRE", 8.2, 384, 6}, {2, "LE CANYON", 8.0, 894.70052, 1e-6},
        {3, "BASE SÉLÈNE", 10.0, 839, 4}, {4, "LE GLACIER", 10.0, 628, 5}, {5, "LA FORÊT", 8.8, 1220, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto circuit = make(c.id);
        ASSERT_TRUE(circuit);
        EXPECT_EQ(circuit->title, c.title);
        EXPECT_EQ(circuit->half_width, c.half_width);
        EXPECT_NEAR(circuit->length, c.lap, c.tolerance);
        EXPECT_EQ(circuit->lengths.size(), circuit->points.size() + 1);
        EXPECT_EQ(circuit->lengths.front(), 0.0);
        EXPECT_DOUBLE_EQ(circuit->lengths.back(), circuit->length);
        // Strict growth also proves that no two neighbouring points coincide, the closing pair
        // included.
        for (std::size_t i = 1; i < circuit->lengths.size(); ++i) ASSERT_GT(circuit->lengths[i], circuit->lengths[i - 1]);
        for (const Vector3& p : circuit->points) ASSERT_TRUE(circuit->inside_bounds(p));
    }
    EXPECT_EQ(make(0)->points.size(), 240u);
    EXPECT_EQ(make(5)->points.size(), 840u);
    EXPECT_EQ(make(4, true, false)->points.size(), 260u);
    EXPECT_EQ(make(-3)->track_id, 0) << "ids are clamped";
}

TEST(Circuit, ProjectionRoundTripAndLateralSign) {
    for (int id = 0; id < Circuit::TRACK_COUNT; ++id) {
        SCOPED_TRACE(id);
        const auto c = make(id);
        ASSERT_TRUE(c);
        for (double f : {0.0, 0.13, 0.37, 0.5, 0.71, 0.96}) {
            for (double lane : {-4.0, 0.0, 3.0}) {
                const double s = c->length * f;
                const Transform3D pose = c->sample_path(s, lane);
                const RouteProjection r = c->nearest(pose.origin);
                // At f = 0 the projection may land just before the finish, which station_diff
                // still counts as close. The tolerance grows with the lane, from 0.01 m on the
                // centre line to 0.13 m at lane -4.
                EXPECT_LT(station_diff(r.distance, s, c->length), 0.01 + 0.03 * std::abs(lane)) << f << " " << lane;
                // Banked poses roll their X axis: the horizontal offset shrinks by cos(bank).
                const double horizontal = lane * std::cos(c->bank_at(s));
                EXPECT_NEAR(r.lateral, horizontal, 0.03) << f << " " << lane;
                EXPECT_NEAR(r.gap, std::abs(horizontal), 0.03);
                // X points to the right of the direction of travel, -Z along it.
                const Vector3 ahead = c->sample_path(s + 1.0).origin - c->sample_path(s).origin;
                // ahead spans 1 m of the lap and is not normalised, so this also fails if the step
                // comes out much shorter than a metre.
                EXPECT_GT(ahead.dot(-pose.basis.z()), 0.9f);
                EXPECT_GT(pose.basis.y().y, 0.5f);
            }
        }
    }
}

TEST(Circuit, StationsWrapOntoTheLap) {
    for (int id = 0; id < Circuit::TRACK_COUNT; ++id) {
        const auto c = make(id);
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->sample(-1.0).is_equal_approx(c->sample(c->length - 1.0), 2e-3f)) << id;
        EXPECT_TRUE(c->sample(c->length).is_equal_approx(c->sample(0.0), 1e-4f)) << id;
        EXPECT_TRUE(c->sample(3 * c->length + 5.0).is_equal_approx(c->sample(5.0), 2e-3f)) << id;
        // The station comes back wrapped: 2 m reach the finish and the remaining 3 m count from 0.
        EXPECT_NEAR(c->advance_route(c->length - 2.0, 5.0), 3.0, 1e-6) << id;
    }
}

TEST(Circuit, BothIndexesFindTheTrueNearestSegment) {
    for (int id : {0, 1, 2, 4, 5}) {
        SCOPED_TRACE(id);
        const auto c = make(id);
        ASSERT_TRUE(c);
        // Far off the road, in many cells (more than the candidate cache holds), and on it.
        int checked = 0;
        // 30 values of x by 21 of z make 630 queries, well above the count required below.
        for (double x = -200; x <= 200; x += 13.7)
            for (double z = -180; z <= 180; z += 17.3) {
                const Vector3 p(static_cast<float>(x), 0.0f, static_cast<float>(z));
                const RouteProjection got = c->nearest(p), want = brute_nearest(*c, p);
                // Only the gap is compared: where two segments are equally near, the two searches
                // may name different stations and both be right.
                ASSERT_NEAR(got.gap, want.gap, 1e-4) << x << "," << z;
                ++checked;
            }
        EXPECT_GT(checked, 300);
    }
}

// Below its limit the bounded gap is the nearest gap to the last bit; beyond it, at least the
// limit (on the road, beside it, and far out where the whole route would be searched).
TEST(Circuit, TheGapBelowALimitIsTheNearestGapExactly) {
    for (int id : {0, 1, 2, 4, 5}) {
        SCOPED_TRACE(id);
        const auto c = make(id);
        ASSERT_TRUE(c);
        int near = 0, far = 0;
        for (double limit : {8.0, 21.0, Circuit::CELL})
            for (double x = -210; x <= 210; x += 7.3)
                for (double z = -190; z <= 190; z += 9.1) {
                    const Vector3 p(static_cast<float>(x), 0.0f, static_cast<float>(z));
                    const double gap = c->nearest(p).gap, bounded = c->nearest_gap(p, limit);
                    if (gap < limit) {
                        // ASSERT_EQ allows no rounding, so nearest_gap must arrive at the very
                        // same double as nearest.
                        ASSERT_EQ(bounded, gap) << x << "," << z << " limit " << limit;
                        ++near;
                    } else {
                        ASSERT_GE(bounded, limit) << x << "," << z << " limit " << limit;
                        ++far;
                    }
                }
        // The counters run over all three limits and prove that both branches were taken. Without
        // them, a grid lying wholly on one side of the limits would pass with half the rule
        // untested.
        EXPECT_GT(near, 50);
        EXPECT_GT(far, 50);
    }
}

TEST(Circuit, BankingOnlyOnTheDocksAndIntoTheTurn) {
    for (int id = 1; id < Circuit::TRACK_COUNT; ++id) EXPECT_EQ(make(id)->bank_at(10.0), 0.0) << id;
    const auto docks = make(0);
    double largest = 0.0;
    int left_turns = 0;
    // 240 is the number of points on track 0, so the station of each point is visited once.
    for (int i = 0; i < 240; ++i) {
        const double s = docks->lengths[i];
        const double bank = docks->bank_at(s);
        largest = std::max(largest, std::abs(bank));
        // For the first points s - 8 is negative, so this relies on sample wrapping onto the end
        // of the lap.
        const Vector3 before = docks->sample(s - 8).origin, here = docks->sample(s).origin, after = docks->sample(s + 8).origin;
        const double turn = signed_yaw(here - before, after - here);
        // Up to 2 degrees the sign is not checked, because on nearly straight road the measured
        // turn can be tiny and of either sign.
        if (std::abs(bank) > math::deg_to_rad(2.0)) {
            EXPECT_GT(bank * turn, 0.0) << "station " << s;
            left_turns += turn > 0 ? 1 : 0;
        }
        EXPECT_FLOAT_EQ(docks->points[i].y, 2.45f);
    }
    EXPECT_GT(left_turns, 20);
    EXPECT_LE(largest, math::deg_to_rad(16.0) + 1e-6);
    EXPECT_GT(largest, math::deg_to_rad(8.0));
}

TEST(Circuit, BumpsRiseWhereTheyStand) {
    struct Case {
        int id;
        bool forest, glacier;
        double peak;
    };
    // Tracks 5 and 4 appear with their flag on and off: the peak of 4 m or 0.85 m must drop to 0
    // once the flag is off.
    for (const Case c : {Case{1, true, true, 6.0}, Case{5, true, true, 4.0}, Case{5, false, true, 0.0},
                         Case{4, true, true, 0.85}, Case{4, true, false, 0.0}, Case{0, true, true, 2.45}}) {
        const auto circuit = make(c.id, c.forest, c.glacier);
        // Starting from 0 means that a course lying wholly below zero would also read as a peak of
        // 0.
        double top = 0.0;
        for (const Vector3& p : circuit->points) top = std::max(top, static_cast<double>(p.y));
        EXPECT_NEAR(top, c.peak, 0.05) << c.id;
    }
    const auto glacier = make(4);
    // Eighths are exact in binary, so these doubles can be compared with ==.
    EXPECT_EQ(glacier->glacier_bump_stations, (std::vector<double>{0.125, 0.375, 0.625, 0.875}));
    EXPECT_TRUE(make(4, true, false)->glacier_bump_stations.empty());
}

TEST(Circuit, SurfacesOnAndOffTheRoad) {
    struct Case {
        int id;
        double lane;
        double grip, rolling, speed_factor, drag, loose;
        bool sand, snow;
    };
    // Lanes are metres from the centre line, negative to the left. Track 4 depends on the side:
    // rolling is 4.6 at 20 m to the right but 1.35 at 20 m to the left, so surface_at needs the
    // sign of the offset and not just the gap.
    const Case cases[] = {
        {0, 0, 1.0, 1.0, 1.0, 0.0, 0.0, false, false},
        {0, 15, 0.52, 2.8, 0.42, 0.8, 1.0, true, false},
        {0, -20, 0.52, 2.8, 0.42, 0.8, 1.0, true, false},
        {1, 0, 0.36, 1.0, 1.0, 0.0, 0.0, true, false},
        {2, 0, 1.0, 1.0, 1.0, 0.0, 0.0, false, false},
        {2, 16, 0.68, 1.6, 0.8, 0.24, 1.0, true, false},
        {4, 0, 0.14, 0.65, 1.0, 0.0, 0.0, true, true},
        {4, 20, 0.55, 4.6, 0.27, 1.5, 1.0, true, true},
        {4, -20, 0.55, 1.35, 0.82, 0.1, 1.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " lane " + std::to_string(c.lane));
        const auto circuit = make(c.id);
        // Each track is probed at a single station, 2 % of the lap on track 0 and 30 % elsewhere,
        // so the table says nothing about surfaces that vary along the lap.
        const double s = c.id == 0 ? circuit->length * 0.02 : circuit->length * 0.3;
        const SurfaceSample got = circuit->surface_at(circuit->sample_path(s, c.lane).origin);
        EXPECT_NEAR(got.grip, c.grip, 1e-4);
        EXPECT_NEAR(got.rolling, c.rolling, 1e-4);
        EXPECT_NEAR(got.speed_factor, c.speed_factor, 1e-4);
        EXPECT_NEAR(got.drag, c.drag, 1e-4);
        EXPECT_NEAR(got.loose, c.loose, 1e-4);
        EXPECT_EQ(got.sand, c.sand);
        EXPECT_EQ(got.snow, c.snow);
        // has_snow goes with the track and not with the lane, so on track 4 it is expected in the
        // middle of the road too.
        EXPECT_EQ(got.has_snow, c.id == 4);
    }
}

TEST(Circuit, TerrainHeightBesideTheRoad) {
    const Vector3 anywhere(40, 5, 40);
    EXPECT_EQ(make(0)->terrain_height(anywhere), 0.0);
    EXPECT_EQ(make(2)->terrain_height(anywhere), 0.0);
    EXPECT_EQ(make(4, true, false)->terrain_height(anywhere), 0.0);
    const auto quarry = make(1);
    const double s = quarry->length * 0.1;  // on the first bump
    const Transform3D top = quarry->sample(s);
    EXPECT_NEAR(quarry->terrain_height(top.origin), top.origin.y, 1e-3);
    // At the same station, 14 m to the side lies beyond the half width of 8.2 m, and nothing of
    // the bump may be left there.
    EXPECT_NEAR(quarry->terrain_height(quarry->sample_path(s, 14.0).origin), 0.0, 1e-6);
}

TEST(Circuit, RibbonsCoverTheirStationWindowFacingUp) {
    const auto glacier = make(4);
    const RouteMesh whole = glacier->ribbon(-10, 10, 0.02);
    EXPECT_EQ(whole.triangle_count(), 2 * glacier->points.size());
    const RouteMesh part = glacier->ribbon(-10, 10, 0.02, 100.0, 200.0);
    std::size_t inside = 0;
    std::size_t last = 0;
    // A segment belongs to the window when its start lies in [100, 200): the one crossing 200
    // counts, the one crossing 100 does not.
    for (std::size_t i = 0; i < glacier->points.size(); ++i)
        if (glacier->lengths[i] >= 100.0 && glacier->lengths[i] < 200.0) {
            ++inside;
            last = i;
        }
    EXPECT_EQ(part.triangle_count(), 2 * inside);
    // The segment from the last included point still reaches the next point.
    float farthest_v = 0.0f;
    for (const Vector2& uv : part.uvs) farthest_v = std::max(farthest_v, uv.y);
    EXPECT_FLOAT_EQ(farthest_v, static_cast<float>(glacier->lengths[last + 1]));
    for (const Vector3& n : part.normals) ASSERT_GT(n.y, 0.9f);
    // The banked docks ribbon is cut into strips of at most 1 m.
    const auto docks = make(0);
    // A width of 19 m gives 19 strips, so 240 segments make 2 * 19 * 240 = 9120 triangles.
    EXPECT_EQ(docks->ribbon(-9.5, 9.5, 0.0).triangle_count(), 2 * 19 * docks->points.size());
    // Point 239 is the last one, so this window holds just the segment leading back to the start.
    const RouteMesh closing = docks->ribbon(-1, 1, 0.0, docks->lengths[239], docks->length);
    float v_max = 0.0f;
    for (const Vector2& uv : closing.uvs) v_max = std::max(v_max, uv.y);
    EXPECT_FLOAT_EQ(v_max, static_cast<float>(docks->length)) << "v keeps growing on the closing segment";
}

TEST(CourseArrows, OneEveryEightyFiveMetres) {
    // The distances are 36 + 85 k, and there are lap / 85 of them rounded up: 400 / 85 = 4.7 gives
    // 5.
    EXPECT_EQ(course_arrows::main_distances(400.0), (std::vector<double>{36, 121, 206, 291, 376}));
    const auto six = course_arrows::main_distances(430.0);
    ASSERT_EQ(six.size(), 6u);
    // 430 / 85 = 5.06 gives a sixth arrow at 36 + 5 * 85 = 461, past the finish. The list does not
    // wrap it, so whoever uses it must bring it back onto the lap, here to 31.
    EXPECT_EQ(six.back(), 461.0);
    EXPECT_NEAR(math::posmod(six.back(), 430.0), 31.0, 1e-9);
    const auto docks = make(0);
    EXPECT_EQ(course_arrows::poses(*docks).size(), 5u);
    const auto forest = make(5);
    const std::size_t main = static_cast<std::size_t>(std::ceil(forest->length / 85.0));
    // The branch must bring at least six arrows beyond those of the main line; with the branch
    // switched off, just the main ones remain.
    EXPECT_GT(course_arrows::poses(*forest).size(), main + 5);
    EXPECT_EQ(course_arrows::poses(*make(5, true, true, false)).size(), main);
}

TEST(Circuit, ARebuiltPathAnswersForItsNewPoints) {
    // Repeated questions about one point are answered from memory: a moved route must not be.
    for (int id : {0, 1}) {  // a cell-indexed track and a tree-indexed one
        SCOPED_TRACE(id);
        // fresh is asked nothing until its points have moved, so it has no remembered answer to
        // give and can serve as the reference.
        const auto asked = make(id), fresh = make(id);
        ASSERT_TRUE(asked && fresh);
        const Vector3 p = asked->points[10] + Vector3(3.0f, 0.0f, 2.0f);
        const RouteProjection before = asked->nearest(p);
        EXPECT_EQ(asked->nearest(p).distance, before.distance);
        for (Circuit* c : {asked.get(), fresh.get()}) {
            // Both circuits go through the same edit and rebuild, so their answers can be compared
            // with == below.
            for (Vector3& point : c->points) point.x += 40.0f;
            c->lengths.clear();
            c->tangents.clear();
            c->banks.clear();
            c->length = 0.0;
            c->finish_path();
        }
        const RouteProjection after = asked->nearest(p), want = fresh->nearest(p);
        EXPECT_EQ(after.distance, want.distance);
        EXPECT_EQ(after.gap, want.gap);
        EXPECT_EQ(after.lateral, want.lateral);
        // Guards the test itself: if the 40 m shift left the gap as it was, a stale answer could
        // go unnoticed.
        EXPECT_NE(after.gap, before.gap);
    }
}

TEST(Circuit, APoseIsTakenOnTheSegmentHoldingItsStation) {
    // Each station, as is and after a rebuild with one point doubled (a segment of no length,
    // whose shared station belongs to the later segment), on every track; then the middle of
    // every segment, a lap on and a lap back.
    for (int id = 0; id < Circuit::TRACK_COUNT; ++id) {
        if (!Circuit::track_available(id)) continue;
        for (bool doubled : {false, true}) {
            SCOPED_TRACE(testing::Message() << "track " << id << (doubled ? " doubled" : ""));
            const auto c = make(id);
            ASSERT_TRUE(c);
            if (doubled) {
                // The copy lands at index 6, right after its original, so lengths[5] equals
                // lengths[6] after the rebuild.
                c->points.insert(c->points.begin() + 6, c->points[5]);
                c->lengths.clear();
                c->tangents.clear();
                c->banks.clear();
                c->length = 0.0;
                c->finish_path();
            }
            const std::size_t n = c->points.size();
            for (std::size_t i = 0; i < n; ++i) {
                // Finds the last point sharing this station: in the doubled path i = 5 moves on to
                // 6, and the frame of 6 is expected. The bound keeps last on a real point, since
                // lengths also holds the closing entry.
                std::size_t last = i;
                while (last + 1 < n && c->lengths[last + 1] == c->lengths[i]) ++last;
                const Transform3D at = c->sample_path(c->lengths[i]);
                ASSERT_EQ(at.origin, c->points[last]) << i;
                ASSERT_EQ(at.basis, c->frame_at(static_cast<int>(last))) << i;
                // A segment of no length has no middle of its own to test.
                if (c->lengths[i + 1] == c->lengths[i]) continue;
                const Vector3 middle = c->points[i].lerp(c->points[(i + 1) % n], 0.5f);
                const double station = 0.5 * (c->lengths[i] + c->lengths[i + 1]);
                for (double lap : {0.0, c->length, -c->length})
                    ASSERT_LT(c->sample_path(station + lap).origin.distance_to(middle), 0.01f) << i << " " << lap;
            }
        }
    }
}
