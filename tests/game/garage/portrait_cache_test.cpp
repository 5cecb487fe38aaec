// Portraits are drawn once and then served from the cache; the oldest gives way past capacity.
#include "game/garage/portrait_cache.hpp"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/render/sub_viewport.hpp"
#include "game/garage/car_preview.hpp"
#include "support/gl_test.hpp"

namespace velkstra::game {
namespace {

class Portraits : public test_support::GlTest {
protected:
    Portraits() : GlTest(64, 64) {}
};

TEST_F(Portraits, APortraitRendersOnceAndIsServedFromTheCacheAfter) {
    SceneTree tree;
    auto* cache = tree.root()->emplace_child<PortraitCache>();
    const CarSelection look{3, "green", 12, "checks", "none", "number"};
    const TextureRef first = cache->portrait(look, 128, 96);
    renderer->draw_frame(tree.root());
    renderer->draw_frame(tree.root());
    CarPreview* view = cache->view(look, 128, 96);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewport()->render_count(), 1u) << "drawn once, kept after";
    EXPECT_EQ(cache->portrait(look, 128, 96), first);
    renderer->draw_frame(tree.root());
    EXPECT_EQ(view->viewport()->render_count(), 1u);
    EXPECT_EQ(cache->builds(), 1);
    EXPECT_NE(cache->portrait(look, 256, 256), first) << "another size is another portrait";
}

TEST(PortraitCache, TheLeastRecentlyAskedGivesWayAndIsFreed) {
    SceneTree tree;
    auto* cache = tree.root()->emplace_child<PortraitCache>();
    const CarSelection first{0, "orange", 1, "plain", "none", "none"};
    cache->portrait(first);
    Handle<CarPreview> oldest(cache->view(first));
    for (int n = 2; n <= static_cast<int>(PortraitCache::CAPACITY); ++n) cache->portrait({0, "orange", n, "plain", "none", "number"});
    cache->portrait(first);  // asked again: now the most recent
    cache->portrait({0, "orange", 60, "plain", "none", "number"});
    EXPECT_EQ(cache->size(), PortraitCache::CAPACITY);
    EXPECT_TRUE(cache->holds(first));
    EXPECT_FALSE(cache->holds({0, "orange", 2, "plain", "none", "number"})) << "the oldest went";
    Handle<CarPreview> second(cache->view({0, "orange", 3, "plain", "none", "number"}));
    for (int n = 70; n < 75; ++n) cache->portrait({0, "orange", n, "plain", "none", "number"});
    tree.iteration(1.0 / 60.0);
    EXPECT_EQ(second.get(), nullptr) << "an evicted portrait's view is freed";
    EXPECT_NE(oldest.get(), nullptr);
}

}  // namespace
}  // namespace velkstra::game
