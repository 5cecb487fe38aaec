// Where decals go and the decal parameters a paint material receives.
#include "game/car_view/sticker_placement.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicles/vehicle_colliders.hpp"

namespace velkstra::game {
namespace {

namespace sp = sticker_placement;

// Reads one parameter back as T. A missing name fails the test without stopping it; a value held
// under another type becomes T{}, so the caller's expectation has to notice it.
template <typename T>
T param(const ShaderMaterial& m, const std::string& name) {
    const auto v = m.get_shader_parameter(name);
    EXPECT_TRUE(v.has_value()) << name;
    return v && std::holds_alternative<T>(*v) ? std::get<T>(*v) : T{};
}

// Runs over the whole key table: a vehicle may list several panels, up to MAX_PANELS, yet
// marking_panels picks exactly one for a number and for a sticker alike. With two panels the pick
// has to be the roof.
TEST(StickerPlacement, EveryVehicleDecalLiesOnOnePanelTheRoofWhenThereIsOne) {
    for (std::size_t id = 0; id < sp::KEYS.size(); ++id) {
        const auto key = sp::KEYS[id];
        SCOPED_TRACE(std::string(key));
        const auto all = sp::panels(key);
        ASSERT_FALSE(all.empty());
        ASSERT_LE(all.size(), static_cast<std::size_t>(sp::MAX_PANELS));
        for (const char* mode : {"number", "sticker"}) {
            const auto used = sp::marking_panels(key, mode);
            ASSERT_EQ(used.size(), 1u);
            if (all.size() == 2) {
                EXPECT_EQ(used.front().name, "roof");
            }
        }
    }
    EXPECT_TRUE(sp::panels("").empty());
    EXPECT_EQ(sp::panels("trailer").front().normal, Vector3(0, 0, 1));
}

TEST(StickerPlacement, TheTiltedHoodOfMantaAndTheReshapedPanels) {
    // Turbo's expected centre comes from passing an unreshaped point through the collider
    // reshaping for model 11, so the panel has to follow the body if that reshaping changes.
    const Vector3 raw_centre(0, 0.6f, -1.1f);
    const StickerPanel turbo = sp::panels("turbo").front();
    EXPECT_LT((turbo.center - vehicle_colliders::reshape(raw_centre, 11)).length(), 1e-5f);
    EXPECT_NEAR(turbo.ink.x, 1.28 * vehicle_colliders::width_scale(11), 1e-5);
    EXPECT_LT(turbo.box.x, 1.72f) << "the reshaping narrows the body, and the panel with it";
    const StickerPanel manta = sp::panels("manta").front();
    // The normal is a unit vector tilted seven degrees in the YZ plane: cos 7° = 0.992546 and sin
    // 7° = 0.121869. The v axis is perpendicular to it, hence its z equals the normal's y.
    EXPECT_NEAR(manta.normal.y, 0.992546, 1e-5);
    EXPECT_NEAR(manta.normal.z, -0.121869, 1e-5);
    EXPECT_NEAR(manta.v.z, 0.992546, 1e-5);
}

TEST(StickerPlacement, TexturesRectanglesAndFit) {
    // Art of 512 by 256 is twice as wide as high. Filling the width of 1.04 needs a height of
    // 0.52, which fits in 0.84; filling the height instead would need 1.68 of width.
    const Vector2 f = sp::fit({1.04f, 0.84f}, {512, 256});
    EXPECT_NEAR(f.x, 1.04, 1e-6);
    EXPECT_NEAR(f.y, 0.52, 1e-6);
    for (const int n : {0, 100, -3}) {
        const auto r = sp::uv_for("", "number", n);
        EXPECT_NEAR(r.left, 0.119140625, 1e-9) << n;
        EXPECT_NEAR(r.width, 0.06171875, 1e-9) << n;
    }
    const auto flame = sp::uv_for("flame");
    EXPECT_NEAR(flame.top, 0.35645933, 1e-9);
    const auto whole = sp::uv_for("titan_ms_sticker_skull");
    EXPECT_EQ(whole.width, 1.0);
    EXPECT_EQ(sp::background("anything", "number"), sp::WHITE);
    EXPECT_EQ(sp::background("piston_spark", "sticker"), sp::LIGHT);
    EXPECT_EQ(sp::background("lightning", "sticker"), sp::DARK);
}

TEST(StickerPlacement, ConfiguringAMaterial) {
    const TextureRef art = std::make_shared<Texture2D>(Image(512, 256, Color(1, 0, 0, 1)));
    {
        // The number ignores the texture passed: it draws from the number atlas.
        ShaderMaterial m("progression/paint");
        sp::configure(m, "puce", "none", nullptr, "number", 44);
        ASSERT_TRUE(param<bool>(m, "has_sticker")) << "the number atlas is drawn at build time";
        EXPECT_EQ(param<int>(m, "panel_count"), 1);
        EXPECT_NEAR(param<Vector2>(m, "sticker_uv[0]").x, 0.40859375, 1e-6);
        EXPECT_NEAR(param<Vector2>(m, "sticker_uv[1]").x, 0.0828125, 1e-6);
        EXPECT_EQ(param<Color>(m, "panel_color"), sp::WHITE);
    }
    {
        ShaderMaterial m("progression/paint");
        sp::configure(m, "belier", "lightning", art, "sticker");
        ASSERT_TRUE(param<bool>(m, "has_sticker"));
        // One panel is in use, yet two slots are filled; the lower corner of both is expected at a
        // height of 0.879 - 0.0525 = 0.8265.
        EXPECT_EQ(param<int>(m, "panel_count"), 1);
        // Both slots carry the roof: the hood never shows a decal on a car.
        for (const char* slot : {"panel_min[0]", "panel_min[1]"})
            EXPECT_NEAR(param<Vector3>(m, slot).y, 0.879f - 0.105f / 2, 1e-5) << slot;
        const Vector2 extent = param<Vector2>(m, "ink_extent[0]");
        const auto r = sp::visible_uv("lightning");
        // UV sizes are fractions of the texture, so they are scaled by 512 and 256 before
        // comparing: the ratio on the car has to match the visible crop's ratio in pixels.
        EXPECT_NEAR(extent.x / extent.y, (512 * r.width) / (256 * r.height), 1e-4) << "the art keeps its aspect";
        EXPECT_TRUE(extent.x <= 1.06f + 1e-5f && extent.y <= 0.68f + 1e-5f);
    }
    // Two ways to end up without a decal: a known vehicle with no texture, and a texture with no
    // vehicle key. Both still receive a panel colour, and the decal parameter is left unset
    // instead of being given an empty value.
    for (const auto& [key, texture] : std::vector<std::pair<const char*, TextureRef>>{{"puce", nullptr}, {"", art}}) {
        ShaderMaterial m("progression/paint");
        sp::configure(m, key, "lightning", texture, "sticker");
        EXPECT_FALSE(param<bool>(m, "has_sticker")) << key;
        EXPECT_EQ(param<int>(m, "panel_count"), 0) << key;
        EXPECT_EQ(param<Color>(m, "panel_color"), sp::DARK) << key;
        EXPECT_FALSE(m.get_shader_parameter("decal").has_value()) << key;
    }
}

}  // namespace
}  // namespace velkstra::game
