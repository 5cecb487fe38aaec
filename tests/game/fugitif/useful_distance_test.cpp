// Useful distance: only forward, grounded, first-time metres count, and glitchy samples are lost.
// Most cases drive a straight road along x whose station is x (wrapped to the lap), so what each
// case earns is plain to read; the last drives real courses through the circuit's projection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "game/fugitif/useful_distance.hpp"
#include "game/tracks/circuit.hpp"
#include "game/tracks/forest_route.hpp"

namespace velkstra::game {
namespace {

constexpr double STEP = 1.0 / 60.0;

struct Sample {
    double station, x, z;
    double dt = STEP;
    bool grounded = true, forward = true;
};
using Drive = std::vector<Sample>;

// Samples every `pitch` metres from x = a to x = b on the straight road, station = x mod lap.
Drive along(double a, double b, double pitch, double lap, bool grounded = true, bool forward = true) {
    Drive out;
    const int n = int(std::lround(std::abs(b - a) / pitch));
    for (int i = 0; i <= n; ++i) {
        const double x = a + (b > a ? 1 : -1) * pitch * i;
        const double station = std::fmod(std::fmod(x, lap) + lap, lap);
        out.push_back({station, x, 0.0, STEP, grounded, forward});
    }
    return out;
}
Drive then(Drive a, const Drive& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

double run(const Drive& drive, double lap, double scale = 1.0) {
    UsefulDistance d;
    for (const Sample& s : drive)
        d.observe(s.station, lap, Vector3(float(s.x), 0.0f, float(s.z)), s.dt, s.grounded, s.forward, scale);
    return d.total;
}

TEST(FugitifUsefulDistance, CountsOnlyNewForwardGroundedMetres) {
    constexpr double LAP = 400.0;
    struct Case {
        const char* name;
        Drive drive;
        double expected;
        double scale = 1.0;
        double lap = LAP;
    };
    Drive bend;  // a cut corner: 0.8 m driven per 1 m of station
    for (int i = 0; i <= 20; ++i) bend.push_back({double(i), 0.8 * i, 0.0});
    Drive across;  // straight over the road: no station progress
    for (int i = 0; i <= 20; ++i) across.push_back({10.0, 10.0, 0.5 * i});
    Drive jump = along(0, 5, 0.5, LAP);  // the projection leaps 10 m while the truck moves 0.5 m
    jump.push_back({15.0, 5.5, 0.0});
    jump = then(jump, along(6, 20, 0.5, LAP));
    for (Sample& s : jump) if (s.x > 5.2) s.station = s.x + 9.5;
    Drive fast = along(0, 5, 0.5, LAP);  // one sample 1.2 m in a 60th of a second
    fast = then(fast, along(6.2, 10.2, 0.5, LAP));
    Drive stall = along(0, 5, 0.5, LAP);
    stall.push_back({5.5, 5.5, 0.0, 0.3});
    stall = then(stall, along(6, 8, 0.5, LAP));
    const Case cases[] = {
        {"standing still", along(0, 0, 0.5, LAP), 0.0},
        {"a first sample only sets the start", along(7, 7, 0.5, LAP), 0.0},
        {"forward 10 m", along(0, 10, 0.5, LAP), 10.0},
        {"back 5 m, then forward to 5 m past the start", then(along(0, -5, 0.5, LAP), along(-5, 5, 0.5, LAP)), 5.0},
        {"forward, back, forward again", then(then(along(0, 10, 0.5, LAP), along(10, 4, 0.5, LAP)), along(4, 12, 0.5, LAP)),
         12.0},
        {"airborne metres are lost for good",
         then(along(0, 6, 0.5, LAP, false), then(along(6, 0, 0.5, LAP), along(0, 10, 0.5, LAP))), 4.0},
        {"reversing along the route earns nothing", along(0, 10, 0.5, LAP, true, false), 0.0},
        {"a 1.2 m sample at 60 steps per second is refused", fast, 5.0 + 4.0},
        {"a step over 0.25 s is refused", stall, 5.0 + 2.5},
        {"the sample whose projection jumps earns nothing", jump, 20.0 - 0.5},
        {"across the road", across, 0.0},
        {"cutting a bend earns the metres driven", bend, 16.0},
        {"scaled stations earn at most the metres driven", along(0, 10, 0.5, LAP), 10.0, 2.0},
        {"a scale below 1 earns the scaled progress", bend, 20.0 * 0.5, 0.5},
        {"a non-positive scale earns nothing", along(0, 10, 0.5, LAP), 0.0, 0.0},
        {"two laps of a 40 m course", along(0, 80, 0.5, 40.0), 80.0, 1.0, 40.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(run(c.drive, c.lap, c.scale), c.expected, 1e-4);
    }
}

TEST(FugitifUsefulDistance, UnusableSamplesChangeNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    UsefulDistance d;
    d.observe(nan, 100.0, Vector3(), STEP, true, true);
    d.observe(1.0, 0.0, Vector3(), STEP, true, true);
    d.observe(1.0, inf, Vector3(), STEP, true, true);
    d.observe(1.0, 100.0, Vector3(float(nan), 0, 0), STEP, true, true);
    EXPECT_FALSE(d.initialized);
    d.observe(0.0, 100.0, Vector3(), STEP, true, true);
    ASSERT_TRUE(d.initialized);
    // A zero or broken step does not move the reference point either.
    d.observe(0.5, 100.0, Vector3(0.5f, 0, 0), 0.0, true, true);
    d.observe(0.5, 100.0, Vector3(0.5f, 0, 0), nan, true, true);
    EXPECT_DOUBLE_EQ(d.last_station, 0.0);
    EXPECT_DOUBLE_EQ(d.observe(0.5, 100.0, Vector3(0.5f, 0, 0), STEP, true, true), 0.5);
}

// Drives the route's centre line through the circuit's own projection, 1.5 m every 0.05 s.
double drive_route(const Circuit& circuit, const std::vector<Vector3>& path) {
    UsefulDistance d;
    for (const Vector3& p : path) d.sample(circuit, p, 0.05, true, true);
    return d.total;
}

TEST(FugitifUsefulDistance, ThroughTheCircuitMainLoopAndForestBranch) {
    const auto docks = Circuit::create(Circuit::DOCKS);
    ASSERT_TRUE(docks);
    std::vector<Vector3> loop;
    for (double s = 0.0; s <= 300.0; s += 1.5) loop.push_back(docks->sample(s).origin);
    EXPECT_NEAR(drive_route(*docks, loop), 300.0, 300.0 * 0.02);

    const auto forest = Circuit::create(Circuit::FOREST);
    ASSERT_TRUE(forest && forest->forest_route);
    const ForestRoute& branch = *forest->forest_route;
    std::vector<Vector3> path;
    const double from = 20.0, to = branch.length - 20.0;
    for (double at = from; at <= to; at += 1.5) path.push_back(branch.sample_at(at).origin);
    // The branch earns its own length, not the main-route stations it runs beside.
    EXPECT_NEAR(drive_route(*forest, path), to - from, (to - from) * 0.03);
}

}  // namespace
}  // namespace velkstra::game
