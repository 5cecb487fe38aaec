// The online render timeline's delay and the pose buffer's series, blends and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/rigid_body3d.hpp"
#include "game/online/pose_buffer.hpp"

namespace velkstra::game {
namespace {

// A row holds 13 numbers: position at 0 to 2, the quaternion at 3 to 6, linear velocity at 7 to 9
// and angular velocity at 10 to 12. The height is fixed at 1 and the spin about y at 0.5.
ActorRow row_at(double x, double vx = 0.0, Quat q = Quat()) {
    return {x, 1.0, 0.0, q.x, q.y, q.z, q.w, vx, 0.0, 0.0, 0.0, 0.5, 0.0};
}

// Owns the bodies and lists plain pointers to them in the same order, as render takes them. They
// start at -50 on each axis, far from any pose used here, so a body that was not moved is easy to
// tell.
struct Bodies {
    std::vector<std::unique_ptr<RigidBody3D>> owned;
    std::vector<RigidBody3D*> list;
    explicit Bodies(int count) {
        for (int i = 0; i < count; ++i) {
            owned.push_back(std::make_unique<RigidBody3D>());
            owned.back()->set_global_transform(Transform3D::from_origin(Vector3(-50.0f, -50.0f, -50.0f)));
            list.push_back(owned.back().get());
        }
    }
    Vector3 at(int i) const { return owned[static_cast<std::size_t>(i)]->global_transform().origin; }
};

TEST(OnlineRenderTimeline, DelayFollowsTheSnapshotCadence) {
    struct Case {
        const char* what;
        std::vector<long long> gaps;
        // A range, because a steady gap of 4 is promised a delay of at least 5 but no exact
        // figure.
        double at_least;
        double at_most;
    };
    // The delay grows with the typical gap between snapshots and stays between 3 and 6 ticks in
    // these cases. For an even number of gaps, the lower of the two middle values counts, so 2, 2,
    // 4, 4 is treated like a steady 2.
    const Case cases[] = {
        {"every 2 ticks: the jitter rule alone", {2, 2, 2, 2, 2, 2}, 3.0, 3.0},
        {"2, 2, 4, 4: the lower middle value 2", {2, 2, 4, 4}, 3.0, 3.0},
        {"4, 4, 4: at least 5", {4, 4, 4}, 5.0, 6.0},
        {"every 6 ticks: 6", {6, 6, 6}, 6.0, 6.0},
        {"every 12 ticks: held at 6", {12, 12}, 6.0, 6.0},
    };
    for (const Case& c : cases) {
        OnlineRenderTimeline timeline;
        timeline.clear();
        long long tick = 100;
        // The first tick has nothing before it and gives no gap, which is why the stored intervals
        // must equal the gaps sent afterwards.
        timeline.receive(tick, 1.0);
        for (long long gap : c.gaps) {
            tick += gap;
            timeline.receive(tick, 1.0 + static_cast<double>(tick - 100) / 60.0);  // on time: no jitter
        }
        EXPECT_GE(timeline.delay_ticks, c.at_least) << c.what;
        EXPECT_LE(timeline.delay_ticks, c.at_most + 1e-6) << c.what;
        EXPECT_EQ(timeline.intervals, c.gaps) << c.what;
    }
    OnlineRenderTimeline timeline;
    // Ten ticks make nine gaps of 4, enough to fill the list; the oldest gaps give way once it is
    // full.
    for (long long tick : {10, 14, 18, 22, 26, 30, 34, 38, 42, 46}) timeline.receive(tick, tick / 60.0);
    EXPECT_EQ(timeline.intervals.size(), OnlineRenderTimeline::MAX_INTERVALS);
    timeline.receive(46, 1.0);  // not above latest: ignored
    EXPECT_EQ(timeline.intervals.size(), OnlineRenderTimeline::MAX_INTERVALS);
    // 59 - 46 is 13, one more than the gap of 12 that was kept above.
    timeline.receive(59, 1.0);  // a gap of 13 forgets the gaps
    EXPECT_TRUE(timeline.intervals.empty());
    timeline.clear();
    // -1 stands for no tick received, which is also why a push with tick -1 is refused further
    // down.
    EXPECT_EQ(timeline.latest, -1);
    EXPECT_TRUE(timeline.intervals.empty());
}

TEST(PoseBuffer, ValidClock) {
    struct Case {
        Record message;
        bool valid;
    };
    // The tick may be left out, but when present it must be a whole number from 0 to 2147483647. A
    // zero fraction counts as whole. A null is refused although a missing field is not.
    const Case cases[] = {
        {Record::object(), true},
        {Record{{"physics_tick", 12}}, true},
        {Record{{"physics_tick", 12.0}}, true},
        {Record{{"physics_tick", 2147483647}}, true},
        {Record{{"physics_tick", 12.5}}, false},
        {Record{{"physics_tick", -1}}, false},
        {Record{{"physics_tick", 2147483648LL}}, false},
        {Record{{"physics_tick", "12"}}, false},
        {Record{{"physics_tick", nullptr}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PoseBuffer::valid_clock(c.message), c.valid) << c.message.dump();
}

TEST(PoseBuffer, RefusedPushesChangeNothing) {
    PoseBuffer buffer;
    const std::vector<ActorRow> rows{row_at(0.0), row_at(5.0)};
    ASSERT_TRUE(buffer.push(100, rows, 1.0));
    ActorRow not_finite = row_at(0.0);
    not_finite[8] = std::nan("");
    ActorRow zero_rotation = row_at(0.0);
    zero_rotation[3] = zero_rotation[4] = zero_rotation[5] = zero_rotation[6] = 0.0;
    struct Case {
        const char* what;
        long long tick;
        std::vector<ActorRow> rows;
    };
    // The non-finite number sits in the second row, after a good one, so all rows have to be
    // checked before any of them is stored.
    const Case cases[] = {
        {"the newest tick again", 100, rows},
        {"an older tick", 99, rows},
        {"tick -1", -1, rows},
        {"no rows", 101, {}},
        {"a non-finite number", 101, {row_at(0.0), not_finite}},
        {"a zero quaternion", 101, {zero_rotation, row_at(0.0)}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(buffer.push(c.tick, c.rows, 1.01)) << c.what;
        EXPECT_EQ(buffer.frames.size(), 1u) << c.what;
        EXPECT_EQ(buffer.timeline.latest, 100) << c.what;
        // The time of the last good push must not move either. Rendering uses it to tell that the
        // buffer is stale, and refused messages would otherwise keep an old pose alive.
        EXPECT_EQ(buffer.received_at, 1.0) << c.what;
    }
}

TEST(PoseBuffer, SeriesRestartOnJumpsBodyCountAndSilence) {
    PoseBuffer buffer;
    const std::vector<ActorRow> two{row_at(0.0), row_at(1.0)};
    ASSERT_TRUE(buffer.push(100, two, 1.0));
    ASSERT_TRUE(buffer.push(104, two, 1.05));
    // 13 ticks later: a new series of one frame, its cursor 3 ticks behind.
    ASSERT_TRUE(buffer.push(117, two, 1.1));
    // The step from 104 to 117 is 13 ticks, too long to blend across, so the two earlier frames
    // are gone.
    EXPECT_EQ(buffer.frames.size(), 1u);
    EXPECT_DOUBLE_EQ(buffer.timeline.cursor, 114.0);
    // Another number of bodies.
    ASSERT_TRUE(buffer.push(118, std::vector<ActorRow>{row_at(0.0)}, 1.12));
    // The tick moved by 1 and the time by 0.02 s, so the body count alone caused this restart.
    // Frames with different numbers of rows could not be blended row by row.
    EXPECT_EQ(buffer.frames.size(), 1u);
    // More than 0.5 s of silence.
    ASSERT_TRUE(buffer.push(120, std::vector<ActorRow>{row_at(0.0)}, 1.7));
    // The ticks are just 2 apart, but 0.58 s went by since the push at 1.12, so the clock alone
    // starts this series.
    EXPECT_EQ(buffer.frames.size(), 1u);
    EXPECT_TRUE(buffer.timeline.intervals.empty());
    // At most eight frames.
    for (long long tick = 122; tick <= 140; tick += 2) ASSERT_TRUE(buffer.push(tick, std::vector<ActorRow>{row_at(0.0)}, 1.7));
    // Ticks 120 to 140 in steps of 2 make eleven frames. The three oldest, 120, 122 and 124, are
    // dropped, so the first one left is 126.
    EXPECT_EQ(buffer.frames.size(), PoseBuffer::CAPACITY);
    EXPECT_EQ(buffer.frames.front().tick, 126);
}

// Frames at 100 and 104, the timeline's cursor set by hand to the target tick.
struct PoseBufferPair : ::testing::Test {
    PoseBuffer buffer;
    Bodies bodies{2};
    void SetUp() override {
        // One radian about the vertical axis, so the halfway pose is easy to work out as half a
        // radian.
        const Quat turned(Vector3(0.0f, 1.0f, 0.0f), 1.0f);
        ASSERT_TRUE(buffer.push(100, std::vector<ActorRow>{row_at(0.0, 2.0), row_at(0.0)}, 1.0));
        ASSERT_TRUE(buffer.push(104, std::vector<ActorRow>{row_at(4.0, 6.0, turned), row_at(7.0)}, 1.0));
    }
    bool render_at(double target) {
        buffer.timeline.cursor = target;
        // The delay is set to agree with the cursor: for a target of 102 and a latest tick of 104,
        // it is 2. With a frame time of 0 as well, the timeline has no reason to move the cursor
        // before the poses are read.
        buffer.timeline.delay_ticks = static_cast<double>(buffer.timeline.latest) - target;
        return buffer.render(bodies.list, 0.0, 1.0);
    }
};

TEST_F(PoseBufferPair, HalfwayBlendsAndALongJumpSnaps) {
    // Tick 102 is midway between 100 and 104, so body 0 gets half of each change: x from 0 to 4
    // gives 2, and speed from 2 to 6 gives 4. Both frames spin at 0.5, so the spin is unchanged.
    ASSERT_TRUE(render_at(102.0));
    EXPECT_NEAR(bodies.at(0).x, 2.0f, 1e-5f);
    EXPECT_NEAR(bodies.owned[0]->linear_velocity().x, 4.0f, 1e-5f);
    EXPECT_NEAR(bodies.owned[0]->angular_velocity().y, 0.5f, 1e-5f);
    const Quat half = bodies.owned[0]->global_transform().basis.get_quat();
    EXPECT_NEAR(half.angle_to(Quat()), 0.5f, 1e-3f);
    // 7 m apart: placed at the later pose at once.
    EXPECT_NEAR(bodies.at(1).x, 7.0f, 1e-5f);
}

TEST_F(PoseBufferPair, NeverRunsAheadOfTheNewestFrame) {
    ASSERT_TRUE(render_at(104.0));
    EXPECT_NEAR(bodies.at(0).x, 4.0f, 1e-5f);
    // Time passes with nothing new: the cursor stops at the newest tick and so does the body.
    for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(buffer.render(bodies.list, 1.0 / 60.0, 1.0 + frame / 120.0));
    EXPECT_LE(buffer.timeline.cursor, 104.0);
    EXPECT_NEAR(bodies.at(0).x, 4.0f, 1e-5f);
}

TEST_F(PoseBufferPair, RefusesAStaleBufferOrAnotherBodyCount) {
    Bodies three(3);
    // Two rows can't be matched to three bodies. The refusal comes before any body is moved, so
    // the caller sees no half-placed scene.
    EXPECT_FALSE(buffer.render(three.list, 1.0 / 60.0, 1.0));
    EXPECT_NEAR(three.at(0).x, -50.0f, 1e-5f);
    EXPECT_FALSE(buffer.render(bodies.list, 1.0 / 60.0, 1.6));  // 0.6 s without a push
    EXPECT_NEAR(bodies.at(0).x, -50.0f, 1e-5f);
    EXPECT_NEAR(bodies.at(1).x, -50.0f, 1e-5f);
}

TEST(PoseBuffer, ASingleFramePlacesEveryBodyAtItsPose) {
    PoseBuffer buffer;
    Bodies bodies(2);
    EXPECT_FALSE(buffer.render(bodies.list, 1.0 / 60.0, 0.0));  // nothing held
    // Whole numbers scaled as the Fugitif snapshot sends them.
    ActorRow scaled{150.0, 200.0, -300.0, 0.0, 0.0, 0.0, 2.0, 1000.0, 0.0, 0.0, 0.0, 0.0, 2000.0};
    // The last three arguments scale position, linear velocity and angular velocity: 150 becomes
    // 1.5 m, 1000 becomes 10 and 2000 becomes 2. The quaternion is not scaled but brought to unit
    // length.
    ASSERT_TRUE(buffer.push(50, std::vector<ActorRow>{scaled, row_at(300.0, 100.0)}, 2.0, 0.01, 0.01, 0.001));
    // With one frame there is nothing to blend towards, so the bodies take its poses as they are
    // instead of waiting for a second push.
    ASSERT_TRUE(buffer.render(bodies.list, 1.0 / 60.0, 2.0));
    const Vector3 origin = bodies.at(0);
    EXPECT_NEAR(origin.x, 1.5f, 1e-5f);
    EXPECT_NEAR(origin.y, 2.0f, 1e-5f);
    EXPECT_NEAR(origin.z, -3.0f, 1e-5f);
    EXPECT_NEAR(bodies.owned[0]->linear_velocity().x, 10.0f, 1e-4f);
    EXPECT_NEAR(bodies.owned[0]->angular_velocity().z, 2.0f, 1e-5f);
    // The quaternion (0, 0, 0, 2) is normalised: no rotation, no scale.
    EXPECT_TRUE(bodies.owned[0]->global_transform().basis.is_equal_approx(Basis()));
    EXPECT_NEAR(bodies.at(1).x, 3.0f, 1e-5f);
}

}  // namespace
}  // namespace velkstra::game
