#include "game/platform/access_controller.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/config_file.hpp"
#include "engine/core/files.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "game/language/language.hpp"
#include "game/platform/age_screen.hpp"
#include "game/progression/profiles.hpp"
#include "game/services/age_access.hpp"
#include "support/temp_dir.hpp"

namespace velkstra::game {
namespace {

class AccessControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        profiles::reset_state();
        age_access::reset();
        ASSERT_TRUE(ok(profiles::prepare_installation()));
    }
    void TearDown() override {
        age_access::reset();
        profiles::reset_state();
    }
    // The global nodes as the program makes them: the language node, then the age access node.
    void start(bool language_chosen) {
        if (language_chosen) {
            ASSERT_TRUE(Language::save("fr"));
        }
        tree_.service<Input>();  // the platform's pause and resume reach the node through it
        language_ = static_cast<Language*>(tree_.add_global(std::make_unique<Language>(false)));
        controller_ = static_cast<AccessController*>(
            tree_.add_global(std::make_unique<AccessController>([this] { return login_; })));
        frames();
    }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) tree_.iteration(1.0 / 60.0);
    }
    AgeScreen* screen() const { return controller_->screen(); }
    ConfigFile age_file() const {
        ConfigFile f;
        f.load(files::user_path(age_access::FILE_NAME));
        return f;
    }

    test_support::TempDir dir_;
    SceneTree tree_;
    std::string login_ = "guest";
    Language* language_ = nullptr;
    AccessController* controller_ = nullptr;
};

TEST_F(AccessControllerTest, FirstStartAsGuestDeclaresForPendingThenForTheFirstPilot) {
    start(true);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->expected_profile(), "pending");
    EXPECT_EQ(screen()->secondary_button()->text(), "CONTINUER SANS RENSEIGNER");
    EXPECT_EQ(screen()->message()->text(), "") << "a first start asks without a word";
    EXPECT_TRUE(screen()->confirm_button()->disabled());
    // The nine ranges in screen order; "25–34 ans" is the fifth.
    auto* range = screen()->find_child_as<Button>("AgeRange_25_34");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->text(), "25–34 ans");
    range->pressed.emit();
    EXPECT_FALSE(screen()->confirm_button()->disabled());
    screen()->confirm_button()->pressed.emit();
    frames();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(age_access::band(), "older");
    ConfigFile f = age_file();
    EXPECT_EQ(f.get_int("policy", "version"), 3);
    EXPECT_EQ(f.get_text("pilots", "pending"), "older");
    EXPECT_EQ(f.get_text("declared_ranges", "pending"), "25_34");
    const std::int64_t declared_at = f.get_int("declared_at", "pending");
    EXPECT_GT(declared_at, 0);

    // The first pilot takes the declaration over (moved: "pending" keeps none of it); the gate
    // follows the selection.
    const std::string id = profiles::create("Léa");
    ASSERT_TRUE(ok(profiles::finish_onboarding(id)));
    frames();
    f = age_file();
    EXPECT_EQ(f.get_text("declared_ranges", id), "25_34");
    EXPECT_EQ(f.get_int("declared_at", id), declared_at);
    EXPECT_FALSE(f.has_section_key("declared_ranges", "pending"));
    EXPECT_EQ(age_access::profile(), id);
    EXPECT_EQ(age_access::band(), "older");
    EXPECT_EQ(screen(), nullptr);
    EXPECT_TRUE(age_access::allows("lan"));
}

// The age question that comes back because the saved answer could not be read says so.
TEST_F(AccessControllerTest, AnAgeFileThatCannotBeReadIsWhyTheQuestionComesBack) {
    std::ofstream(files::user_path(age_access::FILE_NAME), std::ios::binary | std::ios::trunc) << "[policy\n\x01";
    start(true);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->message()->text(), AgeScreen::DAMAGED);
}

TEST_F(AccessControllerTest, NothingIsAskedBeforeALanguageAndTheChangeFollowsTheChoice) {
    start(false);
    EXPECT_EQ(screen(), nullptr);
    controller_->show_age_screen();
    controller_->request_age_screen();
    frames();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_NE(language_->overlay(), nullptr);  // the language picker comes first
    language_->select_language("fr");
    frames();
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(age_access::editing());
}

TEST_F(AccessControllerTest, WaitsForTheFirstLoginChoice) {
    login_ = "none";
    start(true);
    EXPECT_EQ(screen(), nullptr);
    // The login screen asks once the player has chosen.
    login_ = "guest";
    controller_->show_age_screen();
    EXPECT_NE(screen(), nullptr);
}

TEST_F(AccessControllerTest, SkipCancelAndPilotSwitches) {
    const std::string a = profiles::create("Léa");
    const std::string b = profiles::create("Noé");
    ASSERT_TRUE(ok(profiles::select(a)));
    start(true);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->find_child_as<Label>("AgePilotName")->text(), "Léa");

    // Skipped: not asked again in this run, though asking explicitly still works.
    screen()->secondary_button()->pressed.emit();
    frames();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_TRUE(age_access::skipped());
    controller_->request_age_screen();
    frames();
    ASSERT_NE(screen(), nullptr);
    screen()->select("45_54");
    screen()->confirm();
    frames();
    EXPECT_EQ(age_access::band(), "older");

    // A change shows "ANNULER", which brings the stored band back.
    controller_->request_age_screen();
    frames();
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->secondary_button()->text(), "ANNULER");
    EXPECT_EQ(age_access::band(), "unknown");
    screen()->secondary_button()->pressed.emit();
    frames();
    EXPECT_EQ(age_access::band(), "older");
    EXPECT_EQ(screen(), nullptr);

    // A pilot switch closes the open screen; the screen kept aside declares nothing.
    ASSERT_TRUE(ok(profiles::select(b)));
    frames();
    AgeScreen* for_b = screen();
    ASSERT_NE(for_b, nullptr);
    EXPECT_EQ(for_b->expected_profile(), b);
    AgeScreen* stale = tree_.root()->add(std::make_unique<AgeScreen>());  // made for b
    ASSERT_TRUE(ok(profiles::select(a)));
    frames();
    stale->select("9_12");
    stale->confirm();
    EXPECT_FALSE(age_access::declaration(b));
    EXPECT_EQ(age_access::band(), "older");  // a's declaration restored

    // Returning from the background replaces the screen by a fresh one.
    ASSERT_TRUE(ok(profiles::select(b)));
    frames();
    ASSERT_NE(screen(), nullptr);
    screen()->select("18_24");
    AgeScreen* before = screen();
    tree_.service<Input>().notify_paused(true);
    EXPECT_FALSE(age_access::allows("updates"));
    tree_.service<Input>().notify_paused(false);
    frames();
    ASSERT_NE(screen(), nullptr);
    EXPECT_NE(screen(), before);
    EXPECT_EQ(screen()->selected(), "");
}

}  // namespace
}  // namespace velkstra::game
