/*
 * Drives particle emitters by calling advance() with chosen time slices, with no scene or
 * renderer, so each expected count, position or colour follows from the time added up so far. The
 * tests share one helper that builds an emitter with a one-second life and no gravity, then change
 * only the settings they are about. Calls within a test build on each other, so changing one slice
 * shifts what later checks see. The last test samples curves and gradients on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/cpu_particles_3d.hpp"

using namespace velkstra;

namespace {

// Gravity is zeroed so that particles keep their birth velocity unless a test sets a pull itself.
std::unique_ptr<CPUParticles3D> burst_emitter(int amount, float explosiveness, bool one_shot) {
    auto p = std::make_unique<CPUParticles3D>();
    p->set_amount(amount);
    p->lifetime = 1.0f;
    p->explosiveness = explosiveness;
    p->one_shot = one_shot;
    p->gravity = {0, 0, 0};
    return p;
}

}  // namespace

TEST(CPUParticles3D, ExplosivenessSpreadsOrGathersTheBirths) {
    // At 0.5 the gap between births halves to 0.05 s, so by 0.09 s the births at 0 and 0.05 have
    // happened: two alive.
    struct Case {
        float explosiveness;
        int alive_after_first_tenth;
    };
    // Ten particles over a 1 s cycle: births every 0.1 s, or all at once.
    for (const Case c : {Case{0.0f, 1}, Case{1.0f, 10}, Case{0.5f, 2}}) {
        auto p = burst_emitter(10, c.explosiveness, false);
        p->advance(0.09);
        EXPECT_EQ(p->active_count(), c.alive_after_first_tenth) << c.explosiveness;
    }
    auto steady = burst_emitter(10, 0.0f, false);
    // Thirty steps of 0.1 s run three whole cycles, so particles that reached the end of their
    // life must have been born again.
    for (int i = 0; i < 30; ++i) steady->advance(0.1);
    EXPECT_EQ(steady->active_count(), 10) << "a continuous emitter keeps every particle alive";
}

TEST(CPUParticles3D, OneShotEmitsOnceThenStops) {
    auto p = burst_emitter(6, 0.95f, true);
    p->advance(0.5);
    EXPECT_EQ(p->active_count(), 6);
    // Now at 1.1 s, past the one-second cycle, so emission has switched itself off.
    p->advance(0.6);
    EXPECT_FALSE(p->is_emitting());
    p->advance(0.5);
    EXPECT_EQ(p->active_count(), 0) << "nothing is reborn after the one cycle";
    p->set_emitting(true);
    p->advance(0.01);
    EXPECT_GT(p->active_count(), 0) << "switching emission on starts a new burst";
}

TEST(CPUParticles3D, WorldSpaceParticlesStayWhenTheEmitterMoves) {
    auto p = burst_emitter(4, 1.0f, true);
    p->set_position({5, 0, 0});
    p->advance(0.01);
    const Vector3 born = p->world_position(p->particles()[0]);
    p->set_position({50, 0, 0});
    p->advance(0.01);
    EXPECT_TRUE(p->world_position(p->particles()[0]).is_equal_approx(born, 1e-4f));

    auto local = burst_emitter(4, 1.0f, true);
    local->local_coords = true;
    local->set_position({5, 0, 0});
    local->advance(0.01);
    local->set_position({50, 0, 0});
    EXPECT_NEAR(local->world_position(local->particles()[0]).x, 50.0f, 1e-4f) << "local particles follow";
}

TEST(CPUParticles3D, MotionSizeColourAndFreeze) {
    auto p = burst_emitter(1, 1.0f, true);
    p->direction = {0, 0, 1};
    p->spread = 0.0f;
    p->initial_velocity_min = p->initial_velocity_max = 2.0f;
    p->gravity = {0, -4, 0};
    p->scale_amount_min = p->scale_amount_max = 0.5f;
    p->scale_amount_curve = Curve{{0.0f, 0.42f}, {0.3f, 0.85f}, {1.0f, 1.0f}};
    p->color = Color(1, 0.5f, 0.5f, 1);
    p->color_ramp = Gradient{{0.0f, Color(1, 1, 1, 0.18f)}, {1.0f, Color(1, 1, 1, 0)}};
    p->advance(0.5);
    const auto& q = p->particles()[0];
    ASSERT_TRUE(q.active);
    EXPECT_NEAR(q.position.z, 1.0f, 0.02f);
    EXPECT_LT(q.position.y, -0.4f) << "gravity pulls";
    // Age 0.5 lies 0.2 into the curve's 0.7-wide stretch from 0.3 to 1.0: about 0.893, halved by
    // the scale amount to 0.446.
    EXPECT_NEAR(p->current_scale(q), 0.5f * (0.85f + (1.0f - 0.85f) * (0.2f / 0.7f)), 1e-4f);
    EXPECT_NEAR(p->current_color(q).a, 0.09f, 1e-4f);
    EXPECT_NEAR(p->current_color(q).g, 0.5f, 1e-6f);

    const Vector3 before = q.position;
    p->speed_scale = 0.0f;
    p->advance(1.0);
    EXPECT_EQ(p->particles()[0].position, before) << "speed scale 0 freezes the emitter";
    p->speed_scale = 1.0f;
    // Age resumes from 0.5 and reaches 1.1, past the one-second life; being one-shot, the slot
    // isn't filled again.
    p->advance(0.6);
    EXPECT_FALSE(p->particles()[0].active) << "the particle dies at the end of its life";
}

TEST(CPUParticles3D, SpreadBoundsTheDirections) {
    auto p = burst_emitter(200, 1.0f, true);
    p->direction = {0, 0.35f, 1};
    p->spread = 35.0f;
    p->initial_velocity_min = p->initial_velocity_max = 1.0f;
    // All 200 are born at once, and without gravity each velocity still points along its birth
    // direction.
    p->advance(0.001);
    const Vector3 axis = Vector3(0, 0.35f, 1).normalized();
    float widest = 0.0f;
    for (const auto& q : p->particles()) widest = std::max(widest, q.velocity.normalized().angle_to(axis));
    EXPECT_LE(widest, 35.0f * static_cast<float>(M_PI) / 180.0f + 1e-3f);
    EXPECT_GT(widest, 25.0f * static_cast<float>(M_PI) / 180.0f) << "the cone is used, not just its axis";
}

TEST(Curve, SamplesBetweenSortedPoints) {
    Curve c;
    // Points go in out of order, so sampling depends on the curve sorting them.
    c.add_point(1.0f, 1.0f);
    c.add_point(0.0f, 0.42f);
    c.add_point(0.3f, 0.85f);
    struct Case {
        float t, want;
    };
    // Times outside the points, -1 and 2, take the nearest end's value.
    for (const Case k : {Case{-1, 0.42f}, Case{0, 0.42f}, Case{0.15f, 0.635f}, Case{0.3f, 0.85f}, Case{0.65f, 0.925f}, Case{2, 1}})
        EXPECT_NEAR(c.sample(k.t), k.want, 1e-5f) << k.t;
    EXPECT_EQ(Curve().sample(0.5f), 1.0f);
    EXPECT_EQ(Gradient().sample(0.5f), Color(1, 1, 1, 1));
}
