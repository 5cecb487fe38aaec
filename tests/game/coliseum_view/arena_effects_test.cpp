// The elimination bursts and the shield's look round a car.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/node3d.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/coliseum_view/destruction_effects.hpp"
#include "game/coliseum_view/shield_fx.hpp"

namespace velkstra::game {
namespace {

TEST(DestructionEffects, AtMostTenBurstsLiveAndAPauseFreezesThem) {
    DestructionEffects layer;
    for (int slot = 0; slot < 11; ++slot) layer.burst(Vector3(float(slot), 0.6f, 0), slot);
    EXPECT_EQ(layer.active.size(), 10u);  // the eleventh shows nothing
    EXPECT_EQ(layer.child_count(), 10);

    layer.advance(0.1);
    const Vector3 fragment = layer.active[0].fragments[0].node->position();
    layer.paused = true;
    layer.advance(0.3);
    EXPECT_DOUBLE_EQ(layer.active[0].age, 0.1);
    EXPECT_EQ(layer.active[0].fragments[0].node->position(), fragment);
    layer.paused = false;
    layer.advance(0.1);
    EXPECT_DOUBLE_EQ(layer.active[0].age, 0.2);

    layer.advance(5.0);  // longer than what is left: every burst ends in this frame
    EXPECT_TRUE(layer.active.empty());
    EXPECT_EQ(layer.child_count(), 0);
    layer.burst(Vector3(), 0);  // room again
    EXPECT_EQ(layer.active.size(), 1u);
}

TEST(DestructionEffects, FlashSwellsThenGoesAndFragmentsFallToTheGround) {
    DestructionEffects layer;
    layer.burst(Vector3(3, 1, 4), 2);
    DestructionEffects::Burst& b = layer.active[0];
    layer.advance(0.08);
    EXPECT_NEAR(b.outer_flash->scale().x, 1.65 * (1 - 0.08 / 0.3), 1e-5);
    EXPECT_NEAR(b.core_flash->scale().x, 0.73 * b.outer_flash->scale().x, 1e-5);
    // The star of fragments turns with the slot: fragment 0 leaves at angle 2 × 0.37.
    const Vector3 v = b.fragments[0].velocity;
    EXPECT_NEAR(std::atan2(v.z, v.x), 0.74, 1e-5);
    EXPECT_NEAR(v.y, 3.0, 1e-6);
    layer.advance(0.3);  // t = 0.38: flashes gone, ring still widening
    EXPECT_FALSE(b.outer_flash->is_visible());
    EXPECT_TRUE(b.ring->is_visible());
    EXPECT_NEAR(b.ring->scale().x, 1 + 7 * 0.38, 1e-4);
    layer.advance(0.4);  // t = 0.78: fragments have landed and never sink below the ground
    EXPECT_FALSE(b.ring->is_visible());
    for (const auto& f : b.fragments) EXPECT_GE(f.node->position().y, -0.4f);
    EXPECT_FLOAT_EQ(b.fragments[0].node->position().y, -0.4f);  // it would be at -0.64
}

TEST(ShieldFx, DomeSizeStaysWithinItsBoundsWhateverTheCar) {
    struct Case {
        double half_width, half_length, roof, radius, top;
    };
    const Case cases[] = {
        {-1, -1, -1, 2.278, 1.91},          // no metas: the defaults
        {0.1, 0.1, 0.1, 1.85, 1.65},        // tiny: held at the minimum
        {20, 30, 9, 3.2, 3.2},              // huge: held at the maximum
        {1.2, 2.2, 1.4, std::hypot(1.2, 2.2) + 0.28, 1.4 + 0.91},
    };
    for (const Case& c : cases) {
        Node3D car("Car");
        if (c.half_width >= 0) {
            car.set_meta("half_width", c.half_width);
            car.set_meta("half_length", c.half_length);
            car.set_meta("roof_height", c.roof);
        }
        EXPECT_NEAR(shield_fx::radius(car), c.radius, 1e-3) << c.half_width;
        EXPECT_NEAR(shield_fx::visible_height(car), c.top, 1e-3) << c.half_width;
    }
}

TEST(ShieldFx, BuiltAtTheFirstShieldStandsUprightOnTheFloorAndFades) {
    Node3D car("Car");
    shield_fx::update(car, 0.0, 0.0, 0.016);
    EXPECT_EQ(car.find_child(shield_fx::NODE, false), nullptr);  // never raised: never built

    car.set_transform(Transform3D(Basis(Vector3(1, 0, 0), 0.7f), Vector3(5, 2, -3)));  // tilted, in the air
    shield_fx::update(car, 2.0, 1.25, 0.016);
    auto* node = car.find_child_as<Node3D>(shield_fx::NODE, false);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->is_visible());
    const Transform3D placed = node->global_transform();
    EXPECT_NEAR(placed.origin.x, 5, 1e-4);
    EXPECT_NEAR(placed.origin.y, 1.25, 1e-4);
    EXPECT_NEAR(placed.origin.z, -3, 1e-4);
    EXPECT_NEAR(placed.basis.y().y, 1.0, 1e-5);  // upright whatever the car's tilt
    auto* lamp = node->find_child_as<OmniLight3D>("GroundBlueLight", false);
    ASSERT_NE(lamp, nullptr);
    EXPECT_NEAR(lamp->light_energy, 0.58, 1e-5);

    shield_fx::update(car, 0.115, 1.25, 0.016);  // half-way through the last 0.23 s
    EXPECT_NEAR(lamp->light_energy, 0.29, 1e-5);
    auto* dome = dynamic_cast<ShaderMaterial*>(node->find_child_as<MeshInstance3D>("Shell", false)->material_override.get());
    ASSERT_NE(dome, nullptr);
    EXPECT_NEAR(std::get<float>(*dome->get_shader_parameter("opacity")), 0.5, 1e-5);

    car.hide();  // eliminated mid-shield: the arena passes 0 and hides the car
    shield_fx::update(car, 0.0, 0.0, 0.016);
    EXPECT_FALSE(node->is_visible());
    EXPECT_EQ(car.child_count(), 1);  // the same node, not a second one
}

}  // namespace
}  // namespace velkstra::game
