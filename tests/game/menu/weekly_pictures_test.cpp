// Pictures of the weekly pages and the podium dialog drawn headless, saved under the build folder
// ("menu_pictures/weekly_*.png"), in French and English, in a desktop window and a phone held in
// landscape: the service holds week 12 of the campaign as the server would state it, a page of
// the leaderboard and one podium award.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "engine/core/clock.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas_layer.hpp"
#include "engine/ui/label.hpp"
#include "engine/core/translation.hpp"
#include "engine/ui/ui_runtime.hpp"
#include "game/menu/garage_menu.hpp"
#include "game/menu/home_style.hpp"
#include "game/menu/weekly_page.hpp"
#include "game/menu/weekly_reward_dialog.hpp"
#include "game/menu/weekly_service.hpp"
#include "game/localization/english_translation.hpp"
#include "game/progression/profiles.hpp"
#include "game/weekly/schedule.hpp"
#include "support/gl_test.hpp"
#include "support/temp_dir.hpp"
#include "menu_pictures.hpp"

namespace velkstra::game {
namespace {

Record board_page() {
    Record rows = Record::array();
    const char* names[] = {"Camille", "Dominique", "Alix", "Sacha", "Noa"};
    for (int i = 0; i < 5; ++i)
        rows.push_back({{"rank", i + 1}, {"name", names[i]}, {"self", i == 2},
                        {"score", {{"ranked", true}, {"place", i + 1}, {"eliminations", 5 - i}, {"damage_centi", 45000 - i * 3100}}}});
    return {{"rows", rows}, {"own", {{"rank", 3}, {"score", rows[2]["score"]}}}, {"offset", 0}, {"next_offset", 20},
            {"total", 45},
            {"schedule", {{"week", 12}, {"ends_at", 1775433600}, {"finalizes_at", 1775433780}, {"frozen", false},
                          {"challenge", {{"title", {{"fr", "Bataille des dunes"}, {"en", "Dune battle"}}}}}}},
            {"reward", {{"state", "pending"}, {"gain", 0}}}};
}

// Every text of a weekly page lies inside the window, and on a phone none draws smaller than the
// smallest text other pages draw there (14 px: their captions at a content scale of 1), nor do
// two texts of the page cover each other.
void readable_on_screen(const WeeklyPage& page, int w, int h) {
    const bool phone = h < 600;
    EXPECT_EQ(page.phone_layout(), phone);
    std::vector<std::pair<std::string, Rect2>> texts;
    std::function<void(const Control&)> walk = [&](const Control& c) {
        if (!c.is_visible_in_tree()) return;
        int size = 0;
        std::string shown;
        if (const auto* l = dynamic_cast<const Label*>(&c)) size = l->font_size, shown = l->displayed_text();
        else if (const auto* b = dynamic_cast<const Button*>(&c)) size = b->font_size, shown = b->displayed_text();
        if (size > 0 && !shown.empty()) {
            const Rect2 r = c.global_rect();
            const float drawn = c.size().y > 0 ? size * r.size.y / c.size().y : 0.0f;
            if (phone) {
                EXPECT_GE(drawn, 14.0f) << c.name() << " \"" << shown << "\"";
            }
            EXPECT_TRUE(r.position.x >= -0.5f && r.position.y >= -0.5f && r.end().x <= w + 0.5f && r.end().y <= h + 0.5f)
                << c.name() << " out of the window";
            if (c.name().rfind("WeeklyRow", 0) != 0) texts.push_back({c.name(), r});
        }
        for (const auto& child : c.children())
            if (const auto* k = dynamic_cast<const Control*>(child.get())) walk(*k);
    };
    walk(page);
    ASSERT_GT(texts.size(), 8u);
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].second.grow(-1.0f).intersects(texts[j].second.grow(-1.0f)))
                << texts[i].first << " covers " << texts[j].first;
}

void shoot(int w, int h, const std::string& tag, const char* locale) {
    std::string why;
    auto renderer = test_support::headless_renderer(w, h, &why);
    if (!renderer) {
        if (test_support::in_ci()) FAIL() << "GL unavailable in CI: " << why;
        GTEST_SKIP() << "GL unavailable: " << why;
    }
    auto english = std::make_shared<EnglishTranslation>();
    translation::add(english);
    translation::set_locale(locale);
    test_support::TempDir data;
    profiles::reset_state();
    profiles::prepare_installation();
    profiles::select(profiles::create("Camille"));
    test_support::RenderScene3D s;
    auto* garage = test_support::open_garage_menu(s, *renderer);
    WeeklyService& service = *garage->weekly_service;
    Record week = schedule::window(1767571200, 1774832400);
    week["available"] = true;
    week["anchor"] = 1767571200;
    const std::vector<std::pair<const char*, std::function<void()>>> shots = {
        {"challenge", [&] {
             garage->navigate("weekly");
             service.schedule = week;
             service.received_ticks = clock::monotonic_msec();
             service.changed.emit();
         }},
        {"board", [&] {
             garage->navigate("weekly_board");
             service.board = board_page();
             service.selected_week = 12;
             service.board_busy = false;
             service.changed.emit();
         }},
        {"podium", [&] {
             garage->navigate("home");
             auto dialog = std::make_unique<WeeklyRewardDialog>();
             dialog->receipt = {{"id", "podium:o:p"}, {"rank", 1}, {"week", 4}, {"gain", 325}, {"podium_xp", 300},
                                {"badge_xp", 25}, {"new_badges", Record::array({"v2.weekly.wins.1"})}};
             garage->menu_root->add_child(std::move(dialog));
         }},
    };
    std::set<std::size_t> hashes;
    for (const auto& [name, arrange] : shots) {
        SCOPED_TRACE(name);
        arrange();
        for (int i = 0; i < 3; ++i) s.tree.iteration(1.0 / 60.0);
        const auto frame = renderer->capture_frame();
        ASSERT_TRUE(frame);
        const auto path = test_support::menu_picture_dir() / ("weekly_" + std::string(name) + "_" + tag + ".png");
        EXPECT_TRUE(frame->save_png(path)) << path;
        EXPECT_TRUE(hashes.insert(test_support::coarse_hash(*frame)).second) << "each picture differs";
        if (std::string(name) == "challenge") {
            // Down the gap between the two panels the page shows its own plain ground, nothing of
            // a picture or a page behind it.
            const Rect2 art = garage->weekly_page->find_control("WeeklyChallengeArt")->global_rect();
            const Rect2 rules = garage->weekly_page->find_control("WeeklyChallengeRules")->global_rect();
            ASSERT_LT(art.end().x + 2.0f, rules.position.x) << "a gap between the panels";
            const int x = static_cast<int>((art.end().x + rules.position.x) * 0.5f);
            int foreign = 0;
            for (int y = static_cast<int>(art.position.y) + 4; y < static_cast<int>(art.end().y) - 4; ++y) {
                const Color c = frame->get_pixel(x, y), dark = home::DARK;
                if (std::abs(c.r - dark.r) + std::abs(c.g - dark.g) + std::abs(c.b - dark.b) > 0.04f) ++foreign;
            }
            EXPECT_EQ(foreign, 0) << "pixels of something else down the gap at x " << x;
        }
        if (name != std::string("podium")) readable_on_screen(*(std::string(name) == "board" ? garage->weekly_board_page : garage->weekly_page), w, h);
    }
    if (std::string(locale) == "en") {
        // A notice written in French while the page was in French (or by a part that writes
        // French only) reads in English on the English page.
        garage->navigate("weekly");
        service.notice = "Le service du défi est indisponible.";
        service.changed.emit();
        for (int i = 0; i < 2; ++i) s.tree.iteration(1.0 / 60.0);
        EXPECT_EQ(garage->weekly_page->status->text(), "Challenge service is unavailable.");
    }
    translation::set_locale("fr");
    translation::remove(english.get());
    profiles::reset_state();
}

}  // namespace

TEST(WeeklyPictures, DesktopInFrench) { shoot(1280, 720, "1280x720_fr", "fr"); }
TEST(WeeklyPictures, PhoneInEnglish) { shoot(844, 390, "844x390_en", "en"); }
TEST(WeeklyPictures, PhoneInFrench) { shoot(844, 390, "844x390_fr", "fr"); }
// The narrower phone window of an 844 × 390 screen.
TEST(WeeklyPictures, NarrowPhoneInFrench) { shoot(693, 390, "693x390_fr", "fr"); }

}  // namespace velkstra::game
