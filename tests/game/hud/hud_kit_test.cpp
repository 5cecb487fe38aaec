/*
 * Checks the small pieces of the race display: the boost text, compact labels with their icons,
 * number formatting and the look of the clock's last seconds. Most tests put a widget under the
 * full-screen root of a Card, push a state into it and read back text, colour, font or position.
 * The language is shared by the tests and steers the expected strings, so Card sets French at both
 * ends of its life.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/ui/texture_rect.hpp"
#include "engine/ui/ui_harness.hpp"
#include "game/hud/boost_hud.hpp"
#include "game/hud/compact_hud.hpp"
#include "game/hud/final_seconds.hpp"
#include "game/hud/hud_icons.hpp"
#include "game/style/hud_theme.hpp"

using namespace velkstra;
using namespace velkstra::game;

namespace {
// Members are initialised in the order they are declared: the harness needs the tree, and the root
// control is created inside it. The tree owns that control; root only points to it.
struct Card {
    SceneTree tree;
    UiHarness ui{tree, {1280, 720}};
    Control* root = tree.root()->emplace_child<Control>("Root");
    Card() {
        hud_theme::set_locale("fr");
        root->set_anchors_preset(LayoutPreset::FullRect);
    }
    // Runs even when a failed ASSERT leaves the test early, so a language set by one test does not
    // leak into the next.
    ~Card() { hud_theme::set_locale("fr"); }
};
}  // namespace

TEST(HudKit, BoostTextFollowsTheBoostState) {
    struct Case {
        bool used, active, supported, ready;
        const char* caption;
        const char* locale;
        const char* text;
        const char* colour;
    };
    // The active state decides the colour by itself: without support from the server the text says
    // SERVER, yet the colour is still that of a running boost.
    const Case cases[] = {
        {false, false, true, true, "BOOST", "fr", "BOOST · 1/1", "#F4F0E5"},
        {true, false, true, true, "BOOST", "fr", "BOOST · 0/1", "#A6AFBB"},
        {false, true, true, true, "BOOST", "fr", "BOOST !", "#FF6B35"},
        {false, false, true, false, "BOOST", "fr", "BOOST · ÉNERGIE", "#A6AFBB"},
        {false, false, true, false, "BOOST", "en", "BOOST · ENERGY", "#A6AFBB"},
        {false, false, false, true, "BOOST", "fr", "BOOST · SERVEUR", "#A6AFBB"},
        {false, true, false, true, "BOOST", "en", "BOOST · SERVER", "#FF6B35"},
        {false, false, true, true, "SPÉCIAL", "fr", "SPÉCIAL · 1/1", "#F4F0E5"},
        {false, true, true, true, "SPÉCIAL", "fr", "SPÉCIAL !", "#FF6B35"},
    };
    for (const Case& c : cases) {
        Card card;
        // Must follow the Card, whose constructor puts the language back to French.
        hud_theme::set_locale(c.locale);
        auto* boost = card.root->add(std::make_unique<BoostHud>());
        boost->caption = c.caption;
        boost->show_boost(c.used, c.active, c.supported, c.ready);
        EXPECT_EQ(boost->text(), c.text);
        EXPECT_EQ(boost->font_color, Color::hex(c.colour)) << c.text;
    }
}

TEST(HudKit, BoostRedrawsOnlyWhenItsInputsChange) {
    Card card;
    auto* boost = card.root->add(std::make_unique<BoostHud>());
    boost->show_boost(false, false);
    // A marker text: it survives an identical call and is overwritten by the first call that
    // really redraws.
    boost->set_text("written elsewhere");
    boost->show_boost(false, false);
    EXPECT_EQ(boost->text(), "written elsewhere");
    hud_theme::set_locale("en");
    boost->show_boost(false, false);
    EXPECT_EQ(boost->text(), "BOOST · 1/1") << "a language change redraws";
}

TEST(HudKit, CompactBoostShrinksItsFontThenEllipsises) {
    Card card;
    auto* panel = compact_hud::panel(*card.root);
    auto* boost = panel->add(std::make_unique<BoostHud>());
    compact_hud::boost(*boost, {140, 8});
    EXPECT_FLOAT_EQ(boost->compact_text_width, 108);
    EXPECT_TRUE(card.ui.exists("BoostStatusIcon"));
    boost->show_boost(false, false);
    EXPECT_EQ(boost->font_size, 18) << "the short text fits at full size";
    boost->caption = "SURALIMENTATION EXTRÊME";
    // The flags are the same as before, so this redraw comes from the changed caption alone.
    boost->show_boost(false, false);
    EXPECT_EQ(boost->font_size, 14);
    card.ui.layout();
    const auto lines = boost->visible_lines();
    ASSERT_EQ(lines.size(), 1u);
    // text() keeps the full string; only the drawn line is cut.
    EXPECT_NE(lines[0], boost->text());
    EXPECT_NE(lines[0].find("…"), std::string::npos);
}

TEST(HudKit, NumberUsesTheLanguagesDecimalMark) {
    hud_theme::set_locale("fr");
    EXPECT_EQ(compact_hud::number(3.0), "3,0");
    EXPECT_EQ(compact_hud::number(12.34), "12,3");
    hud_theme::set_locale("en_US");
    EXPECT_EQ(compact_hud::number(3.0), "3.0");
    EXPECT_EQ(compact_hud::number(12.34), "12.3");
    // No Card exists here, so the language is put back by hand.
    hud_theme::set_locale("fr");
}

TEST(HudKit, FinalSecondsLook) {
    struct Case {
        double remaining;
        bool active, overtime;
        int size;
        const char* colour;
        int outline;
        float scale;
    };
    // The pulse fits the cube of what is left of the second: at 9.5 it is 1 + 0.06 × 0.5³ =
    // 1.0075. The red look already holds at exactly 5.0, and at 0.0 the plain look returns.
    const Case cases[] = {
        {10.0, true, false, 62, "#FFD05A", 5, 1.06f},  // a new second starts at 106 %
        {9.5, true, false, 62, "#FFD05A", 5, 1.0075f},
        {5.0, true, false, 62, "#FF6152", 5, 1.06f},
        {0.0, true, false, 52, "#F4F0E5", 2, 1.0f},
        {7.0, false, false, 52, "#F4F0E5", 2, 1.0f},  // the round is not running
        {7.0, false, true, 52, "#FF6B35", 2, 1.0f},
        {25.0, true, true, 52, "#FF6B35", 2, 1.0f},
    };
    // One label goes through all the cases, so each update must also undo the size, outline and
    // scale left by the one before.
    Card card;
    auto* clock = card.root->emplace_child<Label>("RoundClock");
    clock->set_size({198, 66});
    for (const Case& c : cases) {
        final_seconds::update(*clock, c.remaining, c.active, c.overtime);
        EXPECT_EQ(clock->font_size, c.size) << c.remaining;
        EXPECT_EQ(clock->font_color, Color::hex(c.colour)) << c.remaining;
        EXPECT_EQ(clock->outline_size, c.outline) << c.remaining;
        EXPECT_NEAR(clock->scale.x, c.scale, 1e-4) << c.remaining;
        EXPECT_EQ(clock->pivot_offset, clock->size() * 0.5f);
    }
}

TEST(HudKit, PictogramsAreRasterisedOnceAndFollowTheirLabel) {
    for (const char* kind : {"boost", "shield", "attempts", "ramp_time", "eliminations", "assists", "damage", "defenses"}) {
        TextureRef t = hud_icons::texture(kind);
        ASSERT_TRUE(t) << kind;
        EXPECT_EQ(t, hud_icons::texture(kind)) << "cached";
        EXPECT_EQ(t->width(), 128);
        int opaque = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) opaque += t->image().get_pixel(x, y).a > 0.5f;
        EXPECT_GT(opaque, 128 * 128 / 20) << kind << " draws something";
        EXPECT_LT(opaque, 128 * 128 * 3 / 4) << kind << " is not a filled square";
    }
    EXPECT_FALSE(hud_icons::texture("trophy"));

    Card card;
    // The icon takes the first 20 px of the 124: the text starts at 12 + 20 = 32 and is 104 wide.
    // The 18 px icon is centred on the 28 px line, hence 46 + 5 = 51.
    Label* shield = compact_hud::label(*card.root, "ShieldStatus", {12, 46}, 124, 19, "shield");
    Label* flag = compact_hud::label(*card.root, "Tries", {140, 46}, 128, 18, "attempts");
    auto* icon = card.ui.find_as<TextureRect>("ShieldStatusIcon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->position(), Vector2(12, 51));
    EXPECT_EQ(icon->size(), Vector2(16, 18));
    EXPECT_EQ(shield->position(), Vector2(32, 46));
    EXPECT_EQ(shield->size(), Vector2(104, 28));
    EXPECT_EQ(icon->modulate, hud_theme::ACCENT);
    EXPECT_EQ(card.ui.find_as<TextureRect>("TriesIcon")->modulate, Color(1, 1, 1));
    shield->hide();
    EXPECT_FALSE(card.ui.is_visible("ShieldStatusIcon"));
    shield->show();
    EXPECT_TRUE(card.ui.is_visible("ShieldStatusIcon"));
    flag->hide();
    EXPECT_TRUE(card.ui.is_visible("ShieldStatusIcon"));
}
