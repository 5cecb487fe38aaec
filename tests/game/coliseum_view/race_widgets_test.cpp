// The race screen's widgets that read the round at their own pace: the impact feed (its sums,
// texts and 1.35 s lifetime), the radar (projection, orientation, 20 refreshes a second) and the
// participants list (columns, health colours, 10 refreshes a second), on the test's own clock.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera_3d.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "engine/core/translation.hpp"
#include "game/coliseum_view/arena_dress.hpp"
#include "game/coliseum_view/arena_radar.hpp"
#include "game/coliseum_view/impact_feed.hpp"
#include "game/coliseum_view/rivals_list.hpp"
#include "game/vehicles/vehicle_body.hpp"
#include "arena_round_support.hpp"

namespace velkstra::game {
namespace {

// `damage_a` is what `a` suffers and `damage_b` what `b` suffers, so what the player in slot 0
// dealt is the other side's figure.
ImpactEvent hit(int a, int b, double damage_a, double damage_b) {
    ImpactEvent e;
    e.a = a;
    e.b = b;
    e.damage_a = damage_a;
    e.damage_b = damage_b;
    return e;
}

TEST(ColiseumImpactFeed, OneStepsHitsAreSummedPerSideAndWrittenInTheLocale) {
    struct Case {
        const char* what;
        std::vector<ImpactEvent> events;
        bool overtime;
        const char* dealt_fr;  // "" when the notice stays off
        const char* taken_fr;
        const char* dealt_en;
    };
    // In the first row slot 0 takes 4 and deals 12.5 + 3 = 15.5. In overtime 2 × 3 gives 6. In the
    // third row the player is `b`, so the 0.03 suffered by `a` is dealt damage, too small for one
    // decimal and written as below 0.1. The scrape's 5.0 is not credited to the player, and NaN
    // and negative amounts add nothing, which leaves both notices off.
    const Case cases[] = {
        {"two victims and one hit taken", {hit(0, 3, 4.0, 12.5), hit(0, 5, 0.0, 3.0)}, false, "Infligé : 15,5", "Reçu : 4", "Dealt: 15.5"},
        {"overtime triples what the events carry", {hit(0, 2, 0.0, 2.0)}, true, "Infligé : 6", "", "Dealt: 6"},
        {"a tiny hit", {hit(1, 0, 0.03, 0.0)}, false, "Infligé : <0,1", "", "Dealt: <0.1"},
        {"a wall scrape only hurts", {ImpactEvent::environmental(0, 2.0, 5.0, "boundary_scrape")}, false, "", "Reçu : 2", ""},
        {"two other cars", {hit(2, 3, 9.0, 9.0)}, false, "", "", ""},
        {"a bad amount counts for nothing", {hit(0, 1, std::nan(""), -3.0)}, false, "", "", ""},
    };
    for (const Case& c : cases) {
        for (bool english : {false, true}) {
            translation::set_locale(english ? "en" : "fr");
            // A fresh feed for each language, created after the locale is set, so no notice from
            // the previous pass is still showing.
            ColiseumImpactFeed feed;
            feed.impacts(c.events, c.overtime);
            const std::string dealt = english ? c.dealt_en : c.dealt_fr;
            EXPECT_EQ(feed.panel(ColiseumImpactFeed::DEALT)->is_visible(), !dealt.empty()) << c.what;
            if (!dealt.empty()) {
                EXPECT_EQ(feed.label(ColiseumImpactFeed::DEALT)->text(), dealt) << c.what;
            }
            if (!english) {
                EXPECT_EQ(feed.panel(ColiseumImpactFeed::RECEIVED)->is_visible(), std::string(c.taken_fr) != "") << c.what;
                if (*c.taken_fr) {
                    EXPECT_EQ(feed.label(ColiseumImpactFeed::RECEIVED)->text(), c.taken_fr) << c.what;
                }
            }
        }
    }
    // The locale outlives the test, so French is put back for those that follow in the same
    // process.
    translation::set_locale("fr");
}

TEST(ColiseumImpactFeed, ANoticeLivesOnePointThreeFiveSecondsFadingAtTheEndAndOnlyItsSideRestarts) {
    ColiseumImpactFeed feed;
    feed.impacts({hit(0, 1, 2.0, 5.0)});
    // After 1 s the notice has 0.35 s left, still outside the last 0.25 s in which it fades, hence
    // full opacity.
    for (int i = 0; i < 60; ++i) feed.advance(1.0 / 60.0);  // 1 s
    EXPECT_FLOAT_EQ(feed.panel(ColiseumImpactFeed::DEALT)->modulate.a, 1.0f);
    feed.impacts({hit(0, 1, 1.0, 0.0)});  // only taken: the dealt notice keeps running
    EXPECT_NEAR(feed.remaining(ColiseumImpactFeed::RECEIVED), 1.35, 1e-9);
    feed.advance(0.25);
    // 1.35 - 1.00 - 0.25 leaves 0.10 s, so the opacity is 0.10 / 0.25 = 0.4. The next 0.11 s takes
    // the dealt notice past its end, while the received one, restarted at 1 s, still has 0.99 s.
    EXPECT_NEAR(feed.panel(ColiseumImpactFeed::DEALT)->modulate.a, 0.1 / 0.25, 1e-4) << "fading in its last 0.25 s";
    feed.advance(0.11);
    EXPECT_FALSE(feed.panel(ColiseumImpactFeed::DEALT)->is_visible());
    EXPECT_TRUE(feed.panel(ColiseumImpactFeed::RECEIVED)->is_visible());
}

TEST(ColiseumRadar, CarsBeyondTheEllipseSitOnItsRimAndTheMapTurnsWithTheCamera) {
    test_arena::Round round(6);
    ASSERT_TRUE(round.scene->start_match(6, 1));
    ColiseumRadar* radar = round.hud().radar;
    ASSERT_NE(radar, nullptr);
    radar->set_size({212, 230});
    // The camera looking along world −z: north is the top of the radar.
    round.view->dress().camera()->set_global_transform(Transform3D::looking_at({0, 10, 0}, {0, 10, -5}));
    radar->refresh();
    EXPECT_NEAR(radar->map_angle, 0.0f, 1e-5);
    const Vector2 north = radar->north_point();
    EXPECT_NEAR(north.x, radar->center.x, 1e-3);
    EXPECT_LT(north.y, radar->center.y - radar->map_radii.y);
    // World x and z go in. A car 60 units east lies outside the map and is pulled back to the rim,
    // 8 px inside the horizontal radius so that its marker stays within the ellipse.
    const Vector2 rim = radar->project(60, 0);
    EXPECT_NEAR(rim.x, radar->center.x + radar->map_radii.x - 8.0f, 1e-3) << "on the rim, not beyond";
    EXPECT_NEAR(rim.y, radar->center.y, 1e-3);
    // Looking along −x: the camera's right is world −z, which goes to the radar's right.
    round.view->dress().camera()->set_global_transform(Transform3D::looking_at({0, 10, 0}, {-5, 10, 0}));
    radar->refresh();
    const Vector2 right = radar->project(0, -30);
    EXPECT_GT(right.x, radar->center.x + 10.0f);
    EXPECT_NEAR(right.y, radar->center.y, 1e-2);
    ASSERT_EQ(radar->markers.size(), 6u);
    EXPECT_TRUE(radar->markers[0].player);
    EXPECT_EQ(radar->legend_text(), "TOI");

    round.seconds(3.2);
    round.knock_out({0});
    round.frames(2);
    // With the player out, the camera follows slot 2: the legend changes from the player's label
    // to the followed one, and that slot's marker alone is flagged.
    round.scene->set_spectated(2);
    radar->refresh();
    EXPECT_EQ(radar->legend_text(), "SUIVI");
    ASSERT_FALSE(radar->markers.empty());
    for (const auto& m : radar->markers) EXPECT_EQ(m.followed, m.slot == 2) << m.slot;
}

TEST(ColiseumRadar, RefreshesTwentyTimesASecondAndNeverWhilePaused) {
    test_arena::Round round(6);
    ASSERT_TRUE(round.scene->start_match(6, 1));
    ColiseumRadar* radar = round.hud().radar;
    round.frames(1);
    // The count is compared as a difference because refreshes have already happened. One either
    // way is allowed, since the second may begin anywhere between two refreshes.
    const int before = radar->refreshes;
    round.seconds(1.0);
    EXPECT_NEAR(radar->refreshes - before, 20, 1);
    round.scene->set_paused(true);
    const int paused = radar->refreshes;
    round.seconds(0.5);
    EXPECT_EQ(radar->refreshes, paused);
}

TEST(ColiseumRivals, ThreeColumnsOnlyWhenTwoDoNotFitAndThereAreMoreThanEight) {
    struct Case {
        int rows;
        float available;
        int columns;
    };
    // Two columns of 25 need 18 + 13 × 35 = 473 px.
    const Case cases[] = {{25, 472.0f, 3}, {25, 473.0f, 2}, {25, 600.0f, 2}, {8, 100.0f, 2}, {9, 100.0f, 3}};
    for (const Case& c : cases) EXPECT_EQ(ColiseumRivals::columns_for(c.rows, c.available), c.columns) << c.rows << " " << c.available;
}

TEST(ColiseumRivals, HealthShowsAsColouredBarsAndRoundedUpPercentages) {
    struct Case {
        double health, maximum;
        const char* percent;
        Color fill;
    };
    // Percentages round up: 40 / 85 is 47.06 % and shows 48 %, 21 / 85 is 24.7 % and shows 25 %.
    // Zero health is written as a knock-out instead of 0 %. The colour is chosen from the
    // unrounded ratio.
    const Case cases[] = {
        {40, 85, "48%", Color::hex("#E9B453")},
        {21, 85, "25%", Color::hex("#EF704E")},
        {60, 85, "71%", Color::hex("#65C6A4")},
        {0, 85, "K.O.", Color::hex("#EF704E")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColiseumRivals::percent_text(c.health, c.maximum), c.percent) << c.health;
        EXPECT_EQ(ColiseumRivals::fill_for(c.health / c.maximum), c.fill) << c.health;
    }
}

TEST(ColiseumRivals, RowsAreRewrittenTenTimesASecondAndHiddenInTheCountdownAndThePause) {
    test_arena::Round round(10);
    ASSERT_TRUE(round.scene->start_match(10, 1));
    ColiseumRivals* list = round.hud().rivals;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries.size(), 10u);
    EXPECT_EQ(list->heading->text(), "PARTICIPANTS · 10");
    EXPECT_EQ(list->entries[0].name->text(), "VOUS · TOI");
    round.hud().set_rivals_open(true);
    round.frames(1);
    // The list is hidden through its opacity, apart from its open state, so it appears by itself
    // when the countdown ends without being opened again.
    EXPECT_FLOAT_EQ(list->modulate.a, 0.0f) << "invisible in the countdown even when open";
    round.seconds(3.1);
    EXPECT_FLOAT_EQ(list->modulate.a, 1.0f);
    const int before = list->refreshes;
    round.seconds(1.0);
    EXPECT_NEAR(list->refreshes - before, 10, 1);
    round.knock_out({4});
    // At ten rewrites a second, 0.2 s is long enough for the row to pick up the knock-out.
    round.seconds(0.2);
    EXPECT_EQ(list->entries[4].percent->text(), "K.O.");
    EXPECT_FLOAT_EQ(list->entries[4].row->modulate.a, 0.42f);
    EXPECT_NE(list->entries[4].facts->text().find("IA · 0 élim."), std::string::npos) << list->entries[4].facts->text();
    round.view->toggle_pause();
    round.seconds(0.2);
    EXPECT_FLOAT_EQ(list->modulate.a, 0.0f) << "the toggle closes it and it is invisible while paused";
}

}  // namespace
}  // namespace velkstra::game
