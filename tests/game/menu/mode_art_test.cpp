// The mode chooser's hero shows each mode's own picture, cut to the hero's shape around the
// mode's focal point.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/ui/texture_rect.hpp"
#include "game/menu/modes_page.hpp"
#include "menu_fixture.hpp"

using namespace velkstra;
using namespace velkstra::game;

TEST(ModeArt, TheCutKeepsTheFramesShapeAroundTheFocalPointInsideTheImage) {
    struct Case {
        Vector2 frame, focal;
        Rect2 expected;
    };
    const Vector2 image{1280, 720};
    const Case cases[] = {
        {{1280, 720}, {0.5f, 0.5f}, Rect2({0, 0}, {1280, 720})},      // same shape: all of it
        {{1280, 400}, {0.5f, 0.08f}, Rect2({0, 0}, {1280, 400})},     // a focal point near the top stops at the edge
        {{1280, 400}, {0.5f, 0.5f}, Rect2({0, 160}, {1280, 400})},
        {{1280, 400}, {0.5f, 0.95f}, Rect2({0, 320}, {1280, 400})},   // and near the bottom
        {{360, 720}, {0.5f, 0.22f}, Rect2({460, 0}, {360, 720})},     // a tall frame cuts the sides
        {{360, 720}, {0.0f, 0.5f}, Rect2({0, 0}, {360, 720})},
        {{0, 300}, {0.5f, 0.5f}, Rect2({0, 0}, {1280, 720})},         // no size yet: the whole image
    };
    for (const Case& c : cases) {
        ModeArtMaterial m;
        m.frame_size = c.frame;
        m.focal_position = c.focal;
        const Rect2 r = m.region(image);
        EXPECT_NEAR(r.position.x, c.expected.position.x, 0.5f) << c.frame.x << "x" << c.frame.y << " at " << c.focal.y;
        EXPECT_NEAR(r.position.y, c.expected.position.y, 0.5f) << c.frame.x << "x" << c.frame.y << " at " << c.focal.y;
        EXPECT_NEAR(r.size.x, c.expected.size.x, 0.5f);
        EXPECT_NEAR(r.size.y, c.expected.size.y, 0.5f);
    }
}

TEST(ModeArt, EachModeShowsItsOwnPictureAtTheHerosShape) {
    test_support::MenuFixture s;
    s.garage->navigate("modes");
    s.ui.frame();
    ModesPage& page = *s.garage->modes_page;
    std::set<const Texture2D*> shown;
    for (const char* mode : {"ramp", "fugitive", "coliseum"}) {
        page.choose(mode);
        s.ui.frame();
        SCOPED_TRACE(mode);
        ASSERT_NE(page.photo, nullptr);
        ASSERT_NE(page.photo->texture, nullptr) << "the generated picture " << ModesPage::MODE_ART.at(mode);
        shown.insert(page.photo->texture.get());
        EXPECT_TRUE(s.ui.is_visible("ModeArt"));
        const Vector2 hero = page.hero->size();
        ASSERT_GT(hero.y, 0.0f);
        const Rect2 cut = page.photo->region;
        EXPECT_NEAR(cut.size.x / cut.size.y, hero.x / hero.y, 0.02f) << "the picture is cut, never squeezed";
        EXPECT_GE(cut.position.y, 0.0f);
        EXPECT_LE(cut.position.y + cut.size.y, static_cast<float>(page.photo->texture->height()) + 0.5f);
    }
    EXPECT_EQ(shown.size(), 3u) << "three pictures, one per mode";
}
