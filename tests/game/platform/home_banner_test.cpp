/*
 * Runs a HomeBanner in a real scene tree, frame by frame, to check when it shows and how its line
 * scrolls. An announcement is put into the remote configuration, and the banner picks it up on
 * refresh_message() or during a frame. That configuration outlives a single test, so it is reset
 * before and after each one.
 */
#include "game/platform/home_banner.hpp"

#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "game/services/remote_config.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

class HomeBannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        remote_config::reset();
        banner_ = tree_.root()->add(std::make_unique<HomeBanner>());
        banner_->set_size({500, 60});
        banner_->setup(std::make_shared<StyleBoxFlat>(), nullptr);
    }
    void TearDown() override { remote_config::reset(); }
    void announce(const std::string& fr) {
        // Starting from the reference defaults leaves the document's other fields at their
        // reference values.
        Record doc = remote_config::reference_data()["defaults"];
        doc["home_banner"] = Record{{"enabled", true}, {"text", Record{{"fr", fr}, {"en", fr}}}};
        ASSERT_TRUE(remote_config::observe(Record{{"schema", 1}, {"enabled", true}, {"revision", 1}, {"document", doc}}));
    }
    void frame(double delta) { tree_.iteration(delta); }

    // Members are destroyed in reverse order: the tree and its banner go first, while the clock
    // and directory still exist.
    clock::FakeClock clock_;
    test_support::TempDir dir_;
    SceneTree tree_;
    HomeBanner* banner_ = nullptr;
};

TEST_F(HomeBannerTest, HiddenWithoutTextAndNeverTakesInput) {
    EXPECT_FALSE(banner_->is_visible());
    EXPECT_EQ(banner_->mouse_filter, MouseFilter::Ignore);
    EXPECT_EQ(banner_->focus_mode, FocusMode::None);
    EXPECT_EQ(banner_->inner()->mouse_filter, MouseFilter::Ignore);
    EXPECT_FALSE(banner_->line()->auto_translate);
}

TEST_F(HomeBannerTest, PassesThenRestsFifteenSecondsThenStartsAgainAtTheRightEdge) {
    announce("Saison 2 : nouveaux circuits !");
    banner_->refresh_message();
    ASSERT_TRUE(banner_->is_visible());
    EXPECT_EQ(banner_->inner()->size().x, 468.0f);
    EXPECT_EQ(banner_->line()->position().x, 468.0f);  // enters at the right edge
    frame(0.1);
    // 5 px in 0.1 s is 50 px per second, and the line stands at 468 - 5 = 463.
    EXPECT_FLOAT_EQ(banner_->offset(), 5.0f);
    EXPECT_FLOAT_EQ(banner_->line()->position().x, 463.0f);
    frame(1.0);  // a long frame moves no more than a 0.1 s one
    EXPECT_FLOAT_EQ(banner_->offset(), 10.0f);

    // A pass ends once the line has crossed the 468 px view and its own width, so that its tail
    // has left too.
    const float period = 468.0f + banner_->line()->size().x;
    int frames = 0;
    while (banner_->pause() == 0.0 && frames++ < 100000) frame(0.05);
    EXPECT_FLOAT_EQ(banner_->offset(), period);
    EXPECT_FALSE(banner_->line()->is_visible());
    // The rest counts long frames in full, unlike the scroll: 15 - 7 - 7 leaves 1 s.
    frame(7.0);
    frame(7.0);
    EXPECT_NEAR(banner_->pause(), 1.0, 1e-9);
    EXPECT_FALSE(banner_->line()->is_visible());
    frame(1.0);
    EXPECT_EQ(banner_->offset(), 0.0f);
    EXPECT_TRUE(banner_->line()->is_visible());
    EXPECT_EQ(banner_->line()->position().x, 468.0f);
}

TEST_F(HomeBannerTest, GoesAwayWithTheAnnouncement) {
    announce("Bienvenue");
    frame(0.5);
    EXPECT_TRUE(banner_->is_visible());
    // With no new observation for 90 s, the announcement lapses by itself.
    clock_.advance_seconds(90);
    frame(0.5);
    EXPECT_FALSE(banner_->is_visible());
    announce("Encore");
    frame(0.5);
    EXPECT_TRUE(banner_->is_visible());
    // An empty record withdraws the announcement at the next frame, with no wait.
    ASSERT_TRUE(remote_config::observe(Record()));
    frame(0.5);
    EXPECT_FALSE(banner_->is_visible());
}

}  // namespace
}  // namespace velkstra::game
