// The decorative store banner: its panel and stripes follow its size, and it takes no touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/menu/shop_banner.hpp"

namespace velkstra::test_support {
namespace {

using game::ShopBanner;

TEST(ShopBanner, PanelAndStripesFollowTheBannersSize) {
    const Vector2 size(300, 100);
    EXPECT_EQ(ShopBanner::panel_rect(size), Rect2(16, 14, 268, 72));
    const auto stripes = ShopBanner::stripes(size);
    const std::array<std::array<Vector2, 4>, 3> expected{{
        {Vector2(264, 84), Vector2(272, 84), Vector2(284, 58), Vector2(284, 50)},
        {Vector2(250, 84), Vector2(258, 84), Vector2(284, 44), Vector2(284, 36)},
        {Vector2(236, 84), Vector2(244, 84), Vector2(284, 30), Vector2(284, 22)},
    }};
    EXPECT_EQ(stripes, expected);
}

// Drawn on a layer: the stripes land where the banner's current size puts them, again after a
// resize, and a touch goes through it.
TEST(ShopBanner, DrawsAtItsCurrentSizeAndLetsTouchesThrough) {
    SceneTree tree;
    UiHarness ui(tree, {400, 200});
    auto* layer = tree.root()->emplace_child<CanvasLayer>("Layer", 1);
    auto* banner = layer->emplace_child<ShopBanner>();
    EXPECT_EQ(banner->mouse_filter, MouseFilter::Ignore);
    const Color orange = Color::hex("#FF7028");
    auto drawn = [&] {
        std::vector<Vector2> points;
        for (const auto& draw : ui.ui().draw_lists())
            for (const auto& c : draw.list.commands())
                for (const auto& v : c.vertices)
                    if (v.color == orange) points.push_back(v.position);
        return points;
    };
    auto has = [](const std::vector<Vector2>& points, Vector2 p) {
        return std::any_of(points.begin(), points.end(), [&](Vector2 q) { return (q - p).length() < 0.01f; });
    };
    for (const Vector2 size : {Vector2(300, 100), Vector2(380, 150)}) {
        banner->set_offsets(0, 0, size.x, size.y);
        ui.layout();
        const auto points = drawn();
        for (const auto& quad : ShopBanner::stripes(size))
            for (const Vector2 corner : quad) EXPECT_TRUE(has(points, corner)) << size.x << " " << corner.x << "," << corner.y;
    }
}

}  // namespace
}  // namespace velkstra::test_support
