// The garage page's layout classes by available height, and what each changes.
#include "game/garage/garage_layout.hpp"

#include <gtest/gtest.h>

using velkstra::game::GarageLayout;
using Kind = GarageLayout::Kind;

TEST(GarageLayout, TheHeightAndAResumableMatchChooseTheClass) {
    struct Row {
        float height;
        bool resumable;
        Kind kind;
        // Compact comes both with and without it, so the spacing is checked apart from the kind.
        bool tight_spacing;
    };
    // Heights sit on both sides of each step: 500 is Normal and 499 Short, 400 Short and 399
    // Tight, and zero or less falls back to Compact with tight spacing. A resumable match takes
    // 720 from Normal to Compact, but leaves 400 at Short.
    const Row rows[] = {
        {720, false, Kind::Normal, false}, {500, false, Kind::Normal, false}, {720, true, Kind::Compact, false},
        {0, false, Kind::Compact, true},   {-5, true, Kind::Compact, true},   {499, false, Kind::Short, false},
        {400, true, Kind::Short, false},   {399, false, Kind::Tight, true},   {1, false, Kind::Tight, true},
    };
    for (const Row& r : rows) {
        const GarageLayout l = GarageLayout::for_height(r.height, r.resumable);
        EXPECT_EQ(l.kind, r.kind) << r.height << " resumable " << r.resumable;
        EXPECT_EQ(l.tight_spacing, r.tight_spacing) << r.height;
    }
}

#include <functional>
#include <utility>

#include "engine/render/environment.hpp"
#include "engine/render/light_3d.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "engine/render/sub_viewport.hpp"
#include "game/garage/car_preview.hpp"

namespace velkstra::game {
namespace {

// The lowest and highest drawn points under `node`, in the space `to_root` leads to.
std::pair<float, float> heights(Node& node, const Transform3D& to_root) {
    Transform3D here = to_root;
    if (auto* n3 = dynamic_cast<Node3D*>(&node)) {
        // An upside-down range stands for nothing drawn: min and max with a real height ignore it.
        // Returning here also leaves out the hidden node's children.
        if (!n3->is_visible()) return {1e9f, -1e9f};
        // A node that is not a Node3D has no transform, so its children keep the space of its
        // parent.
        here = to_root * n3->transform();
    }
    std::pair<float, float> out{1e9f, -1e9f};
    if (auto* m = dynamic_cast<MeshInstance3D*>(&node); m && m->mesh)
        for (int s = 0; s < m->mesh->surface_count(); ++s)
            for (const Vector3& v : m->mesh->surface_arrays(s)->vertices) {
                const float y = here.xform(v).y;
                out = {std::min(out.first, y), std::max(out.second, y)};
            }
    for (const auto& c : node.children()) {
        const auto [low, high] = heights(*c, here);
        out = {std::min(out.first, low), std::max(out.second, high)};
    }
    return out;
}

TEST(CarPreviewStage, TheCarStandsOnItsPodiumUnderOneShadowedLampOnPaper) {
    CarPreview preview;
    preview.show_car(CarSelection{});
    SubViewport& view = *preview.viewport();
    auto* stage = view.find_child_as<Node3D>("Stage", false);
    ASSERT_NE(stage, nullptr);
    auto* podium = stage->find_child_as<Node3D>("Podium", false);
    ASSERT_NE(podium, nullptr);
    // The podium's top face is where the wheels are: the car neither floats nor sinks into it.
    const float podium_top = heights(*podium, Transform3D()).second;
    // Both heights are in the stage's space: the podium starts from the identity, the car from the
    // Spin node's transform.
    const float car_low = heights(*preview.car(), stage->find_child_as<Node3D>("Spin", false)->transform()).first;
    EXPECT_NEAR(car_low, podium_top, 0.08f);
    int lamps = 0;
    for (const auto& c : view.children())
        if (auto* lamp = dynamic_cast<DirectionalLight3D*>(c.get())) {
            // Only direct children of the viewport are looked at; a lamp deeper in the tree would
            // not be counted.
            ++lamps;
            EXPECT_TRUE(lamp->shadow_enabled);
        }
    EXPECT_EQ(lamps, 1);
    EXPECT_FALSE(view.transparent_bg) << "a live preview stands on paper";
    preview.set_render_once(true);
    EXPECT_TRUE(view.transparent_bg) << "a portrait is a cut-out";

    // A stage narrower in depth squeezes the podium into an ellipse.
    Node3D other;
    // 4 wide and 2 deep gives a z scale of 2 / 4 = 0.5.
    Node3D* oval = garage_layout::podium(other, 4.0f, 2.0f);
    EXPECT_FLOAT_EQ(oval->scale().z, 0.5f);
}

}  // namespace
}  // namespace velkstra::game
